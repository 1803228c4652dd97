/*
 * Supplies the camera and light mathematics used in drawing a frame. Frustum takes its planes from
 * a view-projection matrix and tests boxes and spheres against them, viewFromPose() builds the
 * view matrix, and applyLighting() fills the uniforms that the GLSL text at the end declares. That
 * text and applyLighting() have to change together.
 */
#include "platform/sdl/frame_setup.hpp"

#include "platform/sdl/gl_util.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <cmath>

namespace dr::sdl {

Frustum Frustum::fromMatrix(const Mat4& m) {
    // Rows of the matrix (glm stores columns).
    auto row = [&](int r) { return Vec4{m[0][r], m[1][r], m[2][r], m[3][r]}; };
    // A point is inside when -w <= x, y, z <= w in clip space. Each inequality becomes one plane:
    // x >= -w, for instance, is r3 + r0.
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    f.planes[0] = r3 + r0;
    f.planes[1] = r3 - r0;
    f.planes[2] = r3 + r1;
    f.planes[3] = r3 - r1;
    f.planes[4] = r3 + r2;
    f.planes[5] = r3 - r2;
    for (Vec4& p : f.planes) {
        float l = glm::length(Vec3(p));
        // Unit normals turn the plane value into a distance in world units, which
        // intersectsSphere() needs to compare with a radius.
        if (l > 0) p /= l;
    }
    return f;
}

// Can keep a box that lies just outside a corner of the frustum, but never rejects a visible one.
// For the plane x + 5 >= 0 and a box from x = -9 to -6, the furthest corner gives -1, so the box
// is out.
bool Frustum::intersects(Vec3 boxMin, Vec3 boxMax) const {
    for (const Vec4& p : planes) {
        // The box corner furthest along the plane's normal.
        Vec3 v{p.x >= 0 ? boxMax.x : boxMin.x, p.y >= 0 ? boxMax.y : boxMin.y, p.z >= 0 ? boxMax.z : boxMin.z};
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
    }
    return true;
}

bool Frustum::intersectsSphere(Vec3 c, float r) const {
    for (const Vec4& p : planes)
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -r) return false;
    return true;
}

// The rotation must be of unit length. The forward row is negated because GL looks along -z: from
// (0,0,-10) without rotation, the world origin lands at z = -10, ten units ahead.
Mat4 viewFromPose(Vec3 e, Quat q) {
    Vec3 r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0}, f = q * Vec3{0, 0, 1};
    Mat4 v(1.0f);
    v[0][0] = r.x, v[1][0] = r.y, v[2][0] = r.z;
    v[0][1] = u.x, v[1][1] = u.y, v[2][1] = u.z;
    v[0][2] = -f.x, v[1][2] = -f.y, v[2][2] = -f.z;
    v[3][0] = -glm::dot(r, e);
    v[3][1] = -glm::dot(u, e);
    v[3][2] = glm::dot(f, e);
    return v;
}

// The program must already be in use, since glUniform calls act on the current one. Uniforms a
// shader lacks have location -1, which GL ignores.
void applyLighting(gl::Program& p, const FrameSetup& f) {
    glUniformMatrix4fv(p.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(f.viewProjection));
    glUniform3fv(p.uniform("uCamPos"), 1, glm::value_ptr(f.cameraPosition));
    glUniform3fv(p.uniform("uSunDir"), 1, glm::value_ptr(f.sunDirection));
    glUniform3fv(p.uniform("uSunColor"), 1, glm::value_ptr(f.sunColor));
    glUniform3fv(p.uniform("uAmbient"), 1, glm::value_ptr(f.ambient));
    glUniform3fv(p.uniform("uFogColor"), 1, glm::value_ptr(f.fogColor));
    float span = std::max(1.0f, f.fogEnd - f.fogStart);
    // The shader multiplies by the inverse span instead of dividing; a span of at least 1 keeps
    // that finite.
    glUniform2f(p.uniform("uFogRange"), f.fogStart, 1.0f / span);
    // Lights past the limit are dropped, which keeps the fixed arrays below within bounds.
    int n = int(std::min<std::size_t>(f.pointLights.size(), kMaxPointLights));
    glUniform1i(p.uniform("uPointCount"), n);
    Vec4 pos[kMaxPointLights];
    Vec4 col[kMaxPointLights];
    for (int i = 0; i < n; ++i) {
        // The range travels in w, where vertexLight() reads it.
        pos[i] = Vec4(f.pointLights[std::size_t(i)].position, f.pointLights[std::size_t(i)].range);
        col[i] = Vec4(f.pointLights[std::size_t(i)].color, 0);
    }
    if (n > 0) {
        glUniform4fv(p.uniform("uPointPos[0]"), n, glm::value_ptr(pos[0]));
        glUniform4fv(p.uniform("uPointColor[0]"), n, glm::value_ptr(col[0]));
    }
}

// The array sizes and loop limit of 8 must equal kMaxPointLights. A point light falls off with the
// square of k, so at half its range a quarter is left.
const char* const kLightingGlsl = R"(
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec4 uPointColor[8];

// Ambient from the sky above, half of it from the ground below; the sun with a soft
// wrap so faces turned away are not black; point lights with a smooth end at their range.
vec3 vertexLight(vec3 p, vec3 n) {
    float hemi = 0.75 + 0.25 * n.y;
    vec3 light = uAmbient * hemi;
    float d = dot(n, uSunDir);
    light += uSunColor * max(d * 0.85 + 0.15, 0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 toL = uPointPos[i].xyz - p;
        float dist = length(toL);
        float k = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        float facing = dist > 0.001 ? max(dot(n, toL / dist) * 0.7 + 0.3, 0.0) : 1.0;
        light += uPointColor[i].rgb * (k * k * facing);
    }
    return light;
}

float fogAmount(vec3 p) {
    float dist = length(p - uCamPos);
    return clamp((dist - uFogRange.x) * uFogRange.y, 0.0, 1.0);
}
)";

}  // namespace dr::sdl
