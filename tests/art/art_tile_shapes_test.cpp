// The ground tiles' shapes: a level road corridor, ends that meet whichever templates are
// neighbours, a basin that sinks the ground, and heights read between the samples.
#include "art/tile_shapes.hpp"

#include "platform/math.hpp"
#include "platform/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

using namespace dr::art;

namespace {

// A coarse grid of the run's tile: rows 20 units apart across z, z = 0 on the middle row.
const TileGrid kGrid{33, 2000, -320, 640};
const HillLook kHills{18, 90, 200, 0.45f};
// The loops below try templates 0 to 6; a further template is covered here only once this number
// grows.
constexpr int kTemplates = 7;

// Rows run across z and columns along x, row after row: row 2, column 3 of 33 samples is index 69.
// The row length comes from kGrid, so this must not read a field made on another grid.
float at(const std::vector<float>& h, int row, int column) { return h[std::size_t(row * kGrid.samples + column)]; }
// Row 0 lies at z = -320, row 16 at 0 and row 32 at 320; dividing by samples - 1 puts the last row
// on the tile's far edge.
float rowZ(int row) { return kGrid.zStart + kGrid.width * float(row) / float(kGrid.samples - 1); }

}  // namespace

TEST(TileShapes, TheRoadCorridorIsLevelAndTheHillsRiseBesideIt) {
    for (int t = 0; t < kTemplates; ++t) {
        SCOPED_TRACE(t);
        const auto h = tileHeights(kGrid, kHills, t, nullptr);
        // An assertion that stops the test, because at() reads the vector without a bounds check.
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
        // A field of zeros would pass all the checks above, so some hill has to show.
        EXPECT_GT(highest, 0.1f) << "hills beyond the corridor";
    }
}

// Any template may follow any other: every tile ends as every tile begins.
TEST(TileShapes, EveryTileEndsAsEveryTileBegins) {
    // One column, the start of template 0, is the yardstick for both ends of every template. If 3
    // ends like it and 5 begins like it, 5 can follow 3 without a step.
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
    // Column 16 is x = 1000, the middle of the tile and the farthest from both matched ends.
    // Without this check seven identical templates would pass.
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
            // Distance from the basin's centre measured in its radii: 1 on the rim of the floor,
            // as at x = 1170, z = 120, and 1.5 where the bank ends, as at x = 1000, z = 180.
            // Between the two only the last check of the loop applies: the bank may not rise above
            // the plain ground.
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
    // On level ground the comparisons at this sample would be 0 against 0 and prove nothing.
    ASSERT_GT(at(h, r, c), 0.0f);
    EXPECT_FLOAT_EQ(sampleHeight(kGrid, h, scale, dx * c, rowZ(r)), at(h, r, c) * scale);
    // Columns are 62.5 apart, so this reads x = 328.125, a quarter of the way from column 5 to 6.
    // z stays on a row, which leaves only the blend along x to check.
    EXPECT_NEAR(sampleHeight(kGrid, h, scale, dx * (c + 0.25f), rowZ(r)),
                (at(h, r, c) * 0.75f + at(h, r, c + 1) * 0.25f) * scale, 1e-4f);
    EXPECT_FLOAT_EQ(sampleHeight(kGrid, h, scale, -50, rowZ(r)), at(h, r, 0) * scale);
    // Both coordinates are past the end here, so the answer is the last corner sample.
    EXPECT_FLOAT_EQ(sampleHeight(kGrid, h, scale, kGrid.length + 50, 1e6f), at(h, kGrid.samples - 1, kGrid.samples - 1) * scale);
}

