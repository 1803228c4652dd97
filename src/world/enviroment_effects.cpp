#include "world/enviroment_effects.hpp"

void EnviromentEffects::onFrame() {
    if (!mainRoller) return;
    const dr::Vec3 p = mainRoller->transform.position();
    transform().setPosition(dr::Vec3{p.x + 30, p.y + 8, 0});
}
