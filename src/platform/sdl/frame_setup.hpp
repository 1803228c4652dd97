#pragma once
// What every 3D pass of a frame shares: the camera, the light and the air.
#include "platform/math.hpp"

#include <vector>

namespace dr::sdl {

namespace gl {
class Program;
}

constexpr int kMaxPointLights = 8;

struct PointLightData {
    Vec3 position{0};
    float range = 20;
    Vec3 color{1};  // colour times intensity
};

// Six planes (a, b, c, d) with inside a*x + b*y + c*z + d >= 0.
struct Frustum {
    Vec4 planes[6];
    static Frustum fromMatrix(const Mat4& viewProj);
    bool intersects(Vec3 boxMin, Vec3 boxMax) const;
    bool intersectsSphere(Vec3 center, float radius) const;
};

struct FrameSetup {
    int width = 1, height = 1;
    Mat4 view{1}, projection{1}, viewProjection{1};
    Vec3 cameraPosition{0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
    float pixelsPerUnitAtOne = 600;  // screen pixels one unit covers at a distance of one unit

    Vec3 sunDirection{0, 1, 0};  // towards the sun (or the moon at night), unit length
    Vec3 sunColor{1};
    Vec3 ambient{0.35f};
    Vec3 fogColor{0.75f, 0.85f, 0.95f};
    float fogStart = 250, fogEnd = 1100;

    Vec3 skyTop{0.35f, 0.55f, 0.85f}, skyHorizon{0.75f, 0.85f, 0.95f};
    float night = 0;            // 0 full day .. 1 full night
    Vec3 skyBodyDirection{0, 1, 0};  // the sun's disc by day, the moon's by night

    std::vector<PointLightData> pointLights;  // at most kMaxPointLights

    Frustum frustum() const { return Frustum::fromMatrix(viewProjection); }
};

// The view matrix of a camera at `position` turned by `rotation`, mapping the game's
// left-handed world (the camera looks along its +z, +x to the right) to GL eye space, as
// Camera::viewMatrix does for a transform. Front faces therefore arrive clockwise.
Mat4 viewFromPose(Vec3 position, Quat rotation);

// Sets the lighting and fog uniforms the mesh and terrain shaders share
// (uViewProj, uCamPos, uSunDir, uSunColor, uAmbient, uFogColor, uFogRange, uPointCount,
// uPointPos, uPointColor).
void applyLighting(gl::Program& p, const FrameSetup& f);

// GLSL shared by the lit shaders: per-vertex light and fog.
extern const char* const kLightingGlsl;

}  // namespace dr::sdl
