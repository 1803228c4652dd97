/*
 * Leaves the bomb's body alone until the roller is near, then adds torque scaled by the step's
 * time.
 */
#include "actors/rolling_bomb.hpp"

void RollingBomb::onCreate() {
    mainRoller = engine().find("MainRoller");
    rb = gameObject().getComponent<dr::Rigidbody>();
}

void RollingBomb::onPhysicsStep() {
    if (!mainRoller || !rb) return;
    if (transform().position().x - mainRoller->transform.position().x > kWakeDistance) return;
    rb->addTorque(dr::Vec3{0, 0, forceAmount * engine().time.deltaTime()});
}
