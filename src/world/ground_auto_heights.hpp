#pragma once
// GroundAutoHeights: generates the height field of its own terrain from Perlin noise at a
// random offset when the scene starts, and again (taller) on each press of Space. Every
// sample of the field is generated, its last row and column too.
#include "platform/terrain.hpp"

#include <memory>
#include <vector>

class GroundAutoHeights : public dr::Component {
public:
    int depth = 20;      // height scale of the next generation; +70 per generation
    int width = 256;     // grid rows generated, and the terrain's x size
    int height = 256;    // grid columns generated, and the terrain's z size
    float scale = 20;    // how many noise units the grid spans
    float offestx = 100;
    float offesty = 100;

    void onStart() override;
    void onFrame() override;

    // Changes `terrainData` and hands the same data back for the caller to assign.
    std::shared_ptr<dr::TerrainData> GenereteTerrain(std::shared_ptr<dr::TerrainData> terrainData);
    // width x height values, [g * height + k]; rows below 100 stay flat.
    std::vector<float> GenereteHeights();
    float CalculateHeights(int x, int y);

private:
    void generateOnOwnTerrain();
};
