#include "scenes/particle_looks.hpp"

#include <map>

namespace looks {

namespace {

using Table = std::map<std::string, std::shared_ptr<const dr::ParticleEffect>>;

std::shared_ptr<const dr::ParticleEffect> effect(std::vector<dr::ParticleEmitter> emitters, float light = 0) {
    auto fx = std::make_shared<dr::ParticleEffect>();
    fx->emitters = std::move(emitters);
    fx->lightStrength = light;
    return fx;
}

// Flames ride with their emitter and stream back from its travel (the booster's jet), or
// rise when it stands still (a campfire), and light up what is near; smoke and dust rise
// and stay where they were made, so they trail behind a moving roller; explosions, blood
// and sparks burst outwards once each time the system is played (and again every
// `duration` when looping).
const Table& table() {
    static const Table effects = {
        {"flameBig",
         effect({{true, true, 110, 0, 0.12f, 0.22f, 10, 15, {-1, 0, 0}, 0.12f, 0.8f, 0.25f, {1, 0.7f, 0.3f, 0.45f},
                  {0.9f, 0.2f, 0.04f, 0}, 0, 0, 0.15f, 50}}, 1.5f)},
        {"flameMedium",
         effect({{true, true, 80, 0, 0.10f, 0.18f, 6, 9, {-1, 0, 0}, 0.12f, 0.65f, 0.2f, {1, 0.8f, 0.4f, 0.6f},
                  {1, 0.25f, 0.05f, 0}, 0, 0, 0.1f, 40}}, 0.9f)},
        {"flamePilot",
         effect({{true, true, 60, 0, 0.08f, 0.14f, 2.5f, 4, {-1, 0, 0}, 0.15f, 0.38f, 0.1f, {0.55f, 0.7f, 1, 0.9f},
                  {1, 0.45f, 0.1f, 0}, 0, 0, 0.05f, 20}}, 0.4f)},
        {"smokeLight",
         effect({{false, false, 16, 0, 1.0f, 1.8f, 1.5f, 3, {0, 1, 0}, 0.35f, 0.5f, 2.2f, {0.62f, 0.62f, 0.62f, 0.45f},
                  {0.55f, 0.55f, 0.55f, 0}, -0.5f, 0.6f, 0.3f, 60}})},
        {"smokeHeavy",
         effect({{false, false, 32, 0, 1.4f, 2.4f, 2, 4, {0, 1, 0}, 0.35f, 0.7f, 3.2f, {0.16f, 0.15f, 0.14f, 0.75f},
                  {0.1f, 0.1f, 0.1f, 0}, -0.6f, 0.6f, 0.4f, 100}})},
        {"dust",
         effect({{false, false, 22, 0, 0.5f, 1.0f, 1, 3, {0, 1, 0}, 0.9f, 0.4f, 1.4f, {0.86f, 0.8f, 0.7f, 0.4f},
                  {0.86f, 0.8f, 0.7f, 0}, -0.8f, 1.5f, 0.8f, 26}})},
        {"explosion",
         effect({{false, true, 0, 50, 0.4f, 0.9f, 6, 14, {0, 1, 0}, 1, 1.6f, 3.6f, {1, 0.85f, 0.4f, 1},
                  {0.9f, 0.18f, 0.02f, 0}, -2, 2.5f, 0.8f, 120},
          {false, false, 0, 24, 1.5f, 2.6f, 2, 6, {0, 1, 0}, 0.8f, 2, 5, {0.2f, 0.18f, 0.16f, 0.7f},
                  {0.12f, 0.12f, 0.12f, 0}, -2, 1.2f, 1.0f, 80},
          {false, true, 0, 30, 0.3f, 0.7f, 14, 24, {0, 1, 0}, 1, 0.28f, 0.06f, {1, 0.9f, 0.5f, 1},
                  {1, 0.5f, 0.1f, 0}, 14, 0.5f, 0.3f, 90}})},
        {"blood",
         effect({{false, false, 0, 40, 0.5f, 0.9f, 3, 8, {0, 1, 0}, 0.7f, 0.38f, 0.22f, {0.6f, 0.02f, 0.02f, 1},
                  {0.35f, 0, 0, 0}, 18, 0.3f, 0.3f, 120},
          {false, false, 0, 8, 0.4f, 0.6f, 0.5f, 1.5f, {0, 1, 0}, 1, 0.8f, 2.0f, {0.5f, 0.02f, 0.02f, 0.5f},
                  {0.4f, 0, 0, 0}, 0, 1, 0.4f, 30}})},
        {"spark",
         effect({{false, true, 0, 25, 0.2f, 0.45f, 8, 16, {0, 1, 0}, 1, 0.22f, 0.05f, {1, 0.95f, 0.6f, 1},
                  {1, 0.5f, 0.1f, 0}, 12, 0.5f, 0.1f, 60}})},
    };
    return effects;
}

}  // namespace

std::shared_ptr<const dr::ParticleEffect> particleEffect(const std::string& kind) {
    auto it = table().find(kind);
    return it == table().end() ? nullptr : it->second;
}

dr::ParticleSystem& useEffect(dr::ParticleSystem& ps, const std::string& kind) {
    ps.kind = kind;
    ps.effect = particleEffect(kind);
    return ps;
}

}  // namespace looks
