#pragma once
// PromoCamera: a keyed camera rig for filming the roller. Keys F, G, H, J, K and L pick
// shots 1 to 6 around the roller (and show their title overlays); each frame the camera
// moves towards its shot's point at a ramping, capped speed and aims ahead of the roller.
#include "platform/engine.hpp"

class PromoCamera : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    float smoothSpeed = 10;
    int CameraLocationID = 1;
    float desiredOffestX = 0, desiredOffestY = 0, desiredOffestZ = 0;
    dr::Ref<dr::GameObject> canvas, canvas1, canvas2, canvas3;  // overlays, shown by shot keys

    void onFrame() override;

private:
    void takeKeys();
};
