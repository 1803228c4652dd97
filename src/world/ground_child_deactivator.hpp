#pragma once
// GroundChildDeactivator: sits on a parent of scenery pieces and switches each direct
// child off when it is far from the roller along x, and back on when it is near again.
// Mountains (tag "mount") have their own, longer switch-off distance.
#include "platform/engine.hpp"

#include <vector>

class GroundChildDeactivator : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    std::vector<dr::Ref<dr::GameObject>> childs;
    int childsCount = 0;
    float mountainDeactiveDitasnce = 0;  // editor value
    float othersDeactiveDitasnce = 0;    // editor value

    void onStart() override;
    void onFrame() override;
};
