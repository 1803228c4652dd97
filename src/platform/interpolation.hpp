#pragma once
// Smooth drawing between physics steps.
//
// The game moves things at two rates: in physics steps (0.02 s: bodies, the run camera,
// zombies) and in frames. Drawn where they are, things moved in steps would stutter at
// 60 frames a second and more. So while tracking is on (a backend that draws turns it on),
// the engine notes the pose of every object without a parent before and after each
// physics step, and drawing blends the two by the share of a step the accumulator holds.
// Game logic always sees the true poses; only drawing asks for the blended ones.
//
// - A move made outside a physics step (frame code, a lane-change sequence) shows at once,
//   on top of the blend of the last step.
// - A jump (a teleport, a camera cut) calls `cut`: nothing is blended across it.
// - An object placed every frame from another one's pose (the booster behind the drum)
//   says so with `drawWith`: it is drawn shifted as that one is drawn.
// - Children are drawn with their parents.
#include "platform/math.hpp"
#include "platform/object.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dr {

class Interpolation {
public:
    void setTracking(bool on);
    bool tracking() const { return on; }

    // The object's last move was a jump: draw it where it is until it next moves in a step.
    void cut(const GameObject& o);
    // `follower` is placed every frame from `leader`'s true pose: draw it shifted by as much
    // as `leader`'s drawing is.
    void drawWith(const GameObject& follower, const GameObject& leader);

    // Where to draw `t` when the accumulator holds `alpha` (0 to 1) of a step: the world
    // matrix with scale, and the world position alone.
    Mat4 drawnMatrix(const Transform& t, float alpha) const;
    Vec3 drawnPosition(const Transform& t, float alpha) const { return Vec3(drawnMatrix(t, alpha)[3]); }

    // Called by the engine around each physics step.
    void beforeStep(const std::vector<std::unique_ptr<GameObject>>& objects);
    void afterStep();

private:
    struct Snapshot {
        GameObject* object;
        Vec3 position;
        Quat rotation;
    };
    // An object's pose before and after the step numbered `step`.
    struct Blend {
        Vec3 fromPosition, toPosition;
        Quat fromRotation, toRotation;
        std::uint64_t step = 0;
    };
    struct Follow {
        Ref<GameObject> follower, leader;
    };
    const Blend* blendOf(const GameObject& o) const;
    // Drawn position minus true position of a root object (zero when nothing is blended).
    Vec3 shiftOf(const GameObject& o, float alpha, int depth) const;
    void forgetGone();

    bool on = false;
    bool stepping = false;
    std::uint64_t stepNumber = 0;
    std::vector<Snapshot> before;
    std::unordered_map<std::uint64_t, Blend> blends;      // by object serial
    std::unordered_map<std::uint64_t, Follow> followers;  // by the follower's serial
    std::unordered_set<std::uint64_t> cutsThisStep;
};

}  // namespace dr
