/*
 * Copies the roller's x each frame; without a roller the object stays put.
 */
#include "world/side_stopper.hpp"

void SideStopper::onStart() { mainRoller = engine().find("MainRoller"); }

void SideStopper::onFrame() {
    if (!mainRoller) return;
    const dr::Vec3 own = transform().position();
    transform().setPosition(dr::Vec3{mainRoller->transform.position().x, own.y, own.z});
}
