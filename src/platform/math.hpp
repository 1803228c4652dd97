#pragma once
// Vector types and the small numeric helpers every subsystem shares.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace dr {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA colour on the UI's 0..1 scale; values above 1 saturate when drawn.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

inline const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// Rotation from Euler angles in degrees, applied about z, then x, then y (world axes),
// the convention of the scene editor: yaw (y) is outermost.
Quat eulerDegrees(Vec3 degrees);
inline Quat eulerDegrees(float x, float y, float z) { return eulerDegrees(Vec3{x, y, z}); }
// Inverse of eulerDegrees; each angle in [0, 360).
Vec3 toEulerDegrees(Quat q);
// Rotation whose forward (+z) axis points along `forward`, with `up` as the up hint.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3{0, 1, 0});

// Moves `current` towards `target` by at most `maxDelta`; lands exactly on target when closer.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta);
float moveTowards(float current, float target, float maxDelta);
float clamp01(float v);
// 0 below edge0, 1 beyond edge1, a smooth S between (edges may be given either way round).
inline float smoothstep(float edge0, float edge1, float x) {
    const float v = (x - edge0) / (edge1 - edge0);
    const float t = v < 0 ? 0 : (v > 1 ? 1 : v);
    return t * t * (3 - 2 * t);
}

// Rounds to the nearest whole number, exact halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v);
int roundToInt(double v);

// Numbers on screen: the general format (shortest text that reads back as the same
// single-precision value; whole numbers print without decimals).
std::string formatGeneral(float v);
std::string formatGeneral(double v);

}  // namespace dr
