#include "world/ground_textrue.hpp"

#include "platform/engine.hpp"

#include <algorithm>

void GroundTextrue::onStart() {
    dr::Terrain* terrain = dr::activeTerrain(engine());
    if (!terrain || !terrain->terrainData) return;
    dr::TerrainData& data = *terrain->terrainData;
    const int W = data.alphamapWidth(), H = data.alphamapHeight(), L = data.alphamapLayers();
    // More entries than layers would paint layers that do not exist.
    const int n = std::min(int(splatHeights.size()), L);
    if (W <= 0 || H <= 0 || L <= 0) return;
    const int lastSample = data.heightmapResolution() - 1;

    // Filled as [a, b, layer] with a the height field's x, then written as [row, column,
    // layer]: the painting is the height pattern mirrored across the diagonal.
    std::vector<float> weights(std::size_t(W) * std::size_t(H) * std::size_t(L), 0.0f);
    for (int b = 0; b < H; ++b) {
        for (int a = 0; a < W; ++a) {
            const float h = data.getHeight(std::min(a, lastSample), std::min(b, lastSample));
            float* cell = &weights[(std::size_t(a) * std::size_t(H) + std::size_t(b)) * std::size_t(L)];
            for (int j = 0; j < n; ++j) {
                const float start = float(splatHeights[std::size_t(j)].startingHeight);
                const bool last = j + 1 == int(splatHeights.size());
                const bool inBand =
                    last ? h >= start : (h >= start && h <= float(splatHeights[std::size_t(j + 1)].startingHeight));
                cell[j] = inBand ? 1.0f : 0.0f;
            }
        }
    }
    // W rows of H columns; on a map that is not square the engine drops what lies outside.
    data.setAlphamaps(0, 0, H, W, weights);
}