namespace {

// The noise and the fields as first written, a sample at a time: the fields made now must
// be these to the bit, or every seeded run would change.
const int kReferencePerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

float referenceNoise(float x, float y) {
    // The mask wraps the index: a cell at 255 finds its right-hand neighbour at entry 0, and sums
    // of a hash and a cell number, up to 511, stay inside the table.
    auto perm = [](int i) { return kReferencePerm[i & 255]; };
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    auto lerpf = [](float a, float b, float t) { return a + t * (b - a); };
    // The low three bits of the hash pick one of eight directions; 151 leaves 7, which gives -gy.
    auto grad = [](int hash, float gx, float gy) {
        switch (hash & 7) {
            case 0: return gx + gy;
            case 1: return -gx + gy;
            case 2: return gx - gy;
            case 3: return -gx - gy;
            case 4: return gx;
            case 5: return -gx;
            case 6: return gy;
            default: return -gy;
        }
    };
    // floor, not truncation, keeps the fraction between 0 and 1 below zero: x = -3.1 is cell -4
    // with 0.9 left over. fmod keeps the sign, so -4 needs the 256 added below to become 252.
    float fx = std::floor(x), fy = std::floor(y);
    int xi = int(std::fmod(fx, 256.0f));
    int yi = int(std::fmod(fy, 256.0f));
    if (xi < 0) xi += 256;
    if (yi < 0) yi += 256;
    float xf = x - fx, yf = y - fy;
    float u = fade(xf), v = fade(yf);
    int aa = perm(perm(xi) + yi), ab = perm(perm(xi) + yi + 1);
    int ba = perm(perm(xi + 1) + yi), bb = perm(perm(xi + 1) + yi + 1);
    // Blended along x first, then y. The order of the float operations is part of the result, as
    // the tests compare bits and an equal formula arranged otherwise may round differently.
    float n = lerpf(lerpf(grad(aa, xf, yf), grad(ba, xf - 1, yf), u),
                    lerpf(grad(ab, xf, yf - 1), grad(bb, xf - 1, yf - 1), u), v);
    // Moves the noise from around 0 to around 0.5. On a lattice point both fractions are 0, so the
    // result is exactly 0.5.
    float r = (n + 1.0f) * 0.5f;
    return r < 0 ? 0 : (r > 1 ? 1 : r);
}

float referenceHill(const HillLook& look, int templateIndex, float tileLength, float x, float z) {
    const float rise = dr::smoothstep(look.flatHalfWidth, look.riseEnd, std::fabs(z));
    if (rise <= 0) return 0;
    // The weights 0.55, 0.30 and 0.15 add up to 1, so the profile stays between 0 and 1 like the
    // noise it is made of. The seed shifts where the noise is read, which is how templates get
    // different hills.
    auto profile = [&](float px, float seed) {
        return 0.55f * referenceNoise(px / 420.0f + seed, z / 260.0f + seed * 0.5f) +
               0.30f * referenceNoise(px / 150.0f + seed * 1.7f, z / 110.0f + 3.1f) +
               0.15f * referenceNoise(px / 55.0f + 7.3f, z / 45.0f + seed);
    };
    const float own = profile(x, 11.0f + 17.0f * float(templateIndex));
    // Fixed x and seed make this depend on z alone, so it is the same for every template and at
    // both ends.
    const float edge = profile(0, 5.0f);
    // The weight is 0 at x = 0 and at x = tileLength, which leaves the shared edge profile alone
    // there, and 1 once both ends are at least seamBlend away.
    const float w = dr::smoothstep(0, look.seamBlend, x) * dr::smoothstep(0, look.seamBlend, tileLength - x);
    const float n = edge + (own - edge) * w;
    // n lies between 0 and 1, so with a height of 0.45 fully risen ground runs from 0.1125 to
    // 0.5625.
    return std::clamp(rise * look.height * (0.25f + n), 0.0f, 1.0f);
}

std::vector<float> referenceHeights(const TileGrid& grid, const HillLook& look, int templateIndex, const Basin* basin) {
    const int n = grid.samples;
    std::vector<float> heights(std::size_t(n) * std::size_t(n), 0.0f);
    for (int r = 0; r < n; ++r) {
        const float z = grid.zStart + grid.width * float(r) / float(n - 1);
        for (int c = 0; c < n; ++c) {
            const float x = grid.length * float(c) / float(n - 1);
            float h = referenceHill(look, templateIndex, grid.length, x, z);
            if (basin) {
                const float dx = (x - basin->x) / basin->rx, dz = (z - basin->z) / basin->rz;
                // The factor is 0 up to the rim and 1 from 1.5 radii on, so the basin only lowers
                // ground and leaves the far field bit for bit as it was.
                h *= dr::smoothstep(1.0f, 1.5f, std::sqrt(dx * dx + dz * dz));
            }
            heights[std::size_t(r * n + c)] = h;
        }
    }
    return heights;
}

}  // namespace

