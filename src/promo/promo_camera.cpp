/*
 * Turns key presses into a shot number and a starting speed, then flies the camera towards that
 * shot's point each frame. Keys are read before the roller is checked, so a press still counts
 * while no roller is set. Shot number and speed both carry over from frame to frame.
 */
#include "promo/promo_camera.hpp"

#include "promo/camera_shot.hpp"

namespace {

void showOverlay(const dr::Ref<dr::GameObject>& o) {
    if (o) o->setActive(true);
}

}  // namespace

void PromoCamera::takeKeys() {
    std::optional<dr::Key> key = promo::shotKeyDown(engine().input);
    if (!key) return;
    // Overlays are only switched on here; choosing another shot leaves earlier ones showing.
    switch (*key) {
        case dr::Key::F: CameraLocationID = 1; smoothSpeed = 12; showOverlay(canvas3); break;
        case dr::Key::G: CameraLocationID = 2; smoothSpeed = 15; break;
        case dr::Key::H: CameraLocationID = 3; smoothSpeed = 25; showOverlay(canvas); break;
        case dr::Key::J: CameraLocationID = 4; smoothSpeed = 25; break;
        case dr::Key::K: CameraLocationID = 5; smoothSpeed = 25; showOverlay(canvas1); break;
        case dr::Key::L: CameraLocationID = 6; smoothSpeed = 15; showOverlay(canvas2); break;
        default: break;
    }
}

void PromoCamera::onFrame() {
    takeKeys();
    if (!mainRoller) return;
    const dr::Vec3 r = mainRoller->transform.position();
    const dr::Vec3 aim{r.x + 1, r.y, 0};
    promo::Shot shot;
    switch (CameraLocationID) {
        // No cap also means no ramp: after F the camera keeps moving at 12.
        case 1: shot = {r + dr::Vec3{desiredOffestX, desiredOffestY, desiredOffestZ}, std::nullopt, aim}; break;
        // From G's 15 the speed gains 8 a second, passing 30 after about 1.9 s.
        case 2: shot = {{r.x - 15, r.y + 2, -10}, 30.0f, aim}; break;
        case 3: shot = {{r.x - 4, r.y + 2, -20}, 30.0f, aim}; break;
        case 4: shot = {{r.x + 30, r.y + 4, -22}, 30.0f, aim}; break;
        case 5: shot = {{r.x + 40, r.y + 10, 14}, 30.0f, aim}; break;
        case 6: shot = {{r.x + 60, r.y + 3, r.z + 2}, 25.0f, aim}; break;
        default: return;  // the camera stays where it is
    }
    promo::takeShot(transform(), smoothSpeed, shot, engine().time.deltaTime());
}
