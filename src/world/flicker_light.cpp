/*
 * Interpolates the intensity on each physics step; on reaching the target, that level becomes the
 * next ramp's start and a new target is drawn.
 */
#include "world/flicker_light.hpp"

#include "platform/engine.hpp"

#include <cmath>

void FlickerLight::onStart() {
    _lt = gameObject().getComponent<dr::Light>();
    if (!_lt) return;
    _lastIntensity = _lt->intensity;
    onPhysicsStep();
}

void FlickerLight::onPhysicsStep() {
    if (!_lt) return;
    _timePassed += engine().time.fixedDeltaTime();
    // An AccelerateTime of zero or less gives f = 1, so a single step reaches the target.
    const float f = dr::clamp01(AccelerateTime > 0 ? _timePassed / AccelerateTime : 1.0f);
    _lt->intensity = _lastIntensity + (_targetIntensity - _lastIntensity) * f;
    if (std::fabs(double(_lt->intensity) - double(_targetIntensity)) < Tolerance) {
        _lastIntensity = _lt->intensity;
        _targetIntensity = engine().random.range(MinLightIntensity, MaxLightIntensity);
        _timePassed = 0;
    }
}
