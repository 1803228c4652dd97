#pragma once
// AutoRoadHeights: gives a tile its road profile. At instantiation it flattens the road
// band (height-field rows 125 to 131, under the three lanes); at the tile's start it
// builds three, usually four, jump sections into it: a straight rise at a random
// steepness, a flat top and a straight reverse slope back to road level.
#include "platform/terrain.hpp"

#include <vector>

class AutoRoadHeights : public dr::Component {
public:
    dr::Ref<dr::Terrain> terrain;
    int endofReversSlopeX = 0;
    int endofReversSlopeX2 = 0;
    int endofReversSlopeX3 = 0;
    int endofReversSlopeX4 = 0;  // stays 0 when the fourth section does not fit
    float minAngleTan = 0;       // editor value: lowest steepness factor of a rise
    float maxAngleTan = 0;       // editor value: highest steepness factor of a rise

    void onCreate() override;
    void onStart() override;

    // The height field is 257 x 257 samples; the band is seven rows centred on row 128.
    static constexpr int kSamples = 257;
    static constexpr int kBandFirstRow = 125;
    static constexpr int kBandLastRow = 131;

private:
    struct Section {
        int startMin, startMax;  // start column drawn in [startMin, startMax)
        int riseLimit;           // top column drawn in [a + 4, a + riseLimit)
        float divisor;
        int topMin, topMax;          // top length drawn in [topMin, topMax)
        int reverseMin, reverseMax;  // reverse length drawn in [reverseMin, reverseMax)
    };
    // Builds one section into `heights` and returns its end column.
    int buildSection(float* heights, const Section& s);
    bool hasUsableField() const;
};
