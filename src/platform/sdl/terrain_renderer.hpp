#pragma once
// Draws terrains from their height fields.
//
// Each tile is cut into chunks of 32 x 32 cells; every chunk picks a level of detail by its
// distance (every 1st, 2nd, 4th ... sample). Where a finer chunk meets a coarser one, the
// finer chunk's edge vertices are lowered onto the coarser edge line in the vertex shader,
// so no seam opens. Chunks crossing the road keep every row of the road band and every 8th
// row besides, at all levels. Chunks are drawn nearest first.
//
// Painting: the alpha map is read per vertex. Every vertex gets the blend of its layers'
// colours, read from each layer's texture (tiled by the layer's tile size) where the vertex
// lies, so the ground is mottled like its textures. The road's layer (the one painted along
// z = 0) is textured in every pixel, blended into its neighbours by its weight: the road
// shows its asphalt and cracks, the rest costs no texture reads.
//
// The budget behind this: on a software rasterizer a triangle costs about as much as a few
// hundred pixels and a texture read doubles a pixel's cost, so the view keeps to a few
// thousand terrain triangles and textures only the road.
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gpu_cache.hpp"
#include "platform/terrain.hpp"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dr::sdl {

class TerrainRenderer {
public:
    static constexpr int kChunkCells = 32;
    static constexpr int kLevels = 5;

    TerrainRenderer();
    ~TerrainRenderer();
    bool init(std::string* error);

    // Draws every terrain in the list; returns draw calls, adds to `triangles`.
    int draw(const std::vector<Terrain*>& terrains, const FrameSetup& f, GpuCache& cache, int& triangles);
    // Milliseconds the last tile (re)build took.
    float lastBuildMs() const { return buildMs; }
    // Frees tiles whose data is gone.
    void purge();

    // Sample step of a chunk at `distance` world units from the camera: 1, 2, 4, 8 or 16.
    static int lodStep(float distance);

private:
    struct Chunk {
        Vec3 boundsMin{0}, boundsMax{0};  // terrain-local
        bool road = false;                // crosses the road band: every row, at every level
        bool seam = false;                // at a tile's end in x, where the next tile joins
        int stepX = 1, stepZ = 1;         // this frame's steps
        // Each level of detail has its own vertices (only the samples it uses, so the vertex
        // shader runs for no more than it draws) and two runs of indices: the triangles that
        // touch the road's layer and the others.
        struct Level {
            int firstVertex = 0;
            int roadFirst = 0, roadCount = 0, plainFirst = 0, plainCount = 0;
        } levels[kLevels];
    };
    // A layer texture's colour where a vertex lies: a small box-filtered copy of it.
    struct LayerLook {
        std::shared_ptr<Texture> texture;  // kept alive: it is the key
        int size = 0;
        std::vector<Vec3> small;  // size x size
        Vec3 mean{0.5f};
        Vec3 at(Vec2 uv) const;
    };
    struct Tile {
        std::weak_ptr<TerrainData> source;
        unsigned heightVersion = 0, alphaVersion = 0;
        Vec3 size{0};
        float originZ = 0;  // the road rows depend on where the tile lies across
        GLuint vao = 0, vbo = 0, ibo = 0;
        int chunksX = 0, chunksZ = 0;
        std::vector<Chunk> chunks;
        int roadLayer = -1;
    };

    void build(Tile& t, const TerrainData& d, float originZ);
    const LayerLook& look(const std::shared_ptr<Texture>& texture);
    void freeTile(Tile& t);

    std::unordered_map<const TerrainData*, Tile> tiles;
    std::map<const Texture*, LayerLook> looks;
    std::unique_ptr<gl::Program> plain, textured;
    float buildMs = 0;
};

}  // namespace dr::sdl
