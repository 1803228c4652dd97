#pragma once
// Draws terrains from their height fields.
//
// Each tile is cut into chunks of 32 x 32 cells; every chunk picks a level of detail by its
// distance (every 1st, 2nd, 4th ... sample). Where a finer chunk meets a coarser one, the finer
// chunk's edge vertices are lowered onto the coarser edge line in the vertex shader, so no
// seam opens. Chunks crossing the road keep every row of the road band and every 8th row
// besides, at all levels. Chunks are drawn nearest first: on a software rasterizer each
// triangle costs about as much as a few hundred pixels, so the whole view stays at a few
// thousand triangles.
//
// Painting: the alpha map is read per vertex. Its layers' mean colours blend smoothly
// between vertices, and every pixel adds the detail of the layer that leads there, tiled
// by that layer's tile size: one texture read a pixel, which a software rasterizer can
// afford. Up to four painted layers; a tile is rebuilt when its heights or paint change.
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
    static constexpr int kMaxLayers = 4;

    TerrainRenderer();
    ~TerrainRenderer();
    bool init(std::string* error);

    // Draws every terrain in the list; returns draw calls, adds to `triangles`.
    int draw(const std::vector<Terrain*>& terrains, const FrameSetup& f, int& triangles);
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
        // Each level of detail has its own vertices (only the samples it uses, so the
        // vertex shader runs for no more than it draws): first vertex and grid size, by level.
        struct Level {
            int first = 0, columns = 0, rows = 0;
        } levels[5];
    };
    struct LayerSet {
        GLuint array = 0;  // the layers' textures as one array texture
        int size = 0;
        std::vector<Vec3> means;
        std::vector<std::shared_ptr<Texture>> textures;  // kept alive: they are the key
    };
    struct Tile {
        std::weak_ptr<TerrainData> source;
        unsigned heightVersion = 0, alphaVersion = 0;
        Vec3 size{0};
        float originZ = 0;  // the road classes depend on where the tile lies across
        GLuint vao = 0, vbo = 0;
        int chunksX = 0, chunksZ = 0;
        std::vector<Chunk> chunks;
        const LayerSet* layers = nullptr;
    };
    struct LodIndices {
        GLuint ibo = 0;
        GLsizei count = 0;
    };

    void build(Tile& t, const TerrainData& d, float originZ);
    const LayerSet& layerSet(const TerrainData& d);
    const LodIndices& indices(int columns, int rows);
    void freeTile(Tile& t);

    std::unordered_map<const TerrainData*, Tile> tiles;
    std::map<std::vector<const Texture*>, LayerSet> layerSets;
    std::map<int, LodIndices> lods;  // by columns * 64 + rows
    std::unique_ptr<gl::Program> program;
    float buildMs = 0;
};

}  // namespace dr::sdl
