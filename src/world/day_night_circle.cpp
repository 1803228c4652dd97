/*
 * Sets the rotation once, drawing only the first Euler angle.
 */
#include "world/day_night_circle.hpp"

void dayNightCircle::onStart() {
    xAngle = 10.0f * float(engine().random.range(0, 36));
    transform().setEulerAngles(dr::Vec3{xAngle, -73, 40});
}
