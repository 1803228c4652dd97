#pragma once
// GroundTextrue: paints the scene's active terrain by height bands when the scene starts:
// entry j of `splatHeights` gives layer j to every sample from its starting height up to
// the next entry's (the last entry: everything from its starting height up).
#include "platform/terrain.hpp"

#include <vector>

struct SplatHeights {
    int textureIndex = 0;  // not read: entry j always drives layer j
    int startingHeight = 0;  // world units
};

class GroundTextrue : public dr::Component {
public:
    std::vector<SplatHeights> splatHeights;  // editor value

    void onStart() override;
};
