#pragma once
// ImagesCaptureCamera: a camera for still images that follows the roller at an offset with
// a ramping speed (cap 25) and looks just behind and below it.
#include "platform/engine.hpp"

class ImagesCaptureCamera : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    float smoothSpeed = 10;
    float desiredOffestX = 0, desiredOffestY = 0, desiredOffestZ = 0;

    void onFrame() override;
};
