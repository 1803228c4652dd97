#include "world/skull_chair_screen_booster_holder.hpp"

#include "platform/interpolation.hpp"

void SkullChairScreenBoosterHolder::onStart() {
    follow();
    // Placed from the drum every frame: drawn with the drum between physics steps.
    if (mainRoller) engine().interpolation().drawWith(gameObject(), *mainRoller);
}
void SkullChairScreenBoosterHolder::onFrame() { follow(); }

void SkullChairScreenBoosterHolder::follow() {
    if (mainRoller) transform().setPosition(mainRoller->transform.position());
}
