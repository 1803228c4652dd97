/*
 * Moves a bullet towards its target's current centre each frame, and retires it in two stages: out
 * of view at once, destroyed later.
 */
#include "vehicle/bullet.hpp"

#include "platform/physics.hpp"

dr::Vec3 targetCentre(const dr::GameObject& target) {
    float c = 0;
    if (auto* box = target.getComponent<dr::BoxCollider>()) c = box->center.get().y;
    return target.transform.position() + dr::Vec3{0, c, 0};
}

namespace {

constexpr float kOutOfSight = 100;    // a removed bullet is moved this far back, down and aside
constexpr double kRemovalDelay = 1.5;  // game seconds

}  // namespace

void Bullet::onFrame() {
    if (bulletTarget) {
        // At 60 frames a second a step is 320 / 60, about 5.3 units.
        transform().setPosition(
            dr::moveTowards(transform().position(), targetCentre(*bulletTarget), bulletSpeed * engine().time.deltaTime()));
    } else {
        DestoryBullet();
    }
}

void Bullet::DestoryBullet() {
    if (auto* capsule = gameObject().getComponent<dr::CapsuleCollider>()) capsule->enabled = false;
    // The object lives on for the delay, and with a target still set onFrame would otherwise fly
    // it back.
    bulletSpeed = 0;
    const dr::Vec3 p = transform().position();
    transform().setPosition(dr::Vec3{p.x - kOutOfSight, p.y - kOutOfSight, kOutOfSight});
    engine().destroy(gameObject(), kRemovalDelay);
}
