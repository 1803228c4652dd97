#include "world/under_roller_effect.hpp"

void UnderRollerEffect::onFrame() {
    if (!mainRoller) return;
    const dr::Vec3 p = mainRoller->transform.position();
    transform().setPosition(dr::Vec3{p.x - 0.72f, p.y - 2.5f, p.z});
}
