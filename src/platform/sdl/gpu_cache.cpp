/*
 * Keeps GL copies of meshes and textures, made on first use and looked up by the address of the
 * source object. Each entry also holds a weak reference, which exposes an address reused by a
 * newer object and lets purge() free what has died. mesh() can also return coarser copies, built
 * on demand by simplifyMesh() and owned by `coarse`, while the full mesh's entry holds plain
 * pointers to them. Everything here, destruction included, needs the GL context current.
 */
#include "platform/sdl/gpu_cache.hpp"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <cstdlib>

namespace dr::sdl {

namespace {

// Blanks the record after deleting, so the old ids are not kept.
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
    // The vertex array remembers this binding, so it must still be bound here and is unbound only
    // afterwards.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.indexCount = GLsizei(m.indices.size());
    // Some builders leave the bounds unset; work them out here rather than cull wrongly.
    g.boundsMin = m.boundsMin;
    g.boundsMax = m.boundsMax;
    // Equal corners count as unset bounds. A mesh without vertices keeps them as they are.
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
    for (auto& c : coarse)
        for (auto& [k, g] : c) freeMesh(*g);
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
}

// Returns null for a missing or empty mesh. Level 0 is the full mesh and higher levels are
// coarser, clamped to the range available. The cache keeps ownership, and the result must not be
// used after purge() or a replacement has freed it.
GpuMesh* GpuCache::mesh(const std::shared_ptr<Mesh>& m, int level) {
    if (!m || m->shape().indices.empty() || m->vertices.empty()) return nullptr;
    GpuMesh* g = nullptr;
    auto it = meshes.find(m.get());
    // The address alone proves nothing, as a new mesh can be allocated where a dead one was. The
    // weak reference must still lead to this very mesh.
    if (it != meshes.end() && it->second.source.lock() == m) {
        g = &it->second;
    } else {
        // Same address but a different (newer) mesh: the old one died unnoticed.
        if (it != meshes.end()) {
            freeMesh(it->second);
            meshes.erase(it);
            // The coarse copies were made from the dead mesh, so they go with it.
            for (auto& c : coarse)
                if (auto ci = c.find(m.get()); ci != c.end()) {
                    freeMesh(*ci->second);
                    c.erase(ci);
                }
        }
        g = &meshes[m.get()];
        build(*g, *m);
        g->source = m;
    }
    level = std::clamp(level, 0, kMeshLevels - 1);
    if (level == 0) return g;
    const int k = level - 1;
    if (!g->coarserMade[k]) {
        // Set before the attempt, so a mesh that does not simplify well is not processed again on
        // every call.
        g->coarserMade[k] = true;
        // Cells along each axis: 7 for level 1 and 3 for level 2.
        static const int kCells[2] = {7, 3};
        Mesh lod = simplifyMesh(*m, kCells[k]);
        // Not worth a copy unless it saves a good share of the triangles.
        const GpuMesh* finer = k == 0 ? g : mesh(m, 1);
        // The copy must have less than 80% of the finer mesh's indices: against 3000, a result of
        // 2400 is refused and 2397 is kept.
        if (!lod.indices.empty() && lod.indices.size() * 10 < std::size_t(finer->indexCount) * 8) {
            auto c = std::make_unique<GpuMesh>();
            build(*c, lod);
            // All levels share the full mesh's bounds, so changing level cannot change what is
            // culled.
            c->boundsMin = g->boundsMin;
            c->boundsMax = g->boundsMax;
            c->source = m;
            // Stays valid when the unique_ptr moves into `coarse` on the next line, since the
            // object itself does not move.
            g->coarser[k] = c.get();
            coarse[k][m.get()] = std::move(c);
        }
    }
    if (g->coarser[k]) return g->coarser[k];
    // Without a level 2 copy, level 1 is the next best, then the full mesh.
    return k == 1 && g->coarser[0] ? g->coarser[0] : g;
}

// Lays a grid over the mesh, moves every vertex to the mean of its cell and drops the triangles
// that collapse. Without vertices, or with fewer than one cell, only the name is filled in.
Mesh simplifyMesh(const Mesh& mesh, int cells) {
    const Mesh& m = mesh.shape();
    Mesh out;
    out.name = m.name;
    if (m.vertices.empty() || cells < 1) return out;
    Vec3 lo = m.vertices[0].position, hi = lo;
    for (const Vertex& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    // The minimum size avoids dividing by zero when the mesh is flat along an axis.
    const Vec3 cell = glm::max((hi - lo) / float(cells), Vec3{1e-4f});
    auto keyOf = [&](Vec3 p) {
        // A vertex on the upper bound would fall one cell too far, at 7 of 0..6, and is clamped
        // back. With 7 cells, cell (1,2,3) gets the key (1*7+2)*7+3 = 66.
        glm::ivec3 c = glm::clamp(glm::ivec3((p - lo) / cell), glm::ivec3(0), glm::ivec3(cells - 1));
        return (c.x * cells + c.y) * cells + c.z;
    };
    // Each cell's vertices merge into their mean.
    struct Cluster {
        Vec3 position{0};
        Vec4 color{0};
        Vec2 uv{0};
        int count = 0;
    };
    std::unordered_map<int, Cluster> clusters;
    std::vector<int> keys(m.vertices.size());
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        const Vertex& v = m.vertices[i];
        keys[i] = keyOf(v.position);
        Cluster& c = clusters[keys[i]];
        c.position += v.position;
        c.color += v.color;
        // The first vertex's uv stands for the cell; a mean could fall on an unrelated part of the
        // texture.
        if (c.count == 0) c.uv = v.uv;
        ++c.count;
    }
    for (auto& [k, c] : clusters) {
        c.position /= float(c.count);
        c.color /= float(c.count);
    }
    std::unordered_map<std::uint64_t, bool> seen;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        int a = keys[m.indices[t]], b = keys[m.indices[t + 1]], c = keys[m.indices[t + 2]];
        // Two corners in one cell leave a line or a point, not a face.
        if (a == b || b == c || a == c) continue;
        // The same face twice (from both sides of a thin part) is kept once per side.
        int r = std::min({a, b, c});
        // Rotating the smallest key to the front makes equal faces match whatever corner they
        // start from, while keeping their winding. (5,2,9) and (9,5,2) both become (2,9,5), but
        // the reverse side (2,5,9) stays distinct. Each key has 21 bits, far more than the 342
        // that 7 cells can reach.
        std::uint64_t key = r == a ? (std::uint64_t(a) << 42 | std::uint64_t(b) << 21 | std::uint64_t(c))
                          : r == b ? (std::uint64_t(b) << 42 | std::uint64_t(c) << 21 | std::uint64_t(a))
                                   : (std::uint64_t(c) << 42 | std::uint64_t(a) << 21 | std::uint64_t(b));
        if (seen[key]) continue;
        seen[key] = true;
        const Cluster* cs[3] = {&clusters[a], &clusters[b], &clusters[c]};
        Vec3 n = glm::cross(cs[1]->position - cs[0]->position, cs[2]->position - cs[0]->position);
        float len = glm::length(n);
        // A face with almost no area has no usable normal.
        if (len < 1e-9f) continue;
        n /= len;
        // The face keeps the mean of its own corners' colours: a shirt stays a shirt.
        Vec4 color = (m.vertices[m.indices[t]].color + m.vertices[m.indices[t + 1]].color +
                      m.vertices[m.indices[t + 2]].color) / 3.0f;
        // Corners are not shared between faces, because each face has its own normal and colour.
        // The result is flat shaded.
        for (const Cluster* k : cs) {
            Vertex v;
            v.position = k->position;
            v.normal = n;
            v.uv = k->uv;
            v.color = color;
            out.indices.push_back(std::uint32_t(out.vertices.size()));
            out.vertices.push_back(v);
        }
    }
    out.boundsMin = lo;
    out.boundsMax = hi;
    return out;
}

