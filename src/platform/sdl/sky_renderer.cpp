/*
 * Draws the sky as directions around the camera: a coloured dome, then the sun or moon, then the
 * stars. init builds the three programs and uploads fixed geometry once; draw takes the colours,
 * the body's direction and the night share from the frame's setup. The vertex shaders put
 * everything at the far plane, so draw has to loosen the depth test, and sky shows only where
 * nothing nearer has written depth. Disc and stars are added onto the dome's colour, so the dome
 * goes first.
 */
#include "platform/sdl/sky_renderer.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <vector>

namespace dr::sdl {

namespace {

constexpr float kPi = 3.14159265f;

// Colours are worked out per vertex and interpolated. The 0.55 power leaves the horizon colour
// quickly: at up = 0.1 the mix is already about 0.28 towards uTop. Below the horizon the blend
// would be complete at up = -0.2, but the lowest ring, at -6 degrees, reaches only about 0.52.
// Writing w as z makes the depth exactly 1 after the divide.
const char* const kDomeVertex = R"(
layout(location = 0) in vec3 aDir;
uniform mat4 uViewRotProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform vec3 uBodyDir;
uniform vec3 uGlow;  // the sun's glow colour, black at night
out vec3 vColor;
void main() {
    float up = aDir.y;
    vec3 c = up >= 0.0 ? mix(uHorizon, uTop, pow(up, 0.55))
                       : mix(uHorizon, uFogColor * 0.92, clamp(-up * 5.0, 0.0, 1.0));
    float k = max(dot(aDir, uBodyDir), 0.0);
    c += uGlow * (pow(k, 14.0) * 0.22 + pow(k, 3.0) * 0.06);
    vColor = c;
    gl_Position = (uViewRotProj * vec4(aDir, 1.0)).xyww;
}
)";

const char* const kColorFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// A camera-facing quad around the sun or moon direction; the disc is cut in the shader.
const char* const kDiscVertex = R"(
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewRotProj;
uniform vec3 uCenter;
uniform vec3 uRight;
uniform vec3 uUp;
uniform float uSize;
out vec2 vCorner;
void main() {
    vCorner = aCorner;
    vec3 d = uCenter + (uRight * aCorner.x + uUp * aCorner.y) * uSize;
    gl_Position = (uViewRotProj * vec4(d, 1.0)).xyww;
}
)";

// The disc is solid up to r2 = 1/6 and gone at r2 = 1/3; the halo runs on to r2 = 1. Past that the
// output is black, which adds nothing under the additive blend, so the quad's corners don't show.
const char* const kDiscFragment = R"(
in vec2 vCorner;
uniform vec3 uColor;
out vec4 fragColor;
void main() {
    float r2 = dot(vCorner, vCorner);
    float disc = clamp((1.0 - r2) * 6.0 - 4.0, 0.0, 1.0);
    float halo = max(1.0 - r2, 0.0) * 0.35;
    fragColor = vec4(uColor * (disc + halo * halo), 1.0);
}
)";

// Stars fade in between heights 0.02 and 0.25, so none pops out at the horizon.
const char* const kStarVertex = R"(
layout(location = 0) in vec4 aDirBright;
uniform mat4 uViewRotProj;
uniform float uNight;
out vec3 vColor;
void main() {
    vColor = vec3(aDirBright.w * uNight * smoothstep(0.02, 0.25, aDirBright.y));
    gl_Position = (uViewRotProj * vec4(aDirBright.xyz, 1.0)).xyww;
    gl_PointSize = 1.0 + aDirBright.w;
}
)";

// Returns null when the build fails, with `error` passed on to the program's build.
std::unique_ptr<gl::Program> build(const char* vs, const char* fs, std::string* error) {
    auto p = std::make_unique<gl::Program>();
    std::string v = gl::shaderSource(vs), f = gl::shaderSource(fs);
    if (!p->build(v.c_str(), f.c_str(), error)) return nullptr;
    return p;
}

}  // namespace

SkyRenderer::SkyRenderer() = default;

// The GL context must still be current here. GL skips names that are zero.
SkyRenderer::~SkyRenderer() {
    GLuint vaos[] = {domeVao, discVao, starVao};
    GLuint bufs[] = {domeVbo, domeIbo, discVbo, starVbo};
    glDeleteVertexArrays(3, vaos);
    glDeleteBuffers(4, bufs);
}

