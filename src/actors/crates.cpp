#include "actors/crates.hpp"

void Crates::onFrame() {
    if (transform().position().y <= kFallLimit) engine().destroy(gameObject());
}

void Crates::onCollisionEnter(const dr::Collision& collision) {
    // A crate breaks once, even when two steps of one frame both report the roller.
    if (!collision.gameObject || collision.tag() != "Player" || gameObject().isMarkedForDestroy()) return;
    dr::Engine& e = engine();
    const dr::Vec3 p = transform().position();
    if (coinTemplate) e.instantiate(coinTemplate, p + dr::Vec3{2, 2, 0});
    e.destroy(gameObject());
    if (crackedCrateTemplate) {
        dr::GameObject& cracked = e.instantiate(crackedCrateTemplate, p, dr::kIdentity);
        e.destroy(cracked, kCrackedLife);
    }
}
