#pragma once
// Draws terrains from their height fields: each tile is cut into chunks of 32 x 32 cells,
// every chunk picks a level of detail by its distance (full resolution near the camera,
// every 2nd, 4th ... sample further out) and hides the seams between levels with skirts.
// The painted layers are splatted from the alpha map, each layer's texture tiled by its
// tile size. A tile is rebuilt when its heights or its paint change.
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gpu_cache.hpp"
#include "platform/terrain.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dr::sdl {

class TerrainRenderer {
public:
    TerrainRenderer();
    ~TerrainRenderer();
    bool init(std::string* error);

    // Draws every terrain in the list; returns draw calls, adds to `triangles`.
    int draw(const std::vector<Terrain*>& terrains, const FrameSetup& f, GpuCache& cache, int& triangles);
    // Frees tiles whose data is gone.
    void purge();

    // Chunk level by distance from the camera, in world units (public for the benchmark).
    static int lodStep(float distance);

private:
    struct Chunk {
        Vec3 boundsMin{0}, boundsMax{0};  // terrain-local
    };
    struct Tile {
        std::weak_ptr<TerrainData> source;
        unsigned heightVersion = 0, alphaVersion = 0;
        int resolution = 0;
        Vec3 size{0};
        GLuint vao = 0, vbo = 0;
        GLuint splat[2] = {0, 0};
        int chunksX = 0, chunksZ = 0;
        std::vector<Chunk> chunks;
    };
    struct LodIndices {
        GLuint ibo = 0;
        GLsizei count = 0;
    };

    void buildGeometry(Tile& t, const TerrainData& d);
    void buildSplat(Tile& t, const TerrainData& d);
    void freeTile(Tile& t);
    void buildIndices();

    std::unordered_map<const TerrainData*, Tile> tiles;
    std::vector<LodIndices> lods;  // one per step 1, 2, 4, 8, 16
    std::unique_ptr<gl::Program> program;
};

}  // namespace dr::sdl