// Leaves the new texture bound on the active unit. GL copies the pixels during the call, so the
// caller may free them afterwards.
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
        // GL's default filter expects mipmaps; without this setting the texture would count as
        // incomplete and not sample properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return id;
}

// Never returns 0 for a missing or unusable texture: the white one stands in.
GLuint GpuCache::texture(const std::shared_ptr<Texture>& t) {
    if (!t || t->width <= 0 || t->height <= 0) return white();
    auto it = textures.find(t.get());
    if (it != textures.end()) {
        if (it->second.source.lock() == t) return it->second.id;
        // The address was reused by another texture, so the old image is deleted and the new one
        // uploaded below.
        glDeleteTextures(1, &it->second.id);
        textures.erase(it);
    }
    const auto& px = t->pixels();
    // Too few bytes would make GL read past the end: a 256 by 256 image needs 262144. Nothing is
    // cached in this case, so the next call tries again.
    if (px.size() < std::size_t(t->width) * std::size_t(t->height) * 4) return white();
    GpuTexture g;
    g.id = uploadTexture(px.data(), t->width, t->height, t->repeat);
    // GL holds the image (and its mipmaps) from here on: one copy is enough.
    t->releasePixels();
    g.source = t;
    textures[t.get()] = g;
    return g.id;
}

// Made on first use and kept outside `textures`, so purge() never removes it.
GLuint GpuCache::white() {
    if (!whiteTexture) {
        const std::uint8_t px[4] = {255, 255, 255, 255};
        whiteTexture = uploadTexture(px, 1, 1, true, false);
    }
    return whiteTexture;
}

// Frees the GL copies whose source object is gone. A full mesh and its coarse copies watch the
// same source, so they go in the same call and no live entry is left pointing at a freed copy.
void GpuCache::purge() {
    for (auto& c : coarse)
        for (auto it = c.begin(); it != c.end();) {
            if (it->second->source.expired()) {
                freeMesh(*it->second);
                it = c.erase(it);
            } else {
                ++it;
            }
        }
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
