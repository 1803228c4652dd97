/*
 * Draws all ground shadows with a single instanced call. draw() packs each visible shadow into a
 * record of 12 floats, and the shaders stretch one shared quad over it and fade it towards the
 * rim. init() must succeed first, with a GL context current.
 */
#include "platform/sdl/blob_shadows.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace dr::sdl {

namespace {

// Locations 1 to 3 must match the order of the 12 floats that draw() writes; location 0 is the
// quad's corner.
const char* const kShadowVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCenter;  // xyz, radius
layout(location = 2) in vec4 iU;       // tangent, strength
layout(location = 3) in vec4 iV;       // bitangent
uniform mat4 uViewProj;
out vec2 vCorner;
out float vStrength;
void main() {
    vec3 wp = iCenter.xyz + (iU.xyz * aCorner.x + iV.xyz * aCorner.y) * iCenter.w;
    vCorner = aCorner;
    vStrength = iU.w;
    gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

// Darkest up to a quarter of the radius and fully clear at the rim, so the quad's corners, at a
// length of about 1.41, never show.
const char* const kShadowFragment = R"(
in vec2 vCorner;
in float vStrength;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float a = (1.0 - smoothstep(0.25, 1.0, r)) * vStrength * 0.6;
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

}  // namespace

BlobShadowRenderer::BlobShadowRenderer() = default;

BlobShadowRenderer::~BlobShadowRenderer() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (quad) glDeleteBuffers(1, &quad);
}

bool BlobShadowRenderer::init(std::string* error) {
    program = std::make_unique<gl::Program>();
    std::string vs = gl::shaderSource(kShadowVertex), fs = gl::shaderSource(kShadowFragment);
    if (!program->build(vs.c_str(), fs.c_str(), error)) return false;
    gl::makeUnitQuad(vao, quad);
    glBindVertexArray(0);
    return true;
}

// Returns the number of draw calls made, 0 or 1.
int BlobShadowRenderer::draw(const std::vector<BlobShadow>& shadows, const FrameSetup& f) {
    if (!program || shadows.empty()) return 0;
    data.clear();
    const float fogSpan = std::max(1.0f, f.fogEnd - f.fogStart);
    for (const BlobShadow& s : shadows) {
        Vec3 n = glm::normalize(s.normal);
        Vec3 u = glm::normalize(glm::cross(n, Vec3{0, 0, 1}));
        // A normal along z makes the cross product zero and its normalization not finite; any
        // tangent across z will do then. An upright normal gives u = (1,0,0) and v = (0,0,1).
        if (!std::isfinite(u.x)) u = Vec3{1, 0, 0};
        Vec3 v = glm::cross(u, n);
        // With fog from 250 to 1100, a shadow 675 away has fog 0.5 and keeps half its strength.
        float fog = std::clamp((glm::length(s.center - f.cameraPosition) - f.fogStart) / fogSpan, 0.0f, 1.0f);
        float strength = s.strength * (1 - fog);
        if (strength <= 0.01f) continue;
        // Raised slightly off the ground, which together with the polygon offset below keeps the
        // disc from flickering against it.
        Vec3 c = s.center + n * 0.06f;
        data.insert(data.end(), {c.x, c.y, c.z, s.radius, u.x, u.y, u.z, strength, v.x, v.y, v.z, 0});
    }
    if (data.empty()) return 0;
    program->use();
    glUniformMatrix4fv(program->uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(f.viewProjection));
    glBindVertexArray(vao);
    // upload() leaves its buffer bound, and the attribute pointers below attach to that buffer.
    instances.upload(data.data(), data.size() * sizeof(float));
    const GLsizei stride = 12 * sizeof(float);
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(1 + i);
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(std::size_t(i) * 16));
        glVertexAttribDivisor(1 + i, 1);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without depth writes, overlapping discs blend instead of hiding one another.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(data.size() / 12));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return 1;
}

}  // namespace dr::sdl
