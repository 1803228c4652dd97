#include "world/ground_destroyer.hpp"

#include "platform/engine.hpp"

void GroundDestroyer::onTriggerEnter(dr::Collider& other) {
    // Zombies, crates and coins pass through the volume untouched.
    if (other.tag() != "Ground") return;
    engine().destroy(other.gameObject(), 0.3);
}
