#pragma once
// The zombies as articulated figures: one mesh per body part, hung on joints, and the pose
// of every part for each animation state at a given time (pure maths, so the renderer can
// animate them and tests can check them).
//
// A figure stands with its feet on y = 0 and faces +z, its left side towards +x.
#include "platform/render.hpp"

#include <memory>
#include <string>
#include <vector>

namespace dr::art {

// Part order of every figure; a part's parent always comes before it.
enum FigureJoint : int {
    kHips,
    kTorso,
    kHead,
    kUpperArmL,
    kLowerArmL,
    kUpperArmR,
    kLowerArmR,
    kUpperLegL,
    kLowerLegL,
    kUpperLegR,
    kLowerLegR,
    kFigurePartCount
};

inline constexpr int kZombieKinds = 7;  // "zombie0" .. "zombie6"; kinds 4 to 6 are the big armoured ones

struct FigurePart {
    std::string name;            // "hips", "torso", "head", "upperArmL", ...
    std::shared_ptr<Mesh> mesh;  // modelled around the part's own joint (its origin)
    int parent = -1;             // index of the parent part; -1 for the hips
    Vec3 pivot{0};               // joint position in the parent's frame (in the figure's frame for the hips)
};

// The parts of zombie `kind` (out-of-range kinds get kind 0), built once and cached.
const std::vector<FigurePart>& figure(int kind);

// Figure-space transform of every part (kFigurePartCount matrices, parents applied) for an
// animation state: "noAnimation" (standing still, the rest pose), "isIdle", "isWalking",
// "isAttacking" or "promoWalk"; `t` is seconds into the state. Unknown states give the rest
// pose. A part's vertices go to figure space by partTransforms[part] * position.
void poseFigure(int kind, const std::string& state, float t, std::vector<Mat4>& partTransforms);

}  // namespace dr::art
