/*
 * Simulates particles on the CPU and draws them as instanced camera-facing quads. Each update
 * matches the given sources to lasting emitters by system pointer, spawns bursts and steady
 * streams, then ages and moves the particles of all emitters, including those no longer listed.
 * Drawing reads that state, packs each visible particle into a record and makes at most two calls,
 * smoke-like puffs first and additive glow second. Until init has made the programs, drawing does
 * nothing.
 */
#include "platform/sdl/particle_renderer.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace dr::sdl {

namespace {

// A system with no effect of its own: a plain grey puff.
const ParticleEffect& plainPuff() {
    static const ParticleEffect generic{{{false, false, 12, 6, 0.6f, 1.2f, 1, 2, {0, 1, 0}, 0.6f, 0.4f, 1.2f,
                                          {0.8f, 0.8f, 0.8f, 0.5f}, {0.8f, 0.8f, 0.8f, 0}, 0, 0.5f, 0.2f, 40}}};
    return generic;
}

// A null effect falls back to the static puff, so callers always get a usable reference; for a
// real effect it is good only while the shared pointer holds it.
const ParticleEffect& effectOf(const std::shared_ptr<const ParticleEffect>& fx) { return fx ? *fx : plainPuff(); }

// The quad is spanned by the camera's right and up vectors, so it faces the view. The size acts as
// a radius, since the fragment stage fades to nothing where the corner's length reaches 1. Glow is
// multiplied by its alpha here because its blend mode adds colours without looking at alpha.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iExtra;  // rotation (unused by round puffs), fog
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uFogColor;
uniform vec3 uTint;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 wp = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPosSize.w;
    vCorner = aCorner;
#ifdef ADDITIVE
    // Glow fades out into the fog instead of turning fog-coloured.
    vColor = vec4(iColor.rgb * iColor.a * (1.0 - iExtra.y), 1.0);
#else
    vColor = vec4(mix(iColor.rgb * uTint, uFogColor, iExtra.y), iColor.a);
#endif
    gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

// A soft round puff worked out from the corner: cheaper than a texture on a software rasterizer.
const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float a = max(1.0 - dot(vCorner, vCorner), 0.0);
    a *= a;
#ifdef ADDITIVE
    fragColor = vec4(vColor.rgb * a, 1.0);
#else
    fragColor = vec4(vColor.rgb, vColor.a * a);
#endif
}
)";

// Three vec4s, for locations 1 to 3 of the vertex shader; the last two floats are padding.
constexpr int kInstanceFloats = 12;

}  // namespace

ParticleRenderer::ParticleRenderer() = default;

ParticleRenderer::~ParticleRenderer() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (quad) glDeleteBuffers(1, &quad);
}

// Builds both programs from the same text, the second with ADDITIVE defined. A failed build
// returns before the quad is made, and the destructor copes with the zero handles.
bool ParticleRenderer::init(std::string* error) {
    for (int additive = 0; additive < 2; ++additive) {
        auto& p = additive ? glow : blended;
        p = std::make_unique<gl::Program>();
        const std::string defs = additive ? "#define ADDITIVE\n" : "";
        const std::string vs = gl::shaderSource((defs + kParticleVertex).c_str());
        const std::string fs = gl::shaderSource((defs + kParticleFragment).c_str());
        if (!p->build(vs.c_str(), fs.c_str(), error)) return false;
    }
    gl::makeUnitQuad(vao, quad);
    glBindVertexArray(0);
    return true;
}

// A xorshift generator: the seed must not be zero, or it would stay zero. The top 24 bits over
// 2^24 fit a float exactly, so the result runs from 0 up to but not including 1. The fixed start
// seed gives the same sequence each run.
float ParticleRenderer::random01() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return float(seed >> 8) / float(1u << 24);
}

