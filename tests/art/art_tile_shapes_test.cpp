// The ground tiles' shapes: a level road corridor, ends that meet whichever templates are
// neighbours, a basin that sinks the ground, and heights read between the samples.
#include "art/tile_shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

using namespace dr::art;

namespace {

// A coarse grid of the run's tile: rows 20 units apart across z, z = 0 on the middle row.
const TileGrid kGrid{33, 2000, -320, 640};
const HillLook kHills{18, 90, 200, 0.45f};
constexpr int kTemplates = 7;

float at(const std::vector<float>& h, int row, int column) { return h[std::size_t(row * kGrid.samples + column)]; }
float rowZ(int row) { return kGrid.zStart + kGrid.width * float(row) / float(kGrid.samples - 1); }

}  // namespace

TEST(TileShapes, TheRoadCorridorIsLevelAndTheHillsRiseBesideIt) {
    for (int t = 0; t < kTemplates; ++t) {
        SCOPED_TRACE(t);
        const auto h = tileHeights(kGrid, kHills, t, nullptr);
        ASSERT_EQ(h.size(), std::size_t(kGrid.samples * kGrid.samples));
        float highest = 0;
        for (int r = 0; r < kGrid.samples; ++r)
            for (int c = 0; c < kGrid.samples; ++c) {
                ASSERT_GE(at(h, r, c), 0.0f);
                ASSERT_LE(at(h, r, c), 1.0f);
                if (std::fabs(rowZ(r)) <= kHills.flatHalfWidth) {
                    EXPECT_EQ(at(h, r, c), 0.0f) << "row " << r;
                }
                highest = std::max(highest, at(h, r, c));
            }
        EXPECT_GT(highest, 0.1f) << "hills beyond the corridor";
    }
}

// Any template may follow any other: every tile ends as every tile begins.
TEST(TileShapes, EveryTileEndsAsEveryTileBegins) {
    const auto first = tileHeights(kGrid, kHills, 0, nullptr);
    const int last = kGrid.samples - 1;
    for (int t = 0; t < kTemplates; ++t) {
        SCOPED_TRACE(t);
        const auto h = tileHeights(kGrid, kHills, t, nullptr);
        for (int r = 0; r < kGrid.samples; ++r) {
            EXPECT_FLOAT_EQ(at(h, r, 0), at(first, r, 0));
            EXPECT_FLOAT_EQ(at(h, r, last), at(first, r, 0));
        }
    }
    // The templates differ between their ends.
    const auto other = tileHeights(kGrid, kHills, 3, nullptr);
    float differ = 0;
    for (int r = 0; r < kGrid.samples; ++r) differ += std::fabs(at(other, r, 16) - at(first, r, 16));
    EXPECT_GT(differ, 0.01f);
}

TEST(TileShapes, ABasinSinksTheGroundToItsFloorAndLeavesTheRestAlone) {
    const Basin basin{1000, 120, 170, 40};
    const auto plain = tileHeights(kGrid, kHills, 1, nullptr);
    const auto sunk = tileHeights(kGrid, kHills, 1, &basin);
    for (int r = 0; r < kGrid.samples; ++r)
        for (int c = 0; c < kGrid.samples; ++c) {
            const float x = kGrid.length * float(c) / float(kGrid.samples - 1);
            const float d = std::hypot((x - basin.x) / basin.rx, (rowZ(r) - basin.z) / basin.rz);
            if (d <= 1) {
                EXPECT_EQ(at(sunk, r, c), 0.0f);
            }
            if (d >= 1.5f) {
                EXPECT_EQ(at(sunk, r, c), at(plain, r, c));
            }
            EXPECT_LE(at(sunk, r, c), at(plain, r, c));
        }
}

// Read on a sample, between two and beyond the tile's edges.
TEST(TileShapes, HeightsAreReadBetweenTheSamplesAndClampedToTheTile) {
    const auto h = tileHeights(kGrid, kHills, 2, nullptr);
    const float scale = 60, dx = kGrid.length / float(kGrid.samples - 1);
    const int r = 30, c = 5;  // well up the hills
    ASSERT_GT(at(h, r, c), 0.0f);
    EXPECT_FLOAT_EQ(sampleHeight(kGrid, h, scale, dx * c, rowZ(r)), at(h, r, c) * scale);
    EXPECT_NEAR(sampleHeight(kGrid, h, scale, dx * (c + 0.25f), rowZ(r)),
                (at(h, r, c) * 0.75f + at(h, r, c + 1) * 0.25f) * scale, 1e-4f);
    EXPECT_FLOAT_EQ(sampleHeight(kGrid, h, scale, -50, rowZ(r)), at(h, r, 0) * scale);
    EXPECT_FLOAT_EQ(sampleHeight(kGrid, h, scale, kGrid.length + 50, 1e6f), at(h, kGrid.samples - 1, kGrid.samples - 1) * scale);
}