// Each program is built only if the one before succeeded, so a non-null `stars` means all three
// exist; draw relies on that.
bool SkyRenderer::init(std::string* error) {
    dome = build(kDomeVertex, kColorFragment, error);
    disc = dome ? build(kDiscVertex, kDiscFragment, error) : nullptr;
    stars = disc ? build(kStarVertex, kColorFragment, error) : nullptr;
    if (!stars) return false;

    // Rings close together near the horizon, where the colour changes fastest. Below the
    // horizon the ground covers the view; the clear colour (the fog's) fills any gap.
    const float rings[] = {-6, -2, 0, 2, 5, 9, 15, 24, 36, 52, 70, 90};
    const int around = 20, nr = int(sizeof(rings) / sizeof(rings[0]));
    std::vector<Vec3> verts;
    std::vector<std::uint32_t> idx;
    for (int r = 0; r < nr; ++r)
        for (int a = 0; a <= around; ++a) {
            // The last column (a = around) repeats the first direction, so the index loop needs no
            // wrap-around.
            float el = rings[r] * kPi / 180, az = float(a) / around * 2 * kPi;
            verts.push_back(Vec3{std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)});
        }
    for (int r = 0; r + 1 < nr; ++r)
        for (int a = 0; a < around; ++a) {
            // Two triangles per cell, 21 vertices to a ring: the first cell uses i0 = 0, i1 = 1,
            // j0 = 21, j1 = 22.
            std::uint32_t i0 = std::uint32_t(r * (around + 1) + a), i1 = i0 + 1, j0 = i0 + std::uint32_t(around + 1), j1 = j0 + 1;
            idx.insert(idx.end(), {i0, j0, j1, i0, j1, i1});
        }
    domeIndices = GLsizei(idx.size());
    glGenVertexArrays(1, &domeVao);
    glBindVertexArray(domeVao);
    glGenBuffers(1, &domeVbo);
    glBindBuffer(GL_ARRAY_BUFFER, domeVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(Vec3)), verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    glGenBuffers(1, &domeIbo);
    // The vertex array records the index buffer binding, so domeVao has to be bound at this point.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_STATIC_DRAW);

    gl::makeUnitQuad(discVao, discVbo);

    // Stars: fixed directions over the upper sky, a few brighter than the rest.
    std::vector<Vec4> st;
    // A fixed seed gives the same stars on every run.
    std::uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result stays below 1.
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 420; ++i) {
        // A uniform height with a uniform azimuth spreads points evenly over the hemisphere's
        // area; uniform elevation angles would crowd them at the zenith.
        float y = rnd(), az = rnd() * 2 * kPi, r = std::sqrt(std::max(0.0f, 1 - y * y));
        // Squaring b keeps most stars dim: b = 0.5 gives 0.575, while the range runs from 0.35 to
        // just under 1.25.
        float b = rnd();
        st.push_back(Vec4{r * std::cos(az), y, r * std::sin(az), 0.35f + b * b * 0.9f});
    }
    starCount = GLsizei(st.size());
    glGenVertexArrays(1, &starVao);
    glBindVertexArray(starVao);
    glGenBuffers(1, &starVbo);
    glBindBuffer(GL_ARRAY_BUFFER, starVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(st.size() * sizeof(Vec4)), st.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vec4), nullptr);
    glBindVertexArray(0);
    return true;
}

void SkyRenderer::draw(const FrameSetup& f) {
    if (!stars) return;
    Mat4 viewRot = f.view;
    // Dropping the view's translation keeps the camera at the dome's centre, however far it moves.
    viewRot[3] = Vec4{0, 0, 0, 1};
    const Mat4 vp = f.projection * viewRot;
    const float day = 1 - f.night;

    // Sky depth equals the cleared value of 1, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // The dome is seen from inside, so its winding must not matter.
    glDisable(GL_CULL_FACE);

    dome->use();
    glUniformMatrix4fv(dome->uniform("uViewRotProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(dome->uniform("uTop"), 1, glm::value_ptr(f.skyTop));
    glUniform3fv(dome->uniform("uHorizon"), 1, glm::value_ptr(f.skyHorizon));
    glUniform3fv(dome->uniform("uFogColor"), 1, glm::value_ptr(f.fogColor));
    glUniform3fv(dome->uniform("uBodyDir"), 1, glm::value_ptr(f.skyBodyDirection));
    // Fades to black as night nears 1, leaving the dome without a glow around the moon.
    Vec3 glow = f.sunColor * day;
    glUniform3fv(dome->uniform("uGlow"), 1, glm::value_ptr(glow));
    glBindVertexArray(domeVao);
    glDrawElements(GL_TRIANGLES, domeIndices, GL_UNSIGNED_INT, nullptr);

    // Sun or moon, only when above the horizon (the dome's lower half stands for the ground).
    if (f.skyBodyDirection.y > -0.03f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        disc->use();
        Vec3 c = f.skyBodyDirection;
        // A body almost straight up is nearly parallel to the Y axis; their cross product would
        // shrink towards zero and could not be normalized, so X takes over.
        Vec3 right = glm::normalize(glm::cross(std::fabs(c.y) > 0.99f ? Vec3{1, 0, 0} : Vec3{0, 1, 0}, c));
        Vec3 up = glm::cross(c, right);
        glUniformMatrix4fv(disc->uniform("uViewRotProj"), 1, GL_FALSE, glm::value_ptr(vp));
        glUniform3fv(disc->uniform("uCenter"), 1, glm::value_ptr(c));
        glUniform3fv(disc->uniform("uRight"), 1, glm::value_ptr(right));
        glUniform3fv(disc->uniform("uUp"), 1, glm::value_ptr(up));
        // Sun and moon share one direction and one quad; night up to 0.5 selects the sun's colour
        // and larger size.
        Vec3 color = day >= 0.5f ? f.sunColor * 1.6f : Vec3{0.85f, 0.88f, 1.0f};
        glUniform1f(disc->uniform("uSize"), day >= 0.5f ? 0.045f : 0.035f);
        glUniform3fv(disc->uniform("uColor"), 1, glm::value_ptr(color));
        glBindVertexArray(discVao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_BLEND);
    }
    if (f.night > 0.05f) {
#ifndef __EMSCRIPTEN__
        glEnable(GL_PROGRAM_POINT_SIZE);  // always on in ES and WebGL
#endif
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        stars->use();
        glUniformMatrix4fv(stars->uniform("uViewRotProj"), 1, GL_FALSE, glm::value_ptr(vp));
        glUniform1f(stars->uniform("uNight"), f.night);
        glBindVertexArray(starVao);
        glDrawArrays(GL_POINTS, 0, starCount);
        glDisable(GL_BLEND);
#ifndef __EMSCRIPTEN__
        glDisable(GL_PROGRAM_POINT_SIZE);
#endif
    }
    // Puts back fixed values, not the ones found on entry: culling on, depth writes on, GL_LESS.
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

}  // namespace dr::sdl
