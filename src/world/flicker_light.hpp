#pragma once
// FlickerLight: moves its light's intensity in straight ramps of AccelerateTime seconds
// from one random level between MinLightIntensity and MaxLightIntensity to the next.
#include "platform/render.hpp"

class FlickerLight : public dr::Component {
public:
    float MinLightIntensity = 0.5f;
    float MaxLightIntensity = 2.3f;
    float AccelerateTime = 0.15f;  // seconds of one ramp
    float _targetIntensity = 1;
    float _lastIntensity = 1;
    float _timePassed = 0;
    dr::Ref<dr::Light> _lt;
    static constexpr double Tolerance = 0.0001;

    void onStart() override;
    void onPhysicsStep() override;
};
