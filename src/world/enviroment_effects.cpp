#include "world/enviroment_effects.hpp"

#include "platform/interpolation.hpp"

// Placed from the roller every frame: drawn with the roller between physics steps.
void EnviromentEffects::onStart() {
    if (mainRoller) engine().interpolation().drawWith(gameObject(), *mainRoller);
}

void EnviromentEffects::onFrame() {
    if (!mainRoller) return;
    const dr::Vec3 p = mainRoller->transform.position();
    transform().setPosition(dr::Vec3{p.x + 30, p.y + 8, 0});
}