// Adds up to `count` particles of one look. The look's limit counts only its own live particles in
// this emitter: with a limit of 12 and 10 alive, a request for 6 makes 2. At or over the limit the
// count is zero or less and the loop does not run.
void ParticleRenderer::emit(Emitter& e, const ParticleSystem& ps, int lookIndex, int count) {
    const ParticleEmitter& l = effectOf(e.effect).emitters[std::size_t(lookIndex)];
    // A size of zero or less counts as 1, so the effect does not vanish.
    const float scale = ps.size > 0 ? ps.size : 1.0f;
    const Vec4 tint{ps.color.r, ps.color.g, ps.color.b, ps.color.a};
    int live = 0;
    for (const Particle& p : e.particles) live += p.look == lookIndex;
    count = std::min(count, l.maxParticles - live);
    for (int i = 0; i < count; ++i) {
        // A random direction inside the cone around the look's direction.
        Vec3 r{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
        if (glm::length(r) < 1e-3f) r = Vec3{0, 1, 0};
        // A flame on something moving streams back from its travel; a still one rises.
        Vec3 axis = l.direction;
        if (l.rides) axis = glm::length(e.velocity) > 3.0f ? -glm::normalize(e.velocity) : Vec3{0, 1, 0};
        // A spread of 0 keeps the axis and 1 takes the random direction. Opposite vectors can
        // cancel out on the way, and the next line then falls back to the axis instead of
        // normalizing nearly nothing.
        Vec3 dir = glm::mix(axis, glm::normalize(r), l.spread);
        dir = glm::length(dir) < 1e-3f ? axis : glm::normalize(dir);
        Particle p;
        Vec3 off{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
        // Riding particles store only their offset; draw() adds the emitter's position, so they
        // move along with it.
        p.position = (l.rides ? Vec3{0} : e.position) + off * (l.jitter * scale);
        // Each size varies between 0.8 and 1.2 times the look's value, start and end
        // independently.
        p.size0 = l.sizeStart * scale * (0.8f + 0.4f * random01());
        p.size1 = l.sizeEnd * scale * (0.8f + 0.4f * random01());
        // A camera-facing puff that reaches into the ground shows a hard line where the ground
        // cuts it: puffs start high enough to stay clear of it as they grow.
        if (!l.rides && e.hasGround)
            p.position.y = std::max(p.position.y, e.groundY + std::max(p.size0, p.size1) * 0.85f);
        p.velocity = dir * (l.speedMin + (l.speedMax - l.speedMin) * random01()) * scale;
        p.life = l.lifeMin + (l.lifeMax - l.lifeMin) * random01();
        p.color0 = l.colorStart * tint;
        p.color1 = l.colorEnd * tint;
        p.rotation = random01() * 6.2831853f;
        p.spin = (random01() * 2 - 1) * 2.0f;
        p.look = std::uint8_t(lookIndex);
        e.particles.push_back(p);
    }
}

void ParticleRenderer::update(const std::vector<Source>& sources, float dt, double realNow) {
    // Cleared first, then set again by the sources below, so an emitter still unmarked in the last
    // loop has dropped out of the list.
    for (auto& [k, e] : emitters) e.seen = false;
    for (const Source& s : sources) {
        ParticleSystem* ps = s.system;
        Emitter& e = emitters[ps];
        // An entry the map has just made holds no system yet, so it starts from a blank emitter.
        if (e.system.get() != ps) {
            e = Emitter{};
            e.system = ps;
        }
        e.seen = true;
        e.effect = ps->effect;
        if (e.placed && dt > 0) {
            // Half of each new measurement is blended in: from rest, a steady speed of 20 reads
            // 10, then 15, then 17.5. The check above keeps the first sighting and a paused frame
            // out of the division.
            Vec3 v = (s.position - e.position) / dt;
            // A jump of the emitter (a respawn, a lane snap) is not a speed.
            if (glm::length(v) < 400.0f) e.velocity = glm::mix(e.velocity, v, 0.5f);
        }
        e.placed = true;
        e.position = s.position;
        e.hasGround = s.hasGround;
        e.groundY = s.groundY;
        const ParticleEffect& fx = effectOf(e.effect);
        // A stopped system makes nothing new and loses its saved fraction, but its live particles
        // still move on below.
        if (!ps->isPlaying()) {
            for (float& c : e.emitCarry) c = 0;
            continue;
        }
        // A changed start time marks a new play, so bursts go out once per play however many
        // updates see it.
        bool newPlay = ps->startedAt() != e.lastStart;
        // Loops are timed by `realNow`, not by `dt`. The lower limit of 0.05 seconds keeps a zero
        // duration from bursting on every update.
        bool loopAgain = ps->loop && e.lastBurst >= 0 && realNow - e.lastBurst >= std::max(0.05, double(ps->duration));
        for (std::size_t i = 0; i < fx.emitters.size(); ++i) {
            const ParticleEmitter& l = fx.emitters[i];
            if (l.burst > 0 && (newPlay || loopAgain)) emit(e, *ps, int(i), l.burst);
        }
        if (newPlay || loopAgain) e.lastBurst = realNow;
        e.lastStart = ps->startedAt();
        for (std::size_t i = 0; i < fx.emitters.size() && i < e.emitCarry.size(); ++i) {
            const ParticleEmitter& l = fx.emitters[i];
            if (l.rate <= 0) continue;
            // The fraction is carried over so that low rates still emit: at 40 a second and 1/60 s
            // a frame, the budget is 0.67 and makes none, then 1.33 makes one and leaves 0.33.
            // Particles refused by the limit in emit() are not owed later.
            float budget = e.emitCarry[i] + l.rate * dt;
            int n = int(budget);
            emit(e, *ps, int(i), n);
            e.emitCarry[i] = budget - float(n);
        }
    }
    for (auto it = emitters.begin(); it != emitters.end();) {
        Emitter& e = it->second;
        const ParticleEffect* fx = &effectOf(e.effect);
        for (Particle& p : e.particles) {
            // The system may have switched to an effect with fewer looks since this particle was
            // made; such a particle is ended instead of reading past the list.
            const ParticleEmitter* l = p.look < fx->emitters.size() ? &fx->emitters[p.look] : nullptr;
            p.age += dt;
            if (!l) {
                p.age = p.life;
                continue;
            }
            // Riding particles of an emitter that is gone or stopped drawing go at once.
            if (l->rides && !e.seen) p.age = p.life;
            p.velocity.y -= l->gravity * dt;
            // Drag 2 over 0.1 s keeps 0.8 of the speed. The clamp at zero stops a long frame from
            // turning the motion around.
            p.velocity *= std::max(0.0f, 1.0f - l->drag * dt);
            p.position += p.velocity * dt;
            p.rotation += p.spin * dt;
        }
        e.particles.erase(std::remove_if(e.particles.begin(), e.particles.end(),
                                         [](const Particle& p) { return p.age >= p.life; }),
                          e.particles.end());
        // An emitter goes only when it is both unlisted and empty, so loose puffs can outlive
        // their source. erase() returns the next entry, which keeps the loop valid.
        if (!e.seen && e.particles.empty())
            it = emitters.erase(it);
        else
            ++it;
    }
}

std::size_t ParticleRenderer::liveParticles() const {
    std::size_t n = 0;
    for (const auto& [k, e] : emitters) n += e.particles.size();
    return n;
}


// Blended puffs are gone this near the camera (units along its view) and whole from here.
constexpr float kNearFadeStart = 2, kNearFadeEnd = 13;

// Returns the number of draw calls made, 0 to 2.
int ParticleRenderer::draw(const FrameSetup& f) {
    if (!blended || !glow) return 0;
    struct Sorted {
        float depth;
        // An index into alphaRaw and not a pointer, since that vector may move as it grows.
        std::size_t offset;
    };
    std::vector<Sorted> order;
    std::vector<float> alphaRaw;
    alphaData.clear();
    addData.clear();
    // At least 1, so equal fog distances do not divide by zero.
    const float fogSpan = std::max(1.0f, f.fogEnd - f.fogStart);
    for (const auto& [k, e] : emitters) {
        const ParticleEffect* fx = &effectOf(e.effect);
        for (const Particle& p : e.particles) {
            if (p.look >= fx->emitters.size()) continue;
            const ParticleEmitter& l = fx->emitters[p.look];
            Vec3 pos = l.rides ? e.position + p.position : p.position;
            float t = std::clamp(p.age / std::max(1e-3f, p.life), 0.0f, 1.0f);
            float size = glm::mix(p.size0, p.size1, t);
            Vec4 c = glm::mix(p.color0, p.color1, t);
            // Fade in over the first tenth so a puff does not pop.
            if (!l.additive) c.w *= std::min(1.0f, t * 10.0f);
            Vec3 toP = pos - f.cameraPosition;
            // Distance along the view drives the culling, the near fade and the sort, while fog
            // uses the straight-line distance. A blended puff is at half strength where depth
            // minus half its size is 7.5, midway between 2 and 13.
            float depth = glm::dot(toP, f.cameraForward);
            if (depth < -size) continue;
            // Smoke and dust thin out as they come near the camera: what the drum leaves
            // behind must not fill the view between the camera and the road ahead.
            if (!l.additive) c.w *= glm::smoothstep(kNearFadeStart, kNearFadeEnd, depth - size * 0.5f);
            if (c.w <= 0.002f) continue;
            float fog = std::clamp((glm::length(toP) - f.fogStart) / fogSpan, 0.0f, 1.0f);
            // Glow goes straight to its final list: sums come out the same in any order, so only
            // blended puffs need sorting.
            std::vector<float>& out = l.additive ? addData : alphaRaw;
            if (!l.additive) order.push_back({depth, alphaRaw.size()});
            out.insert(out.end(), {pos.x, pos.y, pos.z, size, c.x, c.y, c.z, c.w, p.rotation, fog, 0, 0});
        }
    }
    // Farthest first, as alpha blending needs; the records are then copied in that order, twelve
    // floats at a time.
    std::sort(order.begin(), order.end(), [](const Sorted& a, const Sorted& b) { return a.depth > b.depth; });
    alphaData.reserve(alphaRaw.size());
    for (const Sorted& s : order)
        alphaData.insert(alphaData.end(), alphaRaw.begin() + long(s.offset), alphaRaw.begin() + long(s.offset + kInstanceFloats));
    if (alphaData.empty() && addData.empty()) return 0;

    // Smoke and dust take the light of the scene, so they darken at night.
    const Vec3 tint = glm::min(Vec3{1.2f}, f.ambient * 1.1f + f.sunColor * 0.55f);
    for (gl::Program* p : {blended.get(), glow.get()}) {
        p->use();
        glUniformMatrix4fv(p->uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(f.viewProjection));
        glUniform3fv(p->uniform("uRight"), 1, glm::value_ptr(f.cameraRight));
        glUniform3fv(p->uniform("uUp"), 1, glm::value_ptr(f.cameraUp));
        glUniform3fv(p->uniform("uFogColor"), 1, glm::value_ptr(f.fogColor));
        glUniform3fv(p->uniform("uTint"), 1, glm::value_ptr(tint));
    }
    glBindVertexArray(vao);
    glEnable(GL_BLEND);
    // Sprites are tested against the depth already there but write none, so they do not cut holes
    // in each other. Culling is off so the quad shows whichever way its corners wind.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    int calls = 0;
    auto pass = [&](const std::vector<float>& data, bool additive) {
        if (data.empty()) return;
        (additive ? glow : blended)->use();
        // Both passes share this buffer. The upload comes before the pointers because
        // glVertexAttribPointer records the buffer bound at that moment.
        instances.upload(data.data(), data.size() * sizeof(float));
        const GLsizei stride = kInstanceFloats * sizeof(float);
        for (GLuint i = 0; i < 3; ++i) {
            glEnableVertexAttribArray(1 + i);
            glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(std::size_t(i) * 16));
            glVertexAttribDivisor(1 + i, 1);
        }
        if (additive)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Four corners per sprite, one instance per twelve floats: 36 floats draw three sprites.
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(data.size() / kInstanceFloats));
        ++calls;
    };
    // Glow goes last, so smoke is not blended over it.
    pass(alphaData, false);
    pass(addData, true);
    glBindVertexArray(0);
    // Puts back what the passes changed: depth writes on, blending off, culling on.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    return calls;
}

}  // namespace dr::sdl
