#include "world/skull_chair_screen_booster_holder.hpp"

void SkullChairScreenBoosterHolder::onStart() { follow(); }
void SkullChairScreenBoosterHolder::onFrame() { follow(); }

void SkullChairScreenBoosterHolder::follow() {
    if (mainRoller) transform().setPosition(mainRoller->transform.position());
}
