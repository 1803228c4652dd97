#include "world/under_roller_effect.hpp"

#include "platform/interpolation.hpp"

// Placed from the drum every frame: drawn with the drum between physics steps.
void UnderRollerEffect::onStart() {
    if (mainRoller) engine().interpolation().drawWith(gameObject(), *mainRoller);
}

void UnderRollerEffect::onFrame() {
    if (!mainRoller) return;
    const dr::Vec3 p = mainRoller->transform.position();
    transform().setPosition(dr::Vec3{p.x - 0.72f, p.y - 2.5f, p.z});
}
