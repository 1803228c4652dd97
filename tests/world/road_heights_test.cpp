// The road profile of a tile: the flattened band and its jump sections.
#include "world/auto_road_heights.hpp"
#include "world/world_fixture.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace worldtest;

namespace {

constexpr float kPrefill = 0.5f;  // the template's own heights, so untouched samples show
constexpr int kN = 257;
constexpr int kMid = 128;

class RoadHeights : public WorldTest {
protected:
    // A tile whose field is `kPrefill` everywhere; its road component shapes it at once.
    AutoRoadHeights& makeRoad(float minTan, float maxTan, std::uint64_t seed, bool start = true) {
        engine->random.setSeed(seed);
        dr::GameObject& o = engine->spawn("Tile", [&](dr::GameObject& g) {
            g.addComponent<dr::Terrain>().terrainData = tileData(kPrefill);
            auto& r = g.addComponent<AutoRoadHeights>();
            r.minAngleTan = minTan;
            r.maxAngleTan = maxTan;
        });
        if (start) engine->frame(0);
        return *o.getComponent<AutoRoadHeights>();
    }
    static std::vector<float> heights(AutoRoadHeights& r) { return r.terrain->terrainData->getHeights(0, 0, kN, kN); }
    static float at(const std::vector<float>& h, int row, int col) { return h[std::size_t(row * kN + col)]; }
};

TEST_F(RoadHeights, FlatteningAtInstantiationLevelsTheBandAndNothingElse) {
    AutoRoadHeights& road = makeRoad(0.6f, 1.2f, 1, /*start=*/false);
    const auto h = heights(road);
    for (int c = 0; c < kN; ++c) {
        for (int r = 125; r <= 131; ++r) ASSERT_EQ(at(h, r, c), 0.0f) << r << "," << c;
        ASSERT_EQ(at(h, 124, c), kPrefill);
        ASSERT_EQ(at(h, 132, c), kPrefill);
    }
    EXPECT_EQ(road.endofReversSlopeX, 0);  // sections wait for the tile's start
}

// Over many tiles: every section rises in a straight line from 0, holds its top, falls
// back to exactly 0 at its end column, and the next starts 6 to 9 (3 or 4) columns later.
TEST_F(RoadHeights, SectionsRiseHoldAndFallBackToZeroAtTheirEndColumns) {
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        AutoRoadHeights& road = makeRoad(0.6f, 1.2f, seed);
        const auto h = heights(road);
        const int ends[] = {road.endofReversSlopeX, road.endofReversSlopeX2, road.endofReversSlopeX3,
                            road.endofReversSlopeX4};
        const bool fourth = road.endofReversSlopeX3 < 190;
        EXPECT_GE(ends[0], 35);
        EXPECT_LE(ends[0], 89);
        EXPECT_LE(ends[2], 263);
        if (fourth) {
            EXPECT_LE(ends[3], 250);
        } else {
            EXPECT_EQ(ends[3], 0);
        }
        int previousEnd = -1;
        for (int s = 0; s < (fourth ? 4 : 3); ++s) {
            const int end = ends[s];
            if (end <= kN - 1) {
                EXPECT_EQ(at(h, kMid, end), 0.0f) << "section " << s;
            }
            // The gap before the section stays at road level; the rise starts right after.
            int a = previousEnd < 0 ? 7 : previousEnd;
            while (a + 1 < kN && at(h, kMid, a + 1) == 0.0f) ++a;
            if (previousEnd >= 0) {
                const int gap = a - previousEnd;
                if (s == 3) {
                    EXPECT_TRUE(gap == 3 || gap == 4) << gap;
                } else {
                    EXPECT_TRUE(gap >= 6 && gap <= 9) << gap;
                }
            } else {
                EXPECT_TRUE(a >= 8 && a <= 11) << a;
            }
            // A straight rise: equal steps up to the top.
            const float step = at(h, kMid, a + 1);
            EXPECT_GT(step, 0.0f);
            int b = a + 1;
            while (b + 1 < kN && at(h, kMid, b + 1) > at(h, kMid, b)) ++b;
            EXPECT_NEAR(at(h, kMid, b), step * float(b - a), 1e-5f);
            previousEnd = end;
        }
        // The band is level across its width; its neighbours and its first columns are not touched.
        for (int c = 0; c < kN; ++c) {
            for (int r = 125; r <= 131; ++r) ASSERT_EQ(at(h, r, c), at(h, kMid, c));
            ASSERT_EQ(at(h, 124, c), kPrefill);
            ASSERT_EQ(at(h, 132, c), kPrefill);
        }
        for (int c = 0; c <= 7; ++c) ASSERT_EQ(at(h, kMid, c), 0.0f);
        engine->destroy(road.gameObject());
        engine->frame(0);
    }
}

TEST_F(RoadHeights, EqualSteepnessBoundsGiveTheExactTopOfTheFirstSection) {
    const float s = 0.9f;
    AutoRoadHeights& road = makeRoad(s, s, 7);
    const auto h = heights(road);
    int a = 7;
    while (at(h, kMid, a + 1) == 0.0f) ++a;
    int b = a + 1;
    while (at(h, kMid, b + 1) > at(h, kMid, b)) ++b;
    EXPECT_EQ(at(h, kMid, b), (s * float(b - a)) / 60.0f);
    for (int c = a; c <= b; ++c) EXPECT_EQ(at(h, kMid, c), (s * float(c - a)) / 60.0f);
}

TEST_F(RoadHeights, ZeroSteepnessKeepsTheRoadFlatButStillDrawsTheSections) {
    int logged = 0, skipped = 0;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        engine->log.clear();
        AutoRoadHeights& road = makeRoad(0, 0, seed);
        const auto h = heights(road);
        for (int c = 0; c < kN; ++c) ASSERT_EQ(at(h, kMid, c), 0.0f);
        EXPECT_GE(road.endofReversSlopeX, 35);
        EXPECT_GT(road.endofReversSlopeX3, road.endofReversSlopeX2);
        const bool skip = road.endofReversSlopeX3 >= 190;
        skipped += skip;
        logged += engine->log.count("no Enough space for 4th slope");
        EXPECT_EQ(engine->log.contains("no Enough space for 4th slope"), skip);
        engine->destroy(road.gameObject());
        engine->frame(0);
    }
    EXPECT_EQ(logged, skipped);
    EXPECT_GT(skipped, 0);
}

// The third section's end decides the fourth: 189 builds it, 190 logs and skips it.
TEST_F(RoadHeights, FourthSectionCutOffLiesBetween189And190) {
    bool saw189 = false, saw190 = false;
    for (std::uint64_t seed = 1; seed <= 20000 && !(saw189 && saw190); ++seed) {
        engine->log.clear();
        AutoRoadHeights& road = makeRoad(0.6f, 1.2f, seed);
        const int x3 = road.endofReversSlopeX3;
        if (x3 == 189) {
            saw189 = true;
            EXPECT_GT(road.endofReversSlopeX4, 189);
            EXPECT_FALSE(engine->log.contains("no Enough space for 4th slope"));
        } else if (x3 == 190) {
            saw190 = true;
            EXPECT_EQ(road.endofReversSlopeX4, 0);
            EXPECT_EQ(engine->log.count("no Enough space for 4th slope"), 1);
            const auto h = heights(road);
            for (int c = 191; c < kN; ++c) ASSERT_EQ(at(h, kMid, c), 0.0f);
        }
        engine->destroy(road.gameObject());
        engine->frame(0);
    }
    EXPECT_TRUE(saw189);
    EXPECT_TRUE(saw190);
}

}  // namespace
