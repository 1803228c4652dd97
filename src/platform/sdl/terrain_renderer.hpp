#pragma once
// Draws terrains from their height fields, with the chunks, levels of detail and paint that
// buildTerrainMesh lays out (see terrain_mesh.hpp).
//
// Every frame each chunk picks a level by its distance. Where a finer chunk meets a coarser
// one, the finer chunk's edge vertices are lowered onto the coarser edge line in the vertex
// shader, so no seam opens. Chunks are drawn nearest first. The road's layer is textured in
// every pixel, blended into its neighbours by its weight; the rest costs no texture reads.
//
// A new tile is built a piece (a chunk's level) at a time: the pieces in view when they are
// first needed, the rest a few each frame, nearest first, each uploaded as it is made. The
// picture is the same as with the whole tile built at once; the frame that brings a tile
// carries only what it shows.
//
// The budget behind this: on a software rasterizer a triangle costs about as much as a few
// hundred pixels and a texture read doubles a pixel's cost, so the view keeps to a few
// thousand terrain triangles and textures only the road.
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gpu_cache.hpp"
#include "platform/sdl/terrain_mesh.hpp"
#include "platform/terrain.hpp"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dr::sdl {

class TerrainRenderer {
public:
    static constexpr int kChunkCells = kTerrainChunkCells;
    static constexpr int kLevels = kTerrainLevels;

    TerrainRenderer();
    ~TerrainRenderer();
    bool init(std::string* error);

    // Draws every terrain in the list; returns draw calls, adds to `triangles`.
    int draw(const std::vector<Terrain*>& terrains, const FrameSetup& f, GpuCache& cache, int& triangles);
    // Milliseconds of tile building (pieces made and uploaded) in the last frame that had any.
    float lastBuildMs() const { return buildMs; }
    // Vertices of tile pieces built per frame besides those in view (about a sixth of a tile).
    static constexpr int kPieceVerticesPerFrame = 8000;
    // Frees tiles whose data is gone, and the looks of layer textures no tile uses.
    void purge();

    static int lodStep(float distance) { return terrainLodStep(distance); }

private:
    struct Look {
        std::weak_ptr<Texture> texture;  // the key's owner: a new texture at the same address is another look
        LayerLook look;
    };
    struct Buffers {
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::size_t vertexBytes = 0, indexBytes = 0;  // room made in each
    };
    struct Tile {
        std::weak_ptr<TerrainData> source;
        unsigned heightVersion = 0, alphaVersion = 0;
        Vec3 size{0};
        float originZ = 0;  // the road rows depend on where the tile lies across
        Buffers buffers;
        int chunksX = 0, chunksZ = 0;
        int roadLayer = -1;
        struct Steps {
            int x = 1, z = 1;
        };
        std::vector<Steps> steps;  // this frame's, per chunk
        // While pieces are missing: the builder, which pieces are in, and the order the rest
        // come in (chunk * kLevels + level, nearest chunks first).
        std::unique_ptr<TerrainMeshBuilder> builder;
        TerrainMesh layout;  // its chunks are the tile's (its arrays stay empty)
        std::vector<std::uint8_t> ready;
        std::vector<int> order;
        std::size_t next = 0;
        int missing = 0;
    };

    // Lays a tile out and makes room for it on the GPU; its pieces come later.
    void begin(Tile& t, const TerrainData& d, float originZ, Vec3 camera, Vec3 origin);
    // Builds and uploads one piece, if it is missing.
    void piece(Tile& t, int chunk, int level);
    void finishIfComplete(Tile& t);
    const LayerLook* look(const std::shared_ptr<Texture>& texture);
    // `keepBuffers`: its buffers may wait for the next tile.
    void freeTile(Tile& t, bool keepBuffers);
    void freeBuffers(Buffers& b);
    void dropGoneTiles();

    std::unordered_map<const TerrainData*, Tile> tiles;
    std::map<const Texture*, Look> looks;
    std::unique_ptr<gl::Program> plain, textured;
    float buildMs = 0;
    // Kept between tiles, so a tile's build reuses their room instead of fresh megabytes.
    std::unique_ptr<TerrainMeshBuilder> spareBuilder;
    Buffers spareBuffers;
    std::vector<TerrainVertex> pieceVertices;
    std::vector<std::uint32_t> pieceIndices;
};

}  // namespace dr::sdl
