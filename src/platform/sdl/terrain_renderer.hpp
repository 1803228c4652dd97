#pragma once
// Draws terrains from their height fields, with the chunks, levels of detail and paint that
// buildTerrainMesh lays out (see terrain_mesh.hpp).
//
// Every frame each chunk picks a level by its distance. Where a finer chunk meets a coarser
// one, the finer chunk's edge vertices are lowered onto the coarser edge line in the vertex
// shader, so no seam opens. Chunks are drawn nearest first. The road's layer is textured in
// every pixel, blended into its neighbours by its weight; the rest costs no texture reads.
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
    // Milliseconds the last tile (re)build took.
    float lastBuildMs() const { return buildMs; }
    // Frees tiles whose data is gone, and the looks of layer textures no tile uses.
    void purge();

    static int lodStep(float distance) { return terrainLodStep(distance); }

private:
    struct Look {
        std::weak_ptr<Texture> texture;  // the key's owner: a new texture at the same address is another look
        LayerLook look;
    };
    struct Tile {
        std::weak_ptr<TerrainData> source;
        unsigned heightVersion = 0, alphaVersion = 0;
        Vec3 size{0};
        float originZ = 0;  // the road rows depend on where the tile lies across
        GLuint vao = 0, vbo = 0, ibo = 0;
        int chunksX = 0, chunksZ = 0;
        int roadLayer = -1;
        std::vector<TerrainChunk> chunks;
        struct Steps {
            int x = 1, z = 1;
        };
        std::vector<Steps> steps;  // this frame's, per chunk
    };

    void build(Tile& t, const TerrainData& d, float originZ);
    const LayerLook* look(const std::shared_ptr<Texture>& texture);
    void freeTile(Tile& t);

    std::unordered_map<const TerrainData*, Tile> tiles;
    std::map<const Texture*, Look> looks;
    std::unique_ptr<gl::Program> plain, textured;
    float buildMs = 0;
};

}  // namespace dr::sdl
