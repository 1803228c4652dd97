#include "platform/sdl/sky_renderer.hpp"

#include <glm/gtc/type_ptr.hpp>

namespace dr::sdl {

namespace {

const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    // One triangle over the whole screen, from the vertex number alone.
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewRotProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform vec3 uBodyDir;
uniform vec3 uSunColor;
uniform float uNight;
out vec4 fragColor;
float hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
void main() {
    vec4 q = uInvViewRotProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(q.xyz / q.w);
    float up = d.y;
    vec3 c;
    if (up >= 0.0) c = mix(uHorizon, uTop, pow(up, 0.55));
    else c = mix(uHorizon, uFogColor * 0.92, clamp(-up * 5.0, 0.0, 1.0));
    float k = max(dot(d, uBodyDir), 0.0);
    float day = 1.0 - uNight;
    // Sun: a hot disc and a wide glow.
    c += uSunColor * day * (smoothstep(0.9990, 0.9995, k) * 3.0 + pow(k, 14.0) * 0.22);
    // Moon: a pale disc; stars above the horizon.
    c += vec3(0.85, 0.88, 1.0) * uNight * (smoothstep(0.9993, 0.9996, k) * 1.2 + pow(k, 80.0) * 0.12);
    if (uNight > 0.05 && up > 0.02) {
        vec3 cell = floor(d * 180.0);
        float h = hash(cell);
        c += vec3(smoothstep(0.9965, 1.0, h)) * uNight * smoothstep(0.02, 0.25, up) * 0.9;
    }
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace

SkyRenderer::SkyRenderer() = default;

SkyRenderer::~SkyRenderer() {
    if (vao) glDeleteVertexArrays(1, &vao);
}

bool SkyRenderer::init(std::string* error) {
    program = std::make_unique<gl::Program>();
    std::string vs = gl::shaderSource(kSkyVertex), fs = gl::shaderSource(kSkyFragment);
    if (!program->build(vs.c_str(), fs.c_str(), error)) return false;
    glGenVertexArrays(1, &vao);
    return true;
}

void SkyRenderer::draw(const FrameSetup& f) {
    if (!program) return;
    Mat4 viewRot = f.view;
    viewRot[3] = Vec4{0, 0, 0, 1};
    Mat4 inv = glm::inverse(f.projection * viewRot);
    program->use();
    glUniformMatrix4fv(program->uniform("uInvViewRotProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(program->uniform("uTop"), 1, glm::value_ptr(f.skyTop));
    glUniform3fv(program->uniform("uHorizon"), 1, glm::value_ptr(f.skyHorizon));
    glUniform3fv(program->uniform("uFogColor"), 1, glm::value_ptr(f.fogColor));
    glUniform3fv(program->uniform("uBodyDir"), 1, glm::value_ptr(f.skyBodyDirection));
    glUniform3fv(program->uniform("uSunColor"), 1, glm::value_ptr(f.sunColor));
    glUniform1f(program->uniform("uNight"), f.night);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

}  // namespace dr::sdl
