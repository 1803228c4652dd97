#pragma once
// The step every promotional camera takes each frame once its shot is known: ramp the
// speed towards the shot's cap, move straight towards the target, then aim.
#include "platform/engine.hpp"
#include "platform/math.hpp"

#include <optional>

namespace promo {

struct Shot {
    dr::Vec3 target{0};
    std::optional<float> speedCap;  // none: the speed stays as the key set it
    std::optional<dr::Vec3> aim;    // none: the rotation is left alone
};

// Key presses a shot camera reacts to, in the order they are tested.
inline constexpr dr::Key kShotKeys[] = {dr::Key::F, dr::Key::G, dr::Key::H, dr::Key::J, dr::Key::K, dr::Key::L};

// The first shot key that went down this frame, if any.
inline std::optional<dr::Key> shotKeyDown(const dr::Input& input) {
    for (dr::Key k : kShotKeys)
        if (input.getKeyDown(k)) return k;
    return std::nullopt;
}

inline void takeShot(dr::Transform& camera, float& smoothSpeed, const Shot& shot, float dt) {
    // The speed may pass the cap by one step.
    if (shot.speedCap && smoothSpeed <= *shot.speedCap) smoothSpeed += 8 * dt;
    camera.setPosition(dr::moveTowards(camera.position(), shot.target, smoothSpeed * dt));
    if (shot.aim) {
        camera.setEulerAngles(dr::Vec3{15, 64, 0});
        // The look-at decides whenever the camera is not at the aim point.
        camera.lookAt(*shot.aim);
    }
}

}  // namespace promo
