// A ground tile's drawing data, built without a window: the shape follows the height field
// at every level, neighbouring levels meet without cracks, the road is found and painted.
#include "platform/sdl/terrain_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace dr;
using namespace dr::sdl;

namespace {

std::shared_ptr<Texture> solid(const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::make_shared<Texture>(name, 4, 4, [=](std::vector<std::uint8_t>& px) {
        px.clear();
        for (int i = 0; i < 16; ++i) px.insert(px.end(), {r, g, b, 255});
    });
}

// A tile `res` samples a side, 200 x 96 units, rolling hills, lying across the road from
// world z = `originZ`: grass everywhere, the road's layer painted where |world z| < 4.
struct Tile {
    TerrainData d;
    float originZ;
    std::vector<LayerLook> lookData;
    std::vector<const LayerLook*> looks;

    explicit Tile(int res, float originZ = -48, bool painted = true) : originZ(originZ) {
        d.setHeightmapResolution(res);
        d.setSize(Vec3{200, 10, 96});
        std::vector<float> h(std::size_t(res * res));
        for (int r = 0; r < res; ++r)
            for (int c = 0; c < res; ++c)
                h[std::size_t(r * res + c)] = 0.5f + 0.3f * std::sin(float(c) * 0.37f) * std::cos(float(r) * 0.23f);
        d.setHeights(0, 0, res, res, h);
        if (!painted) return;
        d.setLayers({{solid("grass", 40, 160, 40), {7, 7}}, {solid("road", 90, 90, 90), {5, 5}}});
        const int aw = 50, ah = 97;
        d.setAlphamapResolution(aw, ah);
        std::vector<float> a(std::size_t(aw * ah * 2), 0.0f);
        for (int r = 0; r < ah; ++r)
            for (int c = 0; c < aw; ++c) {
                const float z = originZ + float(r) / float(ah - 1) * 96;
                a[std::size_t((r * aw + c) * 2 + (std::fabs(z) < 4 ? 1 : 0))] = 1;
            }
        d.setAlphamaps(0, 0, aw, ah, a);
        for (const TerrainLayer& l : d.layers) lookData.push_back(LayerLook::of(l.texture.get()));
        for (const LayerLook& l : lookData) looks.push_back(&l);
    }
    TerrainMesh build() const { return buildTerrainMesh(d, originZ, looks); }
    int res() const { return d.heightmapResolution(); }
    float dx() const { return 200.0f / float(res() - 1); }
    float dz() const { return 96.0f / float(res() - 1); }
};

// The vertices of one chunk's level, and how many there are.
struct LevelRun {
    const TerrainVertex* first;
    std::size_t count;
};
LevelRun runOf(const TerrainMesh& m, std::size_t chunk, int level) {
    const int first = m.chunks[chunk].levels[level].firstVertex;
    int end = int(m.vertices.size());
    if (level + 1 < kTerrainLevels) end = m.chunks[chunk].levels[level + 1].firstVertex;
    else if (chunk + 1 < m.chunks.size()) end = m.chunks[chunk + 1].levels[0].firstVertex;
    return {&m.vertices[std::size_t(first)], std::size_t(end - first)};
}

}  // namespace

