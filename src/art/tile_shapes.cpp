#include "art/tile_shapes.hpp"

#include "platform/math.hpp"
#include "platform/random.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dr::art {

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
    const float edge = profile(0, 5.0f);
    const float w = smoothstep(0, look.seamBlend, x) * smoothstep(0, look.seamBlend, tileLength - x);
    const float n = edge + (own - edge) * w;
    return std::clamp(rise * look.height * (0.25f + n), 0.0f, 1.0f);
}

std::vector<float> tileHeights(const TileGrid& grid, const HillLook& look, int templateIndex, const Basin* basin) {
    const int n = grid.samples;
    std::vector<float> heights(std::size_t(n) * std::size_t(n), 0.0f);
    for (int r = 0; r < n; ++r) {
        const float z = grid.zStart + grid.width * float(r) / float(n - 1);
        for (int c = 0; c < n; ++c) {
            const float x = grid.length * float(c) / float(n - 1);
            float h = hillHeight(look, templateIndex, grid.length, x, z);
            if (basin) {
                const float dx = (x - basin->x) / basin->rx, dz = (z - basin->z) / basin->rz;
                h *= smoothstep(1.0f, 1.5f, std::sqrt(dx * dx + dz * dz));
            }
            heights[std::size_t(r * n + c)] = h;
        }
    }
    return heights;
}

float sampleHeight(const TileGrid& grid, const std::vector<float>& heights, float heightScale, float x, float z) {
    const int n = grid.samples;
    const float u = std::clamp(x / grid.length, 0.0f, 1.0f) * float(n - 1);
    const float v = std::clamp((z - grid.zStart) / grid.width, 0.0f, 1.0f) * float(n - 1);
    const int c = std::min(int(u), n - 2), r = std::min(int(v), n - 2);
    const float fu = u - float(c), fv = v - float(r);
    auto at = [&](int rr, int cc) { return heights[std::size_t(rr * n + cc)]; };
    const float top = at(r, c) + (at(r, c + 1) - at(r, c)) * fu;
    const float bottom = at(r + 1, c) + (at(r + 1, c + 1) - at(r + 1, c)) * fu;
    return (top + (bottom - top) * fv) * heightScale;
}

}  // namespace dr::art
