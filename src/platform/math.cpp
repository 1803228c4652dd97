/*
 * Rotation, stepping, rounding and number-text helpers, free of shared state. Euler angles go
 * through quaternions in one fixed axis order, which the conversion back relies on when it picks
 * matrix elements.
 */
#include "platform/math.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <charconv>
#include <cmath>

namespace dr {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative such as -1e-6 plus 360 rounds to exactly 360 in single precision; this
    // brings it back to 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

Quat eulerDegrees(Vec3 d) {
    Quat qx = glm::angleAxis(d.x * kDeg, Vec3{1, 0, 0});
    Quat qy = glm::angleAxis(d.y * kDeg, Vec3{0, 1, 0});
    Quat qz = glm::angleAxis(d.z * kDeg, Vec3{0, 0, 1});
    return qy * qx * qz;
}

Vec3 toEulerDegrees(Quat q) {
    // Inverse of R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; element (row 1, col 2) = -sin(x)
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin would give NaN.
    sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
    float x = std::asin(sx);
    float y, z;
    // Within about 0.8 degrees of x = ±90, y and z turn about nearly the same axis and can't be
    // told apart, so the other branch gives the whole turn to y and sets z to 0.
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap360(x / kDeg), wrap360(y / kDeg), wrap360(z / kDeg)};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return kIdentity;
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // With `up` parallel to `forward` the cross product vanishes, so z stands in as the hint, and
    // x is taken directly when `forward` lies along z too.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3{0, 0, 1}, f);
    if (glm::length(r) < 1e-6f) r = Vec3{1, 0, 0};
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    // The zero test keeps the division below defined even when maxDelta is negative.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

double roundHalfEven(double v) { return std::nearbyint(v); }  // default rounding mode: to nearest, ties to even

int roundToInt(double v) { return int(roundHalfEven(v)); }

std::string formatGeneral(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Catches negative zero too, which would otherwise print as "-0".
    if (v == 0) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating null, so the length comes from res.ptr.
    std::string s(buf, res.ptr);
    // Shortest text; large or tiny values come out in exponent form like "1e+20".
    auto e = s.find('e');
    // Rewrites the exponent with a capital E, a sign and at least two digits: "1e+20" splits into
    // "1" and "+20" and becomes "1E+20".
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string ex = s.substr(e + 1);
        char sign = '+';
        if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) {
            sign = ex[0];
            ex = ex.substr(1);
        }
        while (ex.size() < 2) ex = "0" + ex;
        s = mant + "E" + sign + ex;
    }
    return s;
}

// Narrows first, so digits beyond single precision are lost: 16777217.0 prints as "16777216".
std::string formatGeneral(double v) { return formatGeneral(float(v)); }

}  // namespace dr