TEST(TerrainMesh, EveryLevelFollowsTheHeightFieldWithIndicesInItsOwnRunWoundUpwards) {
    for (int res : {2, 17, 33, 65, 66, 129}) {
        SCOPED_TRACE("resolution " + std::to_string(res));
        const Tile t(res);
        const TerrainMesh m = t.build();
        const int chunksPerSide = (res - 2) / kTerrainChunkCells + 1;
        ASSERT_EQ(m.chunksX, chunksPerSide);
        ASSERT_EQ(m.chunks.size(), std::size_t(chunksPerSide * chunksPerSide));
        for (std::size_t c = 0; c < m.chunks.size(); ++c)
            for (int level = 0; level < kTerrainLevels; ++level) {
                const LevelRun run = runOf(m, c, level);
                const TerrainChunk& chunk = m.chunks[c];
                ASSERT_GT(run.count, 0u);
                for (std::size_t i = 0; i < run.count; ++i) {
                    const TerrainVertex& v = run.first[i];
                    const int col = int(std::lround(v.x / t.dx())), row = int(std::lround(v.z / t.dz()));
                    ASSERT_NEAR(v.y, t.d.getHeight(col, row), 1e-4f);
                    // Inside the chunk's box, which culling and distances rely on.
                    EXPECT_GE(v.x, chunk.boundsMin.x - 1e-3f);
                    EXPECT_LE(v.x, chunk.boundsMax.x + 1e-3f);
                    EXPECT_GE(v.z, chunk.boundsMin.z - 1e-3f);
                    EXPECT_LE(v.z, chunk.boundsMax.z + 1e-3f);
                    EXPECT_GE(v.y, chunk.boundsMin.y - 1e-3f);
                    EXPECT_LE(v.y, chunk.boundsMax.y + 1e-3f);
                }
                const TerrainChunk::Level& l = chunk.levels[level];
                for (int k = 0; k < l.roadCount + l.plainCount; ++k) {
                    const int at = (k < l.roadCount ? l.roadFirst : l.plainFirst - l.roadCount) + k;
                    ASSERT_LT(m.indices[std::size_t(at)], run.count);
                }
                for (int k = 0; k + 2 < l.roadCount + l.plainCount; k += 3) {
                    const int at = (k < l.roadCount ? l.roadFirst : l.plainFirst - l.roadCount) + k;
                    auto p = [&](int j) {
                        const TerrainVertex& v = run.first[m.indices[std::size_t(at + j)]];
                        return Vec3{v.x, 0, v.z};
                    };
                    // Counter-clockwise seen from above, or degenerate past the last sample.
                    EXPECT_GE(glm::cross(p(1) - p(0), p(2) - p(0)).y, 0.0f);
                }
            }
    }
}

TEST(TerrainMesh, CoarserLevelsHaveFewerVerticesAndStillCoverTheirChunk) {
    const Tile t(129);
    const TerrainMesh m = t.build();
    for (std::size_t c = 0; c < m.chunks.size(); ++c) {
        std::size_t before = ~std::size_t(0);
        for (int level = 0; level < kTerrainLevels; ++level) {
            const LevelRun run = runOf(m, c, level);
            EXPECT_LE(run.count, before) << "chunk " << c << " level " << level;
            before = run.count;
            // The first and last vertices are the chunk's corners.
            EXPECT_FLOAT_EQ(run.first[0].x, m.chunks[c].boundsMin.x);
            EXPECT_FLOAT_EQ(run.first[0].z, m.chunks[c].boundsMin.z);
            EXPECT_FLOAT_EQ(run.first[run.count - 1].x, m.chunks[c].boundsMax.x);
            EXPECT_FLOAT_EQ(run.first[run.count - 1].z, m.chunks[c].boundsMax.z);
        }
        if (!m.chunks[c].road) {
            EXPECT_LT(runOf(m, c, 4).count * 8, runOf(m, c, 0).count);
        }
    }
}

