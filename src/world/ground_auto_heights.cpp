#include "world/ground_auto_heights.hpp"

#include "platform/engine.hpp"

#include <algorithm>

namespace {

// The generated size is set this many times in a row, each time one unit taller.
constexpr int kSizePasses = 70;
// Grid rows below this one stay flat.
constexpr int kFlatRows = 100;

}  // namespace

void GroundAutoHeights::onStart() {
    dr::Random& random = engine().random;
    offestx = random.range(0.0f, 9999.0f);
    offesty = random.range(0.0f, 9999.0f);
    generateOnOwnTerrain();
}

void GroundAutoHeights::onFrame() {
    if (engine().input.getKeyDown(dr::Key::Space)) generateOnOwnTerrain();
}

void GroundAutoHeights::generateOnOwnTerrain() {
    dr::Terrain* terrain = gameObject().getComponent<dr::Terrain>();
    if (!terrain || !terrain->terrainData) return;
    terrain->terrainData = GenereteTerrain(terrain->terrainData);
    terrain->heightsChanged();
}

std::shared_ptr<dr::TerrainData> GroundAutoHeights::GenereteTerrain(std::shared_ptr<dr::TerrainData> terrainData) {
    if (!terrainData || width < 1 || height < 1) return terrainData;
    terrainData->setHeightmapResolution(width + 1);
    for (int i = 0; i < kSizePasses; ++i) {
        terrainData->setSize(dr::Vec3{float(width), float(depth), float(height)});
        depth += 1;
    }
    const std::vector<float> grid = GenereteHeights();
    // The field is width + 1 samples a side and setting its resolution has just cleared
    // it: samples the grid does not reach (at least the last row and column) continue the
    // same noise, so no border of a generated terrain drops to 0. A grid larger than the
    // field is cut at its edge.
    const int res = terrainData->heightmapResolution();
    const bool flat = width <= kFlatRows;
    std::vector<float> values(std::size_t(res) * std::size_t(res));
    for (int g = 0; g < res; ++g)
        for (int k = 0; k < res; ++k) {
            float v;
            if (g < width && k < height)
                v = grid[std::size_t(g) * std::size_t(height) + std::size_t(k)];
            else
                v = flat || g < kFlatRows ? 0.0f : CalculateHeights(g, k);
            values[std::size_t(g) * std::size_t(res) + std::size_t(k)] = v;
        }
    terrainData->setHeights(0, 0, res, res, values);
    return terrainData;
}

std::vector<float> GroundAutoHeights::GenereteHeights() {
    std::vector<float> grid(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)), 0.0f);
    if (width <= kFlatRows) return grid;
    for (int g = kFlatRows; g < width; ++g)
        for (int k = 0; k < height; ++k) grid[std::size_t(g) * std::size_t(height) + std::size_t(k)] = CalculateHeights(g, k);
    return grid;
}

float GroundAutoHeights::CalculateHeights(int x, int y) {
    const float xCoord = offestx + scale * float(x) / float(width);
    const float yCoord = offesty + scale * float(y) / float(height);
    return dr::perlinNoise(xCoord, yCoord);
}
