/*
 * Spawns the explosion at the drum, then deactivates this object.
 */
#include "vehicle/player.hpp"

void Player::PlayerDestroy() {
    if (explotion && mainRoller) engine().instantiate(explotion, mainRoller->transform.position(), dr::kIdentity);
    gameObject().setActive(false);
}
