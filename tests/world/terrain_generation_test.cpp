// Noise-generated height fields, height-band painting and the road strip blend.
#include "world/ground_auto_heights.hpp"
#include "world/ground_textrue.hpp"
#include "world/terrain_texture.hpp"
#include "world/world_fixture.hpp"

#include <gtest/gtest.h>

using namespace worldtest;

namespace {

// Checks components that write into terrain data: noise heights, layers painted by height, and a
// strip blended between two layers. A test prepares the data, attaches the component through the
// shared helper, whose single frame runs the start-up work, and then reads the same data back.
// Heights are stored as fractions of the terrain's vertical size, and both maps are read as row,
// then column, so the tests spell out which index belongs to which axis. Most comparisons are
// exact, so the expected values have to be computed with the same float steps as the component's.
class TerrainGeneration : public WorldTest {
protected:
    // Assigns the data before adding the component and calls setUp before the first frame, so
    // start-up sees both. The zero-length frame runs that start-up without advancing time. The
    // returned reference belongs to an object owned by the engine and dies with it.
    template <class T>
    T& onTerrain(std::shared_ptr<dr::TerrainData> data, const std::function<void(T&)>& setUp = {}) {
        dr::GameObject& o = engine->spawn("Terrain", [&](dr::GameObject& g) {
            g.addComponent<dr::Terrain>().terrainData = data;
            T& c = g.addComponent<T>();
            if (setUp) setUp(c);
        });
        engine->frame(0);
        return *o.getComponent<T>();
    }
};

TEST_F(TerrainGeneration, NarrowGridsStayFlat) {
    auto& gen = onTerrain<GroundAutoHeights>(std::make_shared<dr::TerrainData>(), [](GroundAutoHeights& g) {
        g.width = 100;
        g.height = 100;
    });
    const auto& data = *gen.gameObject().getComponent<dr::Terrain>()->terrainData;
    // One sample more than the grid, so a row 100 does exist. It must stay flat too, since the
    // grid's own rows end at 99 and never reach the noise.
    EXPECT_EQ(data.heightmapResolution(), 101);
    for (float h : data.getHeights(0, 0, 101, 101)) ASSERT_EQ(h, 0.0f);
}

TEST_F(TerrainGeneration, GenerationFollowsTheNoiseFromRow100AndGrowsTallerOnSpace) {
    auto& gen = onTerrain<GroundAutoHeights>(std::make_shared<dr::TerrainData>());
    auto* terrain = gen.gameObject().getComponent<dr::Terrain>();
    const auto first = terrain->terrainData->getHeights(0, 0, 257, 257);
    EXPECT_EQ(terrain->terrainData->size(), (dr::Vec3{256, 89, 256}));
    // The depth field ends one above the height that was applied, here 90 against 89 and later 160
    // against 159.
    EXPECT_EQ(gen.depth, 90);
    EXPECT_GE(gen.offestx, 0.0f);
    EXPECT_LE(gen.offestx, 9999.0f);
    for (int g = 0; g < 100; ++g)
        for (int k = 0; k < 256; ++k) ASSERT_EQ(first[std::size_t(g * 257 + k)], 0.0f);
    // Row g, column k holds the noise at (offset x + scale g / width, offset y + scale k / height).
    for (int g : {100, 180, 255})
        for (int k : {0, 77, 255})
            EXPECT_EQ(first[std::size_t(g * 257 + k)],
                      dr::perlinNoise(gen.offestx + 20.0f * float(g) / 256.0f, gen.offesty + 20.0f * float(k) / 256.0f));

    engine->input.setKey(dr::Key::Space, true);
    engine->frame(1.0 / 60);
    engine->input.setKey(dr::Key::Space, false);
    engine->frame(1.0 / 60);
    EXPECT_EQ(terrain->terrainData->size().y, 159.0f);
    EXPECT_EQ(gen.depth, 160);
    // The stored fractions are unchanged, so the terrain grows only through its vertical size and
    // keeps its shape.
    EXPECT_EQ(terrain->terrainData->getHeights(0, 0, 257, 257), first);
}

// The field is one sample wider than the grid each way; its last row and column carry on the
// noise instead of dropping to 0, for square grids and for grids narrower across.
TEST_F(TerrainGeneration, TheFieldsBordersCarryOnTheNoise) {
    struct Case {
        int width, height;
    };
    // 200x120 is the telling case: the field is square with 201 samples a side, so columns above
    // 120 lie beyond the grid. The last one samples the noise at 20 * 200 / 120, about 33.3, past
    // the y offset.
    for (Case c : {Case{256, 256}, Case{200, 120}, Case{128, 128}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Replaces the engine, so each case starts without the previous terrain. References taken
        // in an earlier pass are dead from here on.
        SetUp();
        auto& gen = onTerrain<GroundAutoHeights>(std::make_shared<dr::TerrainData>(), [&](GroundAutoHeights& g) {
            g.width = c.width;
            g.height = c.height;
        });
        const auto& data = *gen.gameObject().getComponent<dr::Terrain>()->terrainData;
        const int res = data.heightmapResolution();
        ASSERT_EQ(res, c.width + 1);
        const auto h = data.getHeights(0, 0, res, res);
        auto at = [&](int g, int k) { return h[std::size_t(g * res + k)]; };
        auto noise = [&](int g, int k) {
            // Multiply first, then divide. With 200 or 120 as divisor, another order can round
            // differently and fail the exact comparison.
            return dr::perlinNoise(gen.offestx + 20.0f * float(g) / float(c.width),
                                   gen.offesty + 20.0f * float(k) / float(c.height));
        };
        // Starts at 100 because the rows below it are flat by design.
        for (int i = 100; i < res; ++i) {
            ASSERT_GT(at(i, res - 1), 0.0f) << "last column, row " << i;
            ASSERT_EQ(at(i, res - 1), noise(i, res - 1)) << "last column, row " << i;
        }
        for (int k = 0; k < res; ++k) {
            ASSERT_GT(at(res - 1, k), 0.0f) << "last row, column " << k;
            ASSERT_EQ(at(res - 1, k), noise(res - 1, k)) << "last row, column " << k;
        }
        for (int g = 0; g < 100; ++g) ASSERT_EQ(at(g, res - 1), 0.0f);  // the flat rows stay flat to the edge
    }
}

TEST_F(TerrainGeneration, TheStripBlendsGrassAndStoneByPercentage) {
    auto data = std::make_shared<dr::TerrainData>();
    data->setLayers({{}, {}, {}});
    data->setAlphamapResolution(300, 300);
    // Has to be written before the component starts, because it keeps a copy from start-up and
    // writes that back on each repaint.
    std::vector<float> marked(300 * 300 * 3, 0.25f);  // every weight 0.25, so changes show
    data->setAlphamaps(0, 0, 300, 300, marked);
    auto& tex = onTerrain<terrainTexture>(data);
    EXPECT_TRUE(engine->log.contains("Width300"));
    EXPECT_TRUE(engine->log.contains("height300"));

    struct Case {
        double percent;
        float grass, stone;
    };
    // The cases run on one component in turn, so each repaint must fully replace the blend before
    // it. Grass gets percent / 100 and stone the rest.
    for (const Case& c : {Case{0, 0, 1}, Case{50, 0.5f, 0.5f}, Case{100, 1, 0}}) {
        SCOPED_TRACE(c.percent);
        tex.SetPercentage(c.percent);
        for (int col : {0, 150, 299}) {
            for (int row = 251; row <= 260; ++row) {
                ASSERT_EQ(data->alpha(row, col, 0), c.grass);
                ASSERT_EQ(data->alpha(row, col, 1), c.stone);
                // The third layer keeps its 0.25, so the weights add up to 1.25 here: the blend
                // does not normalise them.
                ASSERT_EQ(data->alpha(row, col, 2), 0.25f);
            }
            // Rows 250 and 261 border the ten-row strip and catch it being one row too wide on
            // either side.
            ASSERT_EQ(data->alpha(250, col, 0), 0.25f);
            ASSERT_EQ(data->alpha(261, col, 1), 0.25f);
        }
    }
}

TEST_F(TerrainGeneration, RepaintingWritesBackTheCopyReadAtStart) {
    auto data = std::make_shared<dr::TerrainData>();
    data->setLayers({{}, {}});
    // More than 260 rows, so that the whole strip fits.
    data->setAlphamapResolution(270, 270);
    auto& tex = onTerrain<terrainTexture>(data);
    data->setAlphamaps(10, 10, 1, 1, {0.3f, 0.7f});  // painted by someone else meanwhile
    tex.SetPercentage(40);
    // Cell (10, 10) lies outside the strip, yet the 0.3 is gone: the whole map is written back,
    // and edits made by others after start-up are lost.
    EXPECT_EQ(data->alpha(10, 10, 0), 1.0f);
    EXPECT_FLOAT_EQ(data->alpha(255, 10, 0), 0.4f);
}

// Bands 0, 10 and 30: layer 0 for 0..10, layer 1 for 10..30, layer 2 from 30 up; a height
// on a boundary paints both neighbours.
TEST_F(TerrainGeneration, HeightBandsPaintTheirLayersMirroredAcrossTheDiagonal) {
    auto data = std::make_shared<dr::TerrainData>();
    data->setHeightmapResolution(9);
    data->setSize(dr::Vec3{80, 64, 80});  // a power of two: the band heights are exact
    data->setLayers({{}, {}, {}});
    data->setAlphamapResolution(9, 9);
    struct Case {
        float height;  // world units
        float w0, w1, w2;
    };
    // Covers the inside of each band and both boundaries. At exactly 10 or 30 two layers get the
    // full weight of 1, so the weights are not normalised.
    const Case cases[] = {{0, 1, 0, 0}, {5, 1, 0, 0}, {10, 1, 1, 0}, {20, 0, 1, 0}, {30, 0, 1, 1}, {55, 0, 0, 1}};
    // Sample (x = i, y = 0) gets case i; everything else 63 (layer 2 only).
    std::vector<float> heights(81, 63.0f / 64.0f);
    for (int i = 0; i < 6; ++i) heights[std::size_t(i)] = cases[i].height / 64.0f;
    data->setHeights(0, 0, 9, 9, heights);
    // Each entry is a layer index followed by the height its band starts at, in world units.
    onTerrain<GroundTextrue>(data, [](GroundTextrue& g) { g.splatHeights = {{0, 0}, {1, 10}, {2, 30}}; });
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].height);
        // Height sample (x = i, y = 0) lands on alpha row i, column 0.
        EXPECT_EQ(data->alpha(i, 0, 0), cases[i].w0);
        EXPECT_EQ(data->alpha(i, 0, 1), cases[i].w1);
        EXPECT_EQ(data->alpha(i, 0, 2), cases[i].w2);
    }
    // Without the mirroring this cell would take sample (3, 0), whose height of 20 paints layer 1
    // instead.
    EXPECT_EQ(data->alpha(0, 3, 2), 1.0f);  // row 0, column 3 is sample (0, 3): height 63
    EXPECT_EQ(data->alpha(0, 3, 0), 0.0f);
}

TEST_F(TerrainGeneration, HeightsBelowTheFirstBandPaintNothing) {
    auto data = std::make_shared<dr::TerrainData>();
    data->setHeightmapResolution(3);
    data->setSize(dr::Vec3{10, 100, 10});
    data->setLayers({{}, {}});
    data->setAlphamapResolution(3, 3);
    // 0.02 of the vertical size 100 is a height of 2, under the first band's start at 5.
    data->setHeights(0, 0, 3, 3, std::vector<float>(9, 0.02f));
    onTerrain<GroundTextrue>(data, [](GroundTextrue& g) { g.splatHeights = {{0, 5}, {1, 10}}; });
    EXPECT_EQ(data->alpha(1, 1, 0), 0.0f);
    EXPECT_EQ(data->alpha(1, 1, 1), 0.0f);
}

}  // namespace
