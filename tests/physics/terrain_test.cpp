// Terrain data, sampling, the height-field collider, and the scene's active terrain.
#include "physics/physics_fixture.hpp"

#include <cmath>
#include <random>

using namespace drtest;

TEST(TerrainData, HeightRectanglesRoundTripAndStayInsideTheField) {
    dr::TerrainData d;
    EXPECT_EQ(d.heightmapResolution(), 257);
    const unsigned v0 = d.heightVersion();
    // 2 rows by 3 columns at column 10, row 20.
    d.setHeights(10, 20, 3, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    EXPECT_GT(d.heightVersion(), v0);
    EXPECT_FLOAT_EQ(d.normalizedHeight(12, 20), 0.3f);
    EXPECT_FLOAT_EQ(d.normalizedHeight(10, 21), 0.4f);
    EXPECT_EQ(d.getHeights(10, 20, 3, 2), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
    EXPECT_FLOAT_EQ(d.getHeight(11, 21), 0.5f * d.size().y);

    // Past the last column nothing is written; outside reads 0; values are clamped to 0..1.
    d.setHeights(255, 0, 4, 1, {0.7f, 0.8f, 0.9f, 1.0f});
    EXPECT_FLOAT_EQ(d.normalizedHeight(256, 0), 0.8f);
    EXPECT_EQ(d.getHeights(255, -1, 3, 2), (std::vector<float>{0, 0, 0, 0.7f, 0.8f, 0}));
    d.setHeights(0, 0, 3, 1, {-1.0f, 2.0f, std::nanf("")});
    EXPECT_EQ(d.getHeights(0, 0, 3, 1), (std::vector<float>{0, 1, 0}));
    // Too few values: the missing ones are left alone.
    d.setHeights(0, 5, 2, 1, {0.25f});
    EXPECT_EQ(d.getHeights(0, 5, 2, 1), (std::vector<float>{0.25f, 0}));
    EXPECT_TRUE(d.getHeights(0, 0, 0, 5).empty());

    d.setHeightmapResolution(33);
    EXPECT_EQ(d.heightmapResolution(), 33);
    EXPECT_FLOAT_EQ(d.normalizedHeight(1, 21), 0);
}

TEST(TerrainData, WholeFieldsAndInPlaceEditsAreCleanedLikeRectangles) {
    // A new tile gives the whole field and the whole paint at once; a road shapes its rows
    // in place. Either way out-of-range and NaN values end as the rectangle writes leave them.
    dr::TerrainData d;
    d.setHeightmapResolution(3);
    const float nan = std::nanf("");
    d.setHeights(0, 0, 3, 3, {-1, 2, nan, 0.5f, 0.25f, 1, 0, 0.75f, 0.1f});
    EXPECT_EQ(d.getHeights(0, 0, 3, 3), (std::vector<float>{0, 1, 0, 0.5f, 0.25f, 1, 0, 0.75f, 0.1f}));
    // Too few values for the field: the rectangle's rule, missing ones left alone.
    d.setHeights(0, 0, 3, 3, {0.3f});
    EXPECT_EQ(d.getHeights(0, 0, 3, 1), (std::vector<float>{0.3f, 1, 0}));

    const unsigned v = d.heightVersion();
    float* field = d.heightsForEditing();
    field[3] = 7;    // row 1
    field[4] = nan;  // row 1
    field[5] = 0.4f;
    d.heightsEdited(1, 1);
    EXPECT_GT(d.heightVersion(), v);
    EXPECT_EQ(d.getHeights(0, 1, 3, 1), (std::vector<float>{1, 0, 0.4f}));
    // Rows past the field are ignored.
    d.heightsEdited(2, 99);
    EXPECT_EQ(d.getHeights(0, 2, 3, 1), (std::vector<float>{0, 0.75f, 0.1f}));

    d.setLayers({dr::TerrainLayer{}, dr::TerrainLayer{}});
    d.setAlphamapResolution(2, 1);
    d.setAlphamaps(0, 0, 2, 1, {nan, 1, 0.5f, 0.5f});
    EXPECT_EQ(d.getAlphamaps(0, 0, 2, 1), (std::vector<float>{0, 1, 0.5f, 0.5f}));
}

TEST(TerrainData, InterpolatedHeightFollowsTheSamplesAndTheColliderTriangles) {
    dr::TerrainData d;
    d.setHeightmapResolution(3);
    d.setSize({20, 10, 20});  // 10 units between samples
    d.setHeights(0, 0, 3, 3, {0, 0.2f, 0.4f, 0.1f, 0.3f, 0.5f, 0.6f, 0.8f, 1.0f});
    EXPECT_FLOAT_EQ(d.interpolatedHeight(10, 10), 3);  // a sample
    EXPECT_FLOAT_EQ(d.interpolatedHeight(5, 0), 1);    // halfway along an edge
    EXPECT_FLOAT_EQ(d.interpolatedHeight(20, 20), 10);
    EXPECT_FLOAT_EQ(d.interpolatedHeight(-5, 30), 6);  // clamped to the field
    // Inside a cell: two triangles split from (column, row + 1) to (column + 1, row).
    EXPECT_NEAR(d.interpolatedHeight(2, 2), 0 + 0.2f * 2 + 0.1f * 2, 1e-5f);
    EXPECT_NEAR(d.interpolatedHeight(8, 8), 3 + 0.2f * (1 - 3) + 0.2f * (2 - 3), 1e-5f);
}

TEST(TerrainData, AlphamapsHoldOneWeightPerLayer) {
    dr::TerrainData d;
    d.setLayers({dr::TerrainLayer{}, dr::TerrainLayer{}});
    d.setAlphamapResolution(8, 4);
    EXPECT_EQ(d.alphamapWidth(), 8);
    EXPECT_EQ(d.alphamapHeight(), 4);
    EXPECT_EQ(d.alphamapLayers(), 2);
    // A fresh map is the first layer everywhere.
    EXPECT_FLOAT_EQ(d.alpha(3, 7, 0), 1);
    EXPECT_FLOAT_EQ(d.alpha(3, 7, 1), 0);
    // 1 row by 2 columns at column 6, row 3: [c * L + layer].
    d.setAlphamaps(6, 3, 2, 1, {0.25f, 0.75f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(d.alpha(3, 6, 1), 0.75f);
    EXPECT_FLOAT_EQ(d.alpha(3, 7, 0), 0.5f);
    EXPECT_EQ(d.getAlphamaps(6, 3, 3, 1), (std::vector<float>{0.25f, 0.75f, 0.5f, 0.5f, 0, 0}));
    EXPECT_FLOAT_EQ(d.alpha(4, 0, 0), 0);
    // A third layer keeps what is painted.
    d.setLayers({dr::TerrainLayer{}, dr::TerrainLayer{}, dr::TerrainLayer{}});
    EXPECT_FLOAT_EQ(d.alpha(3, 6, 1), 0.75f);
    EXPECT_FLOAT_EQ(d.alpha(3, 6, 2), 0);
}

TEST(Terrain, SampleHeightMatchesWrittenHeightsAndTheCollider) {
    dr::Engine e;
    auto wave = [](float x, float z) { return 20 + 15 * std::sin(x * 0.01f) * std::cos(z * 0.013f); };
    auto& o = terrainTile(e, "Tile", {1000, -5, -1000}, {2000, 60, 2000}, wave);
    auto* t = o.getComponent<dr::Terrain>();
    steps(e, 1);
    const float spacing = 2000.0f / 256;
    for (int c : {0, 37, 128, 256}) {
        const Vec3 at{1000 + c * spacing, 0, -1000 + 128 * spacing};
        EXPECT_NEAR(t->sampleHeight(at), wave(c * spacing, 128 * spacing), 1e-3f) << c;
    }
    EXPECT_EQ(t->sampleHeight({999, 0, 0}), 0);
    EXPECT_EQ(t->sampleHeight({1500, 0, 1001}), 0);
    // A ray straight down meets the collider where the sampled surface is.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(1000, 3000), z(-1000, 1000);
    for (int i = 0; i < 50; ++i) {
        const Vec3 top{x(rng), 500, z(rng)};
        dr::RaycastHit hit;
        ASSERT_TRUE(e.physics().raycast(top, {0, -1, 0}, 1000, hit));
        EXPECT_EQ(hit.collider->gameObject().name, "Tile");
        EXPECT_NEAR(hit.point.y, -5 + t->sampleHeight(top), 2e-3f) << top.x << " " << top.z;
    }
}

TEST(Terrain, AHeightWriteReshapesTheColliderBeforeTheNextStep) {
    dr::Engine e;
    auto& tile = terrainTile(e, "Tile", {0, 0, 0}, {200, 50, 200}, {}, 65);
    auto& data = *tile.getComponent<dr::Terrain>()->terrainData;
    // A 5-unit plateau on columns and rows 28..36 (x and z from 87.5 to 112.5).
    auto plateau = [&](float height) { data.setHeights(28, 28, 9, 9, std::vector<float>(81, height / 50)); };
    auto& flat = ball(e, "Flat", {150, 2, 150});
    steps(e, 1);
    plateau(5);
    auto& dropped = ball(e, "Dropped", {95, 8, 105});
    steps(e, 200);  // both land and fall asleep
    EXPECT_NEAR(dropped.transform.position().y, 5.5f, 0.05f);
    EXPECT_NEAR(flat.transform.position().y, 0.5f, 0.05f);

    // Lowering the plateau wakes the sleeping ball on it, and it falls to the road.
    plateau(0);
    steps(e, 150);
    EXPECT_NEAR(dropped.transform.position().y, 0.5f, 0.05f);
}

TEST(Terrain, ANewResolutionOrSizeRebuildsTheCollider) {
    dr::Engine e;
    auto& tile = terrainTile(e, "Tile", {0, 0, 0}, {100, 10, 100}, [](float, float) { return 4.0f; }, 17);
    steps(e, 1);
    dr::RaycastHit hit;
    ASSERT_TRUE(e.physics().raycast({50, 50, 50}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 4, 1e-3f);
    auto& data = *tile.getComponent<dr::Terrain>()->terrainData;
    data.setSize({100, 20, 100});  // heights are fractions of the height scale
    ASSERT_TRUE(e.physics().raycast({50, 50, 50}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 8, 1e-3f);
    data.setHeightmapResolution(129);  // flat again, at a finer grid
    data.setHeights(64, 64, 1, 1, {1.0f});
    ASSERT_TRUE(e.physics().raycast({50, 50, 50}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 20, 1e-3f);
    ASSERT_TRUE(e.physics().raycast({10, 50, 10}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
}

TEST(Terrain, ActiveTerrainIsTheFirstActiveOneAndNeighboursEmptyWithTheirTile) {
    dr::Engine e;
    EXPECT_EQ(dr::activeTerrain(e), nullptr);
    auto& a = terrainTile(e, "A", {0, 0, 0}, {100, 10, 100}, {}, 9);
    auto& b = terrainTile(e, "B", {100, 0, 0}, {100, 10, 100}, {}, 9);
    auto* ta = a.getComponent<dr::Terrain>();
    auto* tb = b.getComponent<dr::Terrain>();
    EXPECT_EQ(dr::activeTerrain(e), ta);
    a.setActive(false);
    EXPECT_EQ(dr::activeTerrain(e), tb);
    a.setActive(true);

    ta->setNeighbors(nullptr, nullptr, tb, nullptr);
    tb->setNeighbors(ta, nullptr, nullptr, nullptr);
    EXPECT_EQ(ta->rightNeighbor.get(), tb);
    EXPECT_EQ(tb->leftNeighbor.get(), ta);
    EXPECT_FALSE(ta->leftNeighbor);
    e.destroy(a);
    steps(e, 1);
    EXPECT_FALSE(tb->leftNeighbor);
    EXPECT_EQ(dr::activeTerrain(e), tb);
}