// A fine chunk's edge vertices, lowered onto the coarser line, lie on its coarser
// neighbour's edge: no crack opens between levels.
TEST(TerrainMesh, EdgesLoweredOntoACoarserNeighbourMeetItsEdge) {
    const Tile t(129, 500);  // away from the road: every chunk has plain rows
    const TerrainMesh m = t.build();
    ASSERT_EQ(m.roadLayer, -1);
    const std::size_t a = 1 * std::size_t(m.chunksX) + 1, right = a + 1, above = a + std::size_t(m.chunksX);
    struct Case {
        std::size_t neighbour;
        TerrainEdge edge;  // of chunk a, facing the neighbour
        int coarseLevel;
    };
    for (Case c : {Case{right, kRightEdge, 1}, Case{right, kRightEdge, 3}, Case{above, kTopEdge, 2}, Case{above, kTopEdge, 4}}) {
        SCOPED_TRACE("edge " + std::to_string(c.edge) + " level " + std::to_string(c.coarseLevel));
        const bool alongX = c.edge == kTopEdge;
        const float line = alongX ? m.chunks[a].boundsMax.z : m.chunks[a].boundsMax.x;
        // The neighbour's edge at the coarse level, as points along the edge.
        std::vector<Vec2> coarse;
        const LevelRun n = runOf(m, c.neighbour, c.coarseLevel);
        for (std::size_t i = 0; i < n.count; ++i) {
            const TerrainVertex& v = n.first[i];
            if (std::fabs((alongX ? v.z : v.x) - line) < 1e-3f) coarse.push_back({alongX ? v.x : v.z, v.y});
        }
        std::sort(coarse.begin(), coarse.end(), [](Vec2 p, Vec2 q) { return p.x < q.x; });
        ASSERT_GE(coarse.size(), 2u);
        const int step = 1 << c.coarseLevel;
        // The edge line the shader lowers onto: the coarser of the two chunks' steps. Off the
        // road, rows are kept every terrainRowStep(step) along z.
        const int lineStep = alongX ? step : terrainRowStep(step, false);
        const int slot = int(std::log2(float(lineStep))) - 1;
        const LevelRun fine = runOf(m, a, 0);
        int checked = 0;
        for (std::size_t i = 0; i < fine.count; ++i) {
            const TerrainVertex& v = fine.first[i];
            if (v.edge[0] != c.edge) continue;
            const float along = alongX ? v.x : v.z;
            auto hi = std::lower_bound(coarse.begin(), coarse.end(), along - 1e-4f, [](Vec2 p, float x) { return p.x < x; });
            ASSERT_NE(hi, coarse.end());
            const Vec2 q = *hi, p = hi == coarse.begin() ? q : *(hi - 1);
            const float onEdge = q.x - p.x > 1e-6f ? p.y + (q.y - p.y) * (along - p.x) / (q.x - p.x) : q.y;
            EXPECT_NEAR(v.lod[slot], onEdge, 1e-3f) << "at " << along;
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

TEST(TerrainMesh, TheRoadIsFoundAndOnlyItsTrianglesReadItsTexture) {
    const Tile t(129);
    const TerrainMesh m = t.build();
    ASSERT_EQ(m.roadLayer, 1);
    int roadVertices = 0;
    for (const TerrainVertex& v : m.vertices) {
        const float worldZ = v.z + t.originZ;
        if (std::fabs(worldZ) < 3) {
            EXPECT_EQ(v.color[3], 255) << worldZ;  // all road
            ++roadVertices;
        } else if (std::fabs(worldZ) > 6) {
            EXPECT_EQ(v.color[3], 0) << worldZ;
            // Grass: its texture's colour.
            EXPECT_NEAR(v.color[0], 40, 1);
            EXPECT_NEAR(v.color[1], 160, 1);
            EXPECT_NEAR(v.color[2], 40, 1);
        }
    }
    EXPECT_GT(roadVertices, 0);
    // Triangles in the road run touch the road; the others do not.
    for (std::size_t c = 0; c < m.chunks.size(); ++c) {
        const TerrainChunk::Level& l = m.chunks[c].levels[0];
        const LevelRun run = runOf(m, c, 0);
        for (int k = 0; k < l.roadCount + l.plainCount; k += 3) {
            const bool inRoadRun = k < l.roadCount;
            const int at = (inRoadRun ? l.roadFirst : l.plainFirst - l.roadCount) + k;
            int roadCorners = 0;
            for (int j = 0; j < 3; ++j) roadCorners += run.first[m.indices[std::size_t(at + j)]].color[3] > 2;
            EXPECT_EQ(inRoadRun, roadCorners > 0);
        }
        EXPECT_EQ(m.chunks[c].road, l.roadCount > 0) << c;
    }
    // The road's edges are kept at every level of the chunks crossing it.
    const float edgeZ = 4 - t.originZ;
    for (std::size_t c = 0; c < m.chunks.size(); ++c) {
        if (!m.chunks[c].road || m.chunks[c].boundsMin.z > edgeZ || m.chunks[c].boundsMax.z < edgeZ) continue;
        for (int level = 0; level < kTerrainLevels; ++level) {
            const LevelRun run = runOf(m, c, level);
            bool found = false;
            for (std::size_t i = 0; i < run.count && !found; ++i) found = std::fabs(run.first[i].z - edgeZ) <= t.dz();
            EXPECT_TRUE(found) << "chunk " << c << " level " << level;
        }
    }
}

TEST(TerrainMesh, UnpaintedGroundAndTilesOffTheRoadHaveNoRoad) {
    struct Case {
        bool painted;
        float originZ;
    };
    for (Case c : {Case{false, -48}, Case{true, 10}, Case{true, -200}}) {
        const Tile t(65, c.originZ, c.painted);
        const TerrainMesh m = t.build();
        EXPECT_EQ(m.roadLayer, -1);
        for (const TerrainVertex& v : m.vertices) ASSERT_EQ(v.color[3], 0);
        for (const TerrainChunk& ch : m.chunks) EXPECT_EQ(ch.levels[0].roadCount, 0);
        if (!c.painted) {
            for (const TerrainVertex& v : m.vertices) ASSERT_EQ(v.color[0], 115);  // plain earth
        }
    }
}

// The window builds a tile a piece at a time, in the order the camera needs them, with one
// builder kept from tile to tile: any order, after any earlier tile, gives the whole build.
TEST(TerrainMesh, PiecesBuiltInAnyOrderByAReusedBuilderMakeTheWholeTile) {
    struct Case {
        int res;
        float originZ;
        bool painted;
    };
    const Case cases[] = {{129, -48, true}, {65, 500, true}, {66, -48, false}, {17, -8, true}, {2, -48, true}};
    TerrainMeshBuilder builder;
    // An earlier tile of another size and paint, so stale room in the builder would show.
    const Tile first(257, -20);
    TerrainMesh earlier;
    buildTerrainMesh(first.d, first.originZ, first.looks, builder, earlier);
    for (const Case& c : cases) {
        SCOPED_TRACE("resolution " + std::to_string(c.res) + " at z " + std::to_string(c.originZ));
        const Tile t(c.res, c.originZ, c.painted);
        const TerrainMesh whole = t.build();
        TerrainMesh layout;
        builder.begin(t.d, t.originZ, t.looks, layout);
        ASSERT_EQ(builder.vertexCount(), int(whole.vertices.size()));
        ASSERT_EQ(builder.indexCount(), int(whole.indices.size()));
        ASSERT_EQ(layout.chunks.size(), whole.chunks.size());
        EXPECT_EQ(layout.roadLayer, whole.roadLayer);
        // The levels lie one after another, without gaps or overlaps.
        int nextVertex = 0, nextIndex = 0;
        for (const TerrainChunk& ch : layout.chunks)
            for (const TerrainChunk::Level& l : ch.levels) {
                EXPECT_EQ(l.firstVertex, nextVertex);
                EXPECT_EQ(l.firstIndex, nextIndex);
                nextVertex += l.vertexCount;
                nextIndex += l.indexCount;
            }
        EXPECT_EQ(nextVertex, builder.vertexCount());
        EXPECT_EQ(nextIndex, builder.indexCount());
        // Last chunk first, coarsest level first: the opposite of the whole build.
        std::vector<TerrainVertex> vertices(std::size_t(builder.vertexCount()));
        std::vector<std::uint32_t> indices(std::size_t(builder.indexCount()));
        for (int ch = int(layout.chunks.size()) - 1; ch >= 0; --ch)
            for (int level = kTerrainLevels - 1; level >= 0; --level) {
                const TerrainChunk::Level& l = layout.chunks[std::size_t(ch)].levels[level];
                builder.buildLevel(layout, ch, level, vertices.data() + l.firstVertex, indices.data() + l.firstIndex);
            }
        EXPECT_EQ(indices, whole.indices);
        EXPECT_EQ(0, std::memcmp(vertices.data(), whole.vertices.data(), vertices.size() * sizeof(TerrainVertex)));
        for (std::size_t ch = 0; ch < whole.chunks.size(); ++ch) {
            const TerrainChunk &a = layout.chunks[ch], &b = whole.chunks[ch];
            EXPECT_EQ(a.boundsMin, b.boundsMin);
            EXPECT_EQ(a.boundsMax, b.boundsMax);
            EXPECT_EQ(a.road, b.road);
            for (int level = 0; level < kTerrainLevels; ++level) {
                EXPECT_EQ(a.levels[level].roadFirst, b.levels[level].roadFirst);
                EXPECT_EQ(a.levels[level].roadCount, b.levels[level].roadCount);
                EXPECT_EQ(a.levels[level].plainFirst, b.levels[level].plainFirst);
                EXPECT_EQ(a.levels[level].plainCount, b.levels[level].plainCount);
                EXPECT_EQ(a.levels[level].roadCount + a.levels[level].plainCount, a.levels[level].indexCount);
            }
        }
    }
}

TEST(TerrainMesh, LevelsOfDetailByDistance) {
    struct Case {
        float distance;
        int step, level, rows, seamRows;
    };
    const Case cases[] = {{0, 1, 0, 2, 2}, {39.9f, 1, 0, 2, 2}, {40, 2, 1, 4, 4}, {99, 2, 1, 4, 4},
                          {100, 4, 2, 8, 4}, {300, 8, 3, 16, 4}, {600, 16, 4, 16, 4}, {1e9f, 16, 4, 16, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(terrainLodStep(c.distance), c.step) << c.distance;
        EXPECT_EQ(terrainLevelOf(c.step), c.level) << c.distance;
        EXPECT_EQ(terrainRowStep(c.step, false), c.rows) << c.distance;
        EXPECT_EQ(terrainRowStep(c.step, true), c.seamRows) << c.distance;
    }
}

TEST(LayerLook, ABoxFilteredCopyThatWraps) {
    // Left half black, right half white, 32 x 32: the copy keeps the halves, blends between.
    auto halves = std::make_shared<Texture>("halves", 32, 32, [](std::vector<std::uint8_t>& px) {
        px.assign(32 * 32 * 4, 255);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 3; ++k) px[std::size_t((y * 32 + x) * 4 + k)] = 0;
    });
    const LayerLook l = LayerLook::of(halves.get());
    EXPECT_EQ(l.size, 16);
    EXPECT_NEAR(l.mean.x, 0.5f, 1e-3f);
    EXPECT_NEAR(l.at({0.25f, 0.5f}).x, 0.0f, 1e-3f);
    EXPECT_NEAR(l.at({0.75f, 0.5f}).x, 1.0f, 1e-3f);
    EXPECT_NEAR(l.at({0.5f, 0.5f}).x, 0.5f, 1e-3f);
    EXPECT_NEAR(l.at({0.0f, 0.5f}).x, 0.5f, 1e-3f);  // wraps: black meets white at the border too
    EXPECT_NEAR(l.at({3.25f, -2.5f}).x, l.at({0.25f, 0.5f}).x, 1e-4f);

    const LayerLook none = LayerLook::of(nullptr);
    EXPECT_EQ(none.size, 0);
    EXPECT_EQ(none.at({0.3f, 0.7f}), Vec3{0.5f});
    // A texture whose pixels fall short of its size is not read.
    auto broken = std::make_shared<Texture>("broken", 8, 8, [](std::vector<std::uint8_t>& px) { px.assign(10, 0); });
    EXPECT_EQ(LayerLook::of(broken.get()).size, 0);
}
