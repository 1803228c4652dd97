#include "platform/sdl/gpu_cache.hpp"

#include <cstddef>

namespace dr::sdl {

namespace {

void freeMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g = GpuMesh{};
}

void build(GpuMesh& g, const Mesh& m) {
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(Vertex)), m.vertices.data(), GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(kAttribNormal);
    glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(kAttribUv);
    glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(kAttribColor);
    glVertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.indexCount = GLsizei(m.indices.size());
    // Some builders leave the bounds unset; work them out here rather than cull wrongly.
    g.boundsMin = m.boundsMin;
    g.boundsMax = m.boundsMax;
    if (g.boundsMin == g.boundsMax && !m.vertices.empty()) {
        g.boundsMin = g.boundsMax = m.vertices[0].position;
        for (const Vertex& v : m.vertices) {
            g.boundsMin = glm::min(g.boundsMin, v.position);
            g.boundsMax = glm::max(g.boundsMax, v.position);
        }
    }
}

}  // namespace

GpuCache::~GpuCache() {
    for (auto& [k, g] : meshes) freeMesh(g);
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
}

GpuMesh* GpuCache::mesh(const std::shared_ptr<Mesh>& m) {
    if (!m || m->indices.empty() || m->vertices.empty()) return nullptr;
    auto it = meshes.find(m.get());
    if (it != meshes.end()) {
        // Same address but a different (newer) mesh: the old one died unnoticed.
        if (it->second.source.lock() == m) return &it->second;
        freeMesh(it->second);
        meshes.erase(it);
    }
    GpuMesh& g = meshes[m.get()];
    build(g, *m);
    g.source = m;
    return &g;
}

GLuint uploadTexture(const std::uint8_t* rgba, int width, int height, bool repeat, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        // Nearest mip level: a third of the trilinear cost on a software rasterizer,
        // and the game's textures are soft enough that the steps do not show.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return id;
}

GLuint GpuCache::texture(const std::shared_ptr<Texture>& t) {
    if (!t || t->width <= 0 || t->height <= 0) return white();
    auto it = textures.find(t.get());
    if (it != textures.end()) {
        if (it->second.source.lock() == t) return it->second.id;
        glDeleteTextures(1, &it->second.id);
        textures.erase(it);
    }
    const auto& px = t->pixels();
    if (px.size() < std::size_t(t->width) * std::size_t(t->height) * 4) return white();
    GpuTexture g;
    g.id = uploadTexture(px.data(), t->width, t->height, t->repeat);
    g.source = t;
    textures[t.get()] = g;
    return g.id;
}

GLuint GpuCache::white() {
    if (!whiteTexture) {
        const std::uint8_t px[4] = {255, 255, 255, 255};
        whiteTexture = uploadTexture(px, 1, 1, true, false);
    }
    return whiteTexture;
}

void GpuCache::purge() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
            freeMesh(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace dr::sdl
