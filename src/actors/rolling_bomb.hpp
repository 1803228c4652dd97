#pragma once
// RollingBomb: once the roller is within 200 units (or past it), turns its body about the
// world z axis every physics step, so it rolls along the road towards the roller.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

class RollingBomb : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    dr::Ref<dr::Rigidbody> rb;
    float forceAmount = 0;  // template value: torque strength

    void onCreate() override;
    void onPhysicsStep() override;

    static constexpr float kWakeDistance = 200;
};
