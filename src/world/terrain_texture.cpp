#include "world/terrain_texture.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <string>

void terrainTexture::onStart() {
    dr::Terrain* terrain = dr::activeTerrain(engine());
    if (!terrain || !terrain->terrainData) return;
    tData = terrain->terrainData;
    alphaW = tData->alphamapWidth();
    alphaH = tData->alphamapHeight();
    alphaL = tData->alphamapLayers();
    alphaData = tData->getAlphamaps(0, 0, alphaW, alphaH);
    SetPercentage(0);
    engine().log.info("Width" + std::to_string(alphaW));
    engine().log.info("height" + std::to_string(alphaH));
}

void terrainTexture::SetPercentage(double perc) {
    percentage = float(perc) / 100.0f;
    if (!tData || alphaData.empty()) return;
    // The strip needs both layers and its rows; a smaller map gets what part of it exists.
    if (alphaL <= stone) return;
    const int lastRow = std::min(kStripLastRow, alphaH - 1);
    // Every column i up to the map's height, as the game has always walked it.
    const int columns = std::min(alphaH, alphaW);
    for (int i = 0; i < columns; ++i) {
        for (int row = kStripFirstRow; row <= lastRow; ++row) {
            float* cell = &alphaData[(std::size_t(row) * std::size_t(alphaW) + std::size_t(i)) * std::size_t(alphaL)];
            cell[forestGrass] = percentage;
            cell[stone] = 1 - percentage;
        }
    }
    tData->setAlphamaps(0, 0, alphaW, alphaH, alphaData);
}
