#pragma once
// Plays the engine's particle effects out: a small CPU emitter per ParticleSystem whose
// look comes from its effect, drawn as soft camera-facing sprites.
//
// Directions come from the effect, not from the emitter's rotation: riding streams move
// with their emitter and stream back from its travel, or rise when it stands still; the
// others rise or fall where they were made, so they trail behind a moving emitter; bursts
// go out once each time the system is played (and again every `duration` when looping).
#include "platform/media.hpp"
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gl_util.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dr::sdl {

class ParticleRenderer {
public:
    ParticleRenderer();
    ~ParticleRenderer();
    bool init(std::string* error);

    struct Source {
        ParticleSystem* system = nullptr;
        Vec3 position{0};  // where the effect is drawn this frame
        bool hasGround = false;
        float groundY = 0;  // the ground under it: dust never starts inside the ground
    };
    // Advances every emitter by `dt` seconds of game time (0 while paused). Systems missing
    // from the list emit nothing more; their loose particles live out their lives.
    void update(const std::vector<Source>& sources, float dt, double realNow);
    int draw(const FrameSetup& f);
    std::size_t liveParticles() const;

private:
    struct Particle {
        Vec3 position{0};  // world, or relative to the emitter for riding particles
        Vec3 velocity{0};
        float age = 0, life = 1;
        float size0 = 1, size1 = 1;
        Vec4 color0{1}, color1{1};
        float rotation = 0, spin = 0;
        std::uint8_t look = 0;
    };
    struct Emitter {
        Ref<ParticleSystem> system;
        std::shared_ptr<const ParticleEffect> effect;  // kept while its particles live
        Vec3 position{0};
        bool hasGround = false;
        float groundY = 0;
        Vec3 velocity{0};  // of the emitter, smoothed
        bool placed = false;
        bool seen = false;
        double lastStart = -1;
        double lastBurst = -1;
        std::array<float, 4> emitCarry{};
        std::vector<Particle> particles;
    };

    void emit(Emitter& e, const ParticleSystem& ps, int lookIndex, int count);
    float random01();

    std::unordered_map<const ParticleSystem*, Emitter> emitters;
    std::unique_ptr<gl::Program> blended, glow;
    GLuint vao = 0, quad = 0;
    gl::StreamBuffer instances;
    std::vector<float> alphaData, addData;
    std::uint32_t seed = 0x9e3779b9u;
};

}  // namespace dr::sdl
