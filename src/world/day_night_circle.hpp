#pragma once
// dayNightCircle: turns the sun to one of 36 angles (0, 10, ..., 350 degrees) when the
// run starts; the angle stays for the whole run.
#include "platform/engine.hpp"

class dayNightCircle : public dr::Component {
public:
    float xAngle = 0;  // degrees

    void onStart() override;
};
