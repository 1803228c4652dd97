/*
 * Flies the camera between keyed shots placed around the roller, or around `enemies` in shot 1. A
 * key press stores the shot number and, except for F, a new speed; the frame step then builds the
 * shot afresh from current positions, so the target moves with its subject.
 */
#include "promo/promo_camera1.hpp"

#include "promo/camera_shot.hpp"

namespace {

void showOverlay(const dr::Ref<dr::GameObject>& o) {
    if (o) o->setActive(true);
}

}  // namespace

void PromoCamera1::takeKeys() {
    std::optional<dr::Key> key = promo::shotKeyDown(engine().input);
    if (!key) return;
    switch (*key) {
        case dr::Key::F: CameraLocationID = 7; showOverlay(canvas3); break;  // speed unchanged
        case dr::Key::G: CameraLocationID = 2; smoothSpeed = 15; showOverlay(canvas); break;
        case dr::Key::H: CameraLocationID = 3; smoothSpeed = 25; break;
        case dr::Key::J: CameraLocationID = 4; smoothSpeed = 25; break;
        case dr::Key::K: CameraLocationID = 5; smoothSpeed = 25; showOverlay(canvas1); break;
        case dr::Key::L: CameraLocationID = 6; smoothSpeed = 15; showOverlay(canvas2); break;
        default: break;
    }
}

void PromoCamera1::onFrame() {
    takeKeys();
    if (!mainRoller) return;
    const dr::Vec3 r = mainRoller->transform.position();
    // Without an `enemies` object its shots fall back to the roller's position, but a missing
    // roller stops the camera altogether.
    const dr::Vec3 e = enemies ? enemies->transform.position() : r;
    const dr::Vec3 aim{r.x + 1, r.y, 0};
    const dr::Vec3 offset{desiredOffestX, desiredOffestY, desiredOffestZ};
    promo::Shot shot;
    switch (CameraLocationID) {
        // The starting shot, which no key leads back to. With no aim, the camera keeps its
        // rotation.
        case 1: shot = {e + offset, std::nullopt, std::nullopt}; break;
        // Stands relative to the roller but looks at the enemies.
        case 2: shot = {{r.x - 15, r.y + 3, -2}, 30.0f, dr::Vec3{e.x + 1, e.y, 0}}; break;
        case 3: shot = {{r.x - 4, r.y + 2, -20}, 30.0f, aim}; break;
        case 4: shot = {{r.x + 30, r.y + 4, -22}, 30.0f, aim}; break;
        case 5: shot = {{r.x + 40, r.y + 10, 14}, 30.0f, aim}; break;
        case 6: shot = {{r.x + 60, r.y + 3, r.z + 2}, 25.0f, aim}; break;
        // Uncapped, so it travels at whatever speed the last shot left: 10 if F is the first key
        // pressed.
        case 7: shot = {{r.x - 100, r.y + 70, r.z}, std::nullopt, aim}; break;
        default: return;
    }
    promo::takeShot(transform(), smoothSpeed, shot, engine().time.deltaTime());
}
