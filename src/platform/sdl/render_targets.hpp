#pragma once
// The framebuffers behind RenderTextures: one colour texture and depth buffer each, made
// when a camera first draws into it and let go when the RenderTexture is gone.
#include "platform/render.hpp"
#include "platform/sdl/gl_util.hpp"

#include <map>
#include <memory>

namespace dr::sdl {

class RenderTargets {
public:
    RenderTargets() = default;
    ~RenderTargets();
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;

    // Binds the framebuffer of `t` (making it on first use) and sets the viewport to it.
    void bind(const std::shared_ptr<RenderTexture>& t);
    // The colour texture of `t`, or 0 when nothing has been drawn into it yet.
    unsigned texture(const RenderTexture* t) const;
    // Lets go of the framebuffers of RenderTextures that no longer exist.
    void purge();

private:
    struct Target {
        std::weak_ptr<RenderTexture> source;
        int width = 0, height = 0;
        GLuint fbo = 0, color = 0, depth = 0;
    };
    static void release(Target& t);
    std::map<const RenderTexture*, Target> targets;
};

}  // namespace dr::sdl
