/*
 * Follows the roller at the set offset, aiming one unit left of and below it at z 0; without a
 * roller it holds still.
 */
#include "promo/images_capture_camera.hpp"

#include "promo/camera_shot.hpp"

void ImagesCaptureCamera::onFrame() {
    if (!mainRoller) return;
    const dr::Vec3 r = mainRoller->transform.position();
    promo::Shot shot{r + dr::Vec3{desiredOffestX, desiredOffestY, desiredOffestZ}, 25.0f,
                     dr::Vec3{r.x - 1, r.y - 1, 0}};
    promo::takeShot(transform(), smoothSpeed, shot, engine().time.deltaTime());
}
