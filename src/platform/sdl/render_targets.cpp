/*
 * Gives each render texture its own framebuffer, made the first time it is bound. Entries are
 * keyed by address but hold only a weak reference, so they do not keep the source alive. A lookup
 * hides entries whose source has died, and purge() frees their GL objects.
 */
#include "platform/sdl/render_targets.hpp"

#include <algorithm>

namespace dr::sdl {

RenderTargets::~RenderTargets() {
    for (auto& [k, t] : targets) release(t);
}

// Zeroes the entry as well, so a second release does nothing and bind() sees that it must build
// again. Needs the GL context to be current.
void RenderTargets::release(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

void RenderTargets::bind(const std::shared_ptr<RenderTexture>& source) {
    // Sizes are held to 1 .. 4096, and the clamped values are the ones compared below, so an
    // oversized source is not rebuilt on each bind.
    const int w = std::clamp(source->width, 1, 4096), h = std::clamp(source->height, 1, 4096);
    Target& t = targets[source.get()];
    // A new texture at a reused address, or a new size, gets a new framebuffer.
    if (t.fbo && (t.source.lock() != source || t.width != w || t.height != h)) release(t);
    if (!t.fbo) {
        t.source = source;
        t.width = w;
        t.height = h;
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, w, h);
}

// Returns 0 for a texture that was not bound yet or whose source is gone; the pointer is only used
// as a key.
unsigned RenderTargets::texture(const RenderTexture* t) const {
    auto it = targets.find(t);
    return it == targets.end() || it->second.source.expired() ? 0u : it->second.color;
}

void RenderTargets::purge() {
    for (auto it = targets.begin(); it != targets.end();) {
        // The GL objects are released before the entry is erased, since erasing alone would lose
        // their handles.
        if (it->second.source.expired()) {
            release(it->second);
            it = targets.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace dr::sdl
