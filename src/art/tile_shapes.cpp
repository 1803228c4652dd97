/*
 * Works out ground heights from three layers of Perlin noise, either for one point in hillHeight
 * or for a whole grid in tileHeights, and reads a finished grid back in sampleHeight. The first
 * two share the same weights, scales and seeds, so a change to one has to be made in the other or
 * their heights part. Only tileHeights takes a basin; hillHeight gives the ground without it.
 * Heights stay normalised until sampleHeight applies the height scale, and it must be given the
 * same grid the heights were made with.
 */
#include "art/tile_shapes.hpp"

#include "platform/math.hpp"
#include "platform/random.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dr::art {

// Blends a template's own noise with a shared edge profile, then scales it by how far the point is
// from the road. z is the world's and x the tile's, so tiles in a row see the same z.
float hillHeight(const HillLook& look, int templateIndex, float tileLength, float x, float z) {
    const float side = std::fabs(z);
    const float rise = smoothstep(look.flatHalfWidth, look.riseEnd, side);
    if (rise <= 0) return 0;
    auto profile = [&](float px, float seed) {
        return 0.55f * perlinNoise(px / 420.0f + seed, z / 260.0f + seed * 0.5f) +
               0.30f * perlinNoise(px / 150.0f + seed * 1.7f, z / 110.0f + 3.1f) +
               0.15f * perlinNoise(px / 55.0f + 7.3f, z / 45.0f + seed);
    };
    // The tile's own hills in the middle, one shared profile at both ends.
    const float own = profile(x, 11.0f + 17.0f * float(templateIndex));
    // With x fixed at 0 and a fixed seed this depends on z alone, so it is the same for every
    // template.
    const float edge = profile(0, 5.0f);
    // Exactly 0 at x = 0 and at x = tileLength, where only the edge profile is left, and 1 once
    // both ends are at least seamBlend away. Halfway through a blend zone it is 0.5.
    const float w = smoothstep(0, look.seamBlend, x) * smoothstep(0, look.seamBlend, tileLength - x);
    const float n = edge + (own - edge) * w;
    // The 0.25 raises the noise, which can be negative, so that most ground stands above the
    // road's level; noise below -0.25 is flattened to 0.
    return std::clamp(rise * look.height * (0.25f + n), 0.0f, 1.0f);
}

std::vector<float> tileHeights(const TileGrid& grid, const HillLook& look, int templateIndex, const Basin* basin) {
    // hillHeight at every sample, with its noise worked out once per column and per row and
    // a row's noise at once: the same arithmetic in the same order, so every height is the
    // one hillHeight gives.
    const int n = grid.samples;
    const std::size_t columns = static_cast<std::size_t>(n);
    // Starts at 0, which is what rows skipped in the corridor keep.
    std::vector<float> heights(columns * columns, 0.0f);
    const float seed = 11.0f + 17.0f * float(templateIndex), edgeSeed = 5.0f;
    std::vector<float> xs(columns), seam(columns);
    NoiseColumns octaves[3];
    for (std::size_t c = 0; c < columns; ++c) {
        // Divides by n - 1 so that the first and last samples lie exactly on the tile's ends,
        // where neighbours meet. This needs at least 2 samples per side.
        const float x = grid.length * float(c) / float(n - 1);
        xs[c] = x;
        octaves[0].add(x / 420.0f + seed);
        octaves[1].add(x / 150.0f + seed * 1.7f);
        octaves[2].add(x / 55.0f + 7.3f);
        seam[c] = smoothstep(0, look.seamBlend, x) * smoothstep(0, look.seamBlend, grid.length - x);
    }
    const float edgeX = 0;
    const NoiseAxis edgeColumn[3] = {noiseAxis(edgeX / 420.0f + edgeSeed), noiseAxis(edgeX / 150.0f + edgeSeed * 1.7f),
                                     noiseAxis(edgeX / 55.0f + 7.3f)};
    std::vector<float> noise[3];
    for (auto& o : noise) o.resize(columns);
    for (int r = 0; r < n; ++r) {
        const float z = grid.zStart + grid.width * float(r) / float(n - 1);
        const float rise = smoothstep(look.flatHalfWidth, look.riseEnd, std::fabs(z));
        if (rise <= 0) continue;  // the level corridor (a basin keeps 0 at 0)
        const NoiseAxis row[3] = {noiseAxis(z / 260.0f + seed * 0.5f), noiseAxis(z / 110.0f + 3.1f), noiseAxis(z / 45.0f + seed)};
        const NoiseAxis edgeRow[3] = {noiseAxis(z / 260.0f + edgeSeed * 0.5f), noiseAxis(z / 110.0f + 3.1f),
                                      noiseAxis(z / 45.0f + edgeSeed)};
        const float edge = 0.55f * perlinNoise(edgeColumn[0], edgeRow[0]) + 0.30f * perlinNoise(edgeColumn[1], edgeRow[1]) +
                           0.15f * perlinNoise(edgeColumn[2], edgeRow[2]);
        // Each octave writes one value per column, in the order the columns were added above, so
        // index c means the same x in noise, seam and xs.
        for (int o = 0; o < 3; ++o) octaves[o].row(row[o], noise[o].data());
        const float lift = rise * look.height;
        float* out = &heights[std::size_t(r) * columns];
        for (std::size_t c = 0; c < columns; ++c) {
            const float own = 0.55f * noise[0][c] + 0.30f * noise[1][c] + 0.15f * noise[2][c];
            const float mix = edge + (own - edge) * seam[c];
            out[c] = std::clamp(lift * (0.25f + mix), 0.0f, 1.0f);
        }
        if (!basin) continue;
        // Rows half the basin's size or more from its middle keep their heights (times 1).
        const float dz = (z - basin->z) / basin->rz;
        if (std::fabs(dz) >= 1.5f) continue;
        for (std::size_t c = 0; c < columns; ++c) {
            const float dx = (xs[c] - basin->x) / basin->rx;
            // Measured in basin radii: 0 inside the ellipse, then rising to the full hill at 1.5.
            // A point at dx = 1.25, dz = 0 keeps half its height.
            out[c] *= smoothstep(1.0f, 1.5f, std::sqrt(dx * dx + dz * dz));
        }
    }
    return heights;
}

// Bilinear: blends along x on the two nearest rows, then between the rows across z.
float sampleHeight(const TileGrid& grid, const std::vector<float>& heights, float heightScale, float x, float z) {
    const int n = grid.samples;
    const float u = std::clamp(x / grid.length, 0.0f, 1.0f) * float(n - 1);
    const float v = std::clamp((z - grid.zStart) / grid.width, 0.0f, 1.0f) * float(n - 1);
    // Stopping at n - 2 leaves a neighbour to read at the far edge. With 5 samples and x = length,
    // u is 4, so c = 3 and fu = 1, which gives the last column exactly.
    const int c = std::min(int(u), n - 2), r = std::min(int(v), n - 2);
    const float fu = u - float(c), fv = v - float(r);
    auto at = [&](int rr, int cc) { return heights[std::size_t(rr * n + cc)]; };
    const float top = at(r, c) + (at(r, c + 1) - at(r, c)) * fu;
    const float bottom = at(r + 1, c) + (at(r + 1, c + 1) - at(r + 1, c)) * fu;
    return (top + (bottom - top) * fv) * heightScale;
}

}  // namespace dr::art
