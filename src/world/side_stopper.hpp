#pragma once
// SideStopper: a wall beside the road that travels along with the roller, keeping its
// own height and side.
#include "platform/engine.hpp"

class SideStopper : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;

    void onStart() override;
    void onFrame() override;
};
