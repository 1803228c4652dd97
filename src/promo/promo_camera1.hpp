#pragma once
// PromoCamera1: the keyed camera rig that also films the zombie group `enemies`. Keys F to L
// pick its shots (7, 2, 3, 4, 5, 6) and show their overlays.
#include "platform/engine.hpp"

class PromoCamera1 : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    float smoothSpeed = 10;
    int CameraLocationID = 1;
    float desiredOffestX = 0, desiredOffestY = 0, desiredOffestZ = 0;
    dr::Ref<dr::GameObject> canvas, canvas1, canvas2, canvas3;
    dr::Ref<dr::GameObject> enemies;  // the zombie group to film

    void onFrame() override;

private:
    void takeKeys();
};