// The run's own grid (257 samples a side), both levels' hills, every template, with and
// without the basin the run gives every other template.
TEST(TileShapes, FieldsAreToTheBitTheHeightsWorkedOutOneSampleAtATime) {
    const TileGrid runGrid{257, 2000, -320, 640};
    for (const float hills : {0.45f, 0.25f}) {
        const HillLook look{18, 90, 200, hills};
        for (int t = 0; t < kTemplates; ++t) {
            SCOPED_TRACE(testing::Message() << "hills " << hills << " template " << t);
            // Templates 1 and 5 get their basin at z = 62, the others at -62, so both sides of the
            // road are covered while x moves from 700 to 1420.
            const Basin basin{700 + 120 * float(t), (t % 4 == 1 ? 1.0f : -1.0f) * 62, 170, 26};
            for (const Basin* b : {static_cast<const Basin*>(nullptr), &basin}) {
                const auto got = tileHeights(runGrid, look, t, b);
                const auto want = referenceHeights(runGrid, look, t, b);
                ASSERT_EQ(got.size(), want.size());
                std::size_t differ = 0;
                // Compares bytes because == would take 0.0 and -0.0 for the same value. A count
                // gives one failure for a whole field of 66049 samples.
                for (std::size_t i = 0; i < got.size(); ++i) differ += std::memcmp(&got[i], &want[i], sizeof(float)) != 0;
                EXPECT_EQ(differ, 0u);
            }
            // The point is row 89, column 104 of runGrid, so the single-point function is held to
            // a height that the field without a basin also contains.
            EXPECT_EQ(hillHeight(look, t, 2000, 812.5f, -97.5f), referenceHill(look, t, 2000, 812.5f, -97.5f));
        }
    }
}

// The noise itself, over cells either side of zero and past the lattice's period of 256.
TEST(TileShapes, NoiseIsToTheBitTheNoiseWorkedOutWhole) {
    std::size_t differ = 0;
    for (int i = -400; i <= 400; ++i)
        for (int j = -40; j <= 40; ++j) {
            // x runs from -297.9 to 291.7 and y from about -372 to 373, so both pass 256 in each
            // direction.
            const float x = float(i) * 0.737f - 3.1f, y = float(j) * 9.31f + 0.27f;
            const float got = dr::perlinNoise(x, y), want = referenceNoise(x, y);
            differ += std::memcmp(&got, &want, sizeof(float)) != 0;
        }
    // On the lattice's lines and between them, where a corner's gradient gives zero; also a
    // row at a time, as the ground's fields are made.
    dr::NoiseColumns columns;
    // 129 columns from x = 234 to 266 in quarter steps: every fourth lies on a lattice line and
    // the range crosses the wrap at 256. They must all be added before the row buffer is sized
    // from them.
    for (int i = -64; i <= 64; ++i) columns.add(float(i) * 0.25f + 250.0f);
    std::vector<float> row(std::size_t(columns.size()));
    for (int j = -64; j <= 64; ++j) {
        const float y = float(j) * 0.5f;
        columns.row(dr::noiseAxis(y), row.data());
        for (int i = -64; i <= 64; ++i) {
            const float x = float(i) * 0.25f + 250.0f;
            const float want = referenceNoise(x, y);
            // The same point is worked out alone and as part of a row, and each is compared with
            // the reference; i + 64 turns -64 to 64 into indices 0 to 128.
            const float whole = dr::perlinNoise(x, y), inRow = row[std::size_t(i + 64)];
            differ += std::memcmp(&whole, &want, sizeof(float)) != 0;
            differ += std::memcmp(&inRow, &want, sizeof(float)) != 0;
        }
    }
    EXPECT_EQ(differ, 0u);
}
