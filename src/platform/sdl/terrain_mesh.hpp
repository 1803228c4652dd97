#pragma once
// The drawing data of a terrain tile, built from its height field and paint on the CPU
// alone (no GL here, so it is tested without a window); TerrainRenderer uploads it.
//
// Each tile is cut into chunks of 32 x 32 cells; every chunk has its vertices at five levels
// of detail (every 1st, 2nd, 4th, 8th, 16th sample across). Rows are three times closer than
// columns, so off the road a level keeps every other row (at most every 16th); chunks
// crossing the road keep every row where the paint changes or the ground bends across the
// road, and every 8th row besides, at all levels. Edge vertices carry their heights on the
// coarser edge lines, so the vertex shader can lower them onto a coarser neighbour's edge.
//
// A tile is built a piece at a time, one chunk's level a piece (TerrainMeshBuilder): the
// layout (every chunk's rows, box and the place of each level in the tile's arrays) comes
// first, so the renderer can upload pieces as they are made and build the ones in view first.
//
// Paint: every vertex gets the blend of its layers' colours other than the road's, read
// from a small box-filtered copy of each layer's texture where the vertex lies, and the
// road's weight; the road's layer (the one leading along z = 0) is textured in the pixel.
#include "platform/render.hpp"
#include "platform/terrain.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace dr::sdl {

constexpr int kTerrainChunkCells = 32;
constexpr int kTerrainLevels = 5;
// Where two tiles meet, both edges lie on the line through every 4th row, so tiles at
// different levels of detail still meet without a gap.
constexpr int kTerrainSeamStep = 4;

// Sample step of a chunk at `distance` world units from the camera: 1, 2, 4, 8 or 16.
int terrainLodStep(float distance);
// The row step that goes with a column step, for chunks off the road.
int terrainRowStep(int stepX, bool seam);
// The level (0 .. 4) whose column step is `step`.
int terrainLevelOf(int step);

// A layer texture's colour where a vertex lies: a small box-filtered copy of it.
struct LayerLook {
    int size = 0;             // 0: no texture, every point is `mean`
    std::vector<Vec3> small;  // size x size
    Vec3 mean{0.5f};

    static LayerLook of(const Texture* texture);
    // Bilinear, wrapping, at texture coordinates `uv` (1 = one tile of the texture).
    Vec3 at(Vec2 uv) const;
};

enum TerrainEdge : std::uint8_t { kNoEdge = 0, kBottomEdge = 1, kTopEdge = 2, kLeftEdge = 3, kRightEdge = 4 };

struct TerrainVertex {
    float x, y, z;          // terrain-local
    float nx, ny, nz;
    float lod[4];           // heights on the step-2, 4, 8, 16 edge lines (edge vertices)
    std::uint8_t color[4];  // the blend of the layers besides the road's; alpha: the road's weight
    std::uint8_t edge[4];   // TerrainEdge, unused x3
};

struct TerrainChunk {
    Vec3 boundsMin{0}, boundsMax{0};  // terrain-local
    bool road = false;                // crosses the road band: every row, at every level
    bool seam = false;                // at a tile's end in x, where the next tile joins
    // Each level has its own vertices (only the samples it uses) and two runs of indices:
    // the triangles that touch the road's layer, then the others.
    struct Level {
        int firstVertex = 0, vertexCount = 0;
        int firstIndex = 0, indexCount = 0;  // both runs
        // Filled when the level is built: the split between the runs.
        int roadFirst = 0, roadCount = 0, plainFirst = 0, plainCount = 0;
    } levels[kTerrainLevels];
};

struct TerrainMesh {
    int chunksX = 0, chunksZ = 0;
    int roadLayer = -1;  // -1: the tile does not reach the road's middle
    std::vector<TerrainChunk> chunks;  // row by row (z), chunksX a row
    std::vector<TerrainVertex> vertices;
    std::vector<std::uint32_t> indices;  // relative to their level's firstVertex
};

// Builds a tile's drawing data piece by piece. `begin` copies the tile's heights and paint
// and lays the tile out; `buildLevel` then makes any chunk's level, in any order, with the
// same result as the whole build. A sample's normal and paint is worked out on its first use
// and kept for the other levels. Keep one builder: its arrays keep their room between tiles.
class TerrainMeshBuilder {
public:
    TerrainMeshBuilder();
    ~TerrainMeshBuilder();
    TerrainMeshBuilder(const TerrainMeshBuilder&) = delete;
    TerrainMeshBuilder& operator=(const TerrainMeshBuilder&) = delete;

    // `originZ`: the tile's world z (the road runs along x through world z = 0). `looks`: one
    // per painted layer read (at most 8; missing ones count as plain ground; they must live
    // until the last piece is built). Fills `layout`'s chunks (boxes, levels' places) and
    // leaves its arrays empty.
    void begin(const TerrainData& d, float originZ, const std::vector<const LayerLook*>& looks, TerrainMesh& layout);
    int vertexCount() const { return totalVertices; }
    int indexCount() const { return totalIndices; }
    // Writes a chunk's level: `vertices` and `indices` have room for the level's vertexCount
    // and indexCount (indices relative to the level's first vertex); sets its runs in `layout`.
    void buildLevel(TerrainMesh& layout, int chunk, int level, TerrainVertex* vertices, std::uint32_t* indices);

private:
    struct State;
    std::unique_ptr<State> s;
    int totalVertices = 0, totalIndices = 0;
};

// The whole tile at once (tests, benchmarks): begin and every level in order.
TerrainMesh buildTerrainMesh(const TerrainData& d, float originZ, const std::vector<const LayerLook*>& looks);
void buildTerrainMesh(const TerrainData& d, float originZ, const std::vector<const LayerLook*>& looks,
                      TerrainMeshBuilder& builder, TerrainMesh& out);

}  // namespace dr::sdl
