#pragma once
// terrainTexture: paints a ten-row strip along the middle of the scene's active terrain
// (rows 251 to 260 of a 512-row alpha map, under the road) with a blend of grass and
// stone. At start the strip becomes pure stone.
#include "platform/terrain.hpp"

#include <memory>
#include <vector>

class terrainTexture : public dr::Component {
public:
    // The whole alpha map read at start, [row * W * L + column * L + layer]; later
    // repaints write this copy back with only the strip changed.
    std::vector<float> alphaData;
    std::shared_ptr<dr::TerrainData> tData;
    float percentage = 0;  // grass share of the strip, 0..1
    static constexpr int forestGrass = 0;
    static constexpr int stone = 1;

    void onStart() override;
    // perc: the grass share in percent, 0 to 100.
    void SetPercentage(double perc);

    static constexpr int kStripFirstRow = 251;
    static constexpr int kStripLastRow = 260;

private:
    int alphaW = 0, alphaH = 0, alphaL = 0;
};
