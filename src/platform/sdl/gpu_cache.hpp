#pragma once
// GPU copies of the engine's meshes and textures, made on first draw and dropped when the
// engine's object is gone. Meshes never change after they are built, so a copy stays valid
// for the life of its source.
#include "platform/render.hpp"
#include "platform/sdl/gl_util.hpp"

#include <memory>
#include <unordered_map>

namespace dr::sdl {

// Vertex attribute slots shared by every mesh program.
enum Attrib : GLuint {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribUv = 2,
    kAttribColor = 3,
    kAttribInstance = 4,  // 4..10: the per-instance block of MeshBatcher
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 boundsMin{0}, boundsMax{0};
    std::weak_ptr<Mesh> source;
    // Coarser copies for far away (made on first use; the same mesh when it cannot shrink).
    GpuMesh* coarser[2] = {nullptr, nullptr};
    bool coarserMade[2] = {false, false};
};

// How many mesh levels there are: 0 the mesh itself, 1 and 2 ever coarser.
constexpr int kMeshLevels = 3;

// A coarser copy of `m`: vertices snapped to a grid of `cells` per side of its bounds and
// merged, collapsed triangles dropped, faces flat. On a software rasterizer every triangle
// costs about as much as a few hundred pixels, so far things must be cheap in triangles.
Mesh simplifyMesh(const Mesh& m, int cells);

class GpuCache {
public:
    GpuCache() = default;
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // Null for an empty mesh. `level` 1 and 2 give the coarser copies.
    GpuMesh* mesh(const std::shared_ptr<Mesh>& m, int level = 0);
    GLuint texture(const std::shared_ptr<Texture>& t);
    GLuint white();
    // Frees the copies whose source is gone.
    void purge();
    std::size_t meshCount() const { return meshes.size(); }
    std::size_t textureCount() const { return textures.size(); }

private:
    struct GpuTexture {
        GLuint id = 0;
        std::weak_ptr<Texture> source;
    };
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Mesh*, std::unique_ptr<GpuMesh>> coarse[2];
    std::unordered_map<const Texture*, GpuTexture> textures;
    GLuint whiteTexture = 0;
};

// Uploads RGBA8 pixels (rows bottom-up, as Texture keeps them) with mipmaps.
GLuint uploadTexture(const std::uint8_t* rgba, int width, int height, bool repeat, bool mipmaps = true);

}  // namespace dr::sdl
