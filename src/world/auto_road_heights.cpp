/*
 * Clears the road band when the tile is created, then writes the jump sections into it at start.
 * Each section begins a few columns after the end column returned for the one before, so the order
 * of the calls matters. Both passes edit the heights in place, then report the changed rows to the
 * data before telling the terrain.
 */
#include "world/auto_road_heights.hpp"

#include "platform/engine.hpp"

namespace {

constexpr int kN = AutoRoadHeights::kSamples;
constexpr int kLastColumn = kN - 1;
// A third section ending here or later leaves no room for a fourth.
constexpr int kFourthSectionLimit = 190;

// Writes `h` to column c of every band row; columns past the tile's end are cut off.
void setBand(float* heights, int c, float h) {
    if (c < 0 || c > kLastColumn) return;
    for (int r = AutoRoadHeights::kBandFirstRow; r <= AutoRoadHeights::kBandLastRow; ++r)
        heights[std::size_t(r * kN + c)] = h;
}

}  // namespace

// Band writes index the field as r * kN + c, so a field of another resolution is refused.
bool AutoRoadHeights::hasUsableField() const {
    return terrain && terrain->terrainData && terrain->terrainData->heightmapResolution() == kN;
}

void AutoRoadHeights::onCreate() {
    terrain = gameObject().getComponent<dr::Terrain>();
    if (!hasUsableField()) return;
    // The band is shaped in place: only its rows change.
    dr::TerrainData& data = *terrain->terrainData;
    float* heights = data.heightsForEditing();
    for (int c = 0; c <= kLastColumn; ++c) setBand(heights, c, 0);
    data.heightsEdited(kBandFirstRow, kBandLastRow);
    terrain->heightsChanged();
}

void AutoRoadHeights::onStart() {
    if (!hasUsableField()) return;
    dr::TerrainData& data = *terrain->terrainData;
    float* heights = data.heightsForEditing();

    endofReversSlopeX = buildSection(heights, {8, 12, 30, 60, 8, 16, 15, 35});
    const int x1 = endofReversSlopeX;
    endofReversSlopeX2 = buildSection(heights, {x1 + 6, x1 + 10, 30, 60, 6, 16, 15, 35});
    const int x2 = endofReversSlopeX2;
    endofReversSlopeX3 = buildSection(heights, {x2 + 6, x2 + 10, 30, 60, 6, 16, 15, 35});
    const int x3 = endofReversSlopeX3;
    // From x3 = 189 the longest fourth section starts at 193, tops at 217, stays flat to 226 and
    // ends at 250, still inside the last column, 256.
    if (x3 >= kFourthSectionLimit) {
        engine().log.info("no Enough space for 4th slope");
    } else {
        endofReversSlopeX4 = buildSection(heights, {x3 + 3, x3 + 5, 25, 50, 4, 10, 10, 25});
    }
    data.heightsEdited(kBandFirstRow, kBandLastRow);
    terrain->heightsChanged();
}

int AutoRoadHeights::buildSection(float* heights, const Section& s) {
    dr::Random& random = engine().random;
    const int a = random.range(s.startMin, s.startMax);
    const int b = random.range(a + 4, a + s.riseLimit);
    const float t = random.range(minAngleTan, maxAngleTan);

    // With a = 10, b = 30, t = 1.5 and divisor 60 the rise ends at h = 1.5 * 20 / 60 = 0.5.
    for (int c = a; c <= b; ++c) setBand(heights, c, (t * float(c - a)) / s.divisor);
    const float h = (t * float(b - a)) / s.divisor;

    const int L = random.range(s.topMin, s.topMax);
    for (int c = b; c <= b + L; ++c) setBand(heights, c, h);
    const int e = b + L;

    const int R = random.range(s.reverseMin, s.reverseMax);
    const int X = e + R;
    // Falls linearly from h at e to 0 at X. The reverse lengths passed in start at 10 or more, so
    // X - e is not zero.
    for (int j = e; j <= X; ++j) setBand(heights, j, (h * float(X - j)) / float(X - e));
    return X;
}
