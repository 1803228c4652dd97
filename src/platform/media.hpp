#pragma once
// Audio sources, particle effects and video players (animation controllers: animation.hpp).
// All of them keep their state headless; the window backend plays them out.
#include "platform/animation.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dr {

// A synthesized sound, mono float samples.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
    float length() const { return samples.empty() ? 0.0f : float(samples.size()) / float(sampleRate); }
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnStart = false;

    void onStart() override;
    void play();
    void stop();
    // A non-looping sound stops playing when its clip has run out (in real time).
    bool isPlaying() const;
    double startedAt() const { return playStart; }
    long playCount() const { return plays; }

private:
    bool playing = false;
    double playStart = 0;
    long plays = 0;
};

// One stream of particles of an effect.
struct ParticleEmitter {
    bool rides = false;     // particles move with the emitter and stream away from its travel
    bool additive = false;  // glows; otherwise blended
    float rate = 0;         // per second while playing
    int burst = 0;          // at each play
    float lifeMin = 1, lifeMax = 1;
    float speedMin = 0, speedMax = 0;
    Vec3 direction{0, 1, 0};
    float spread = 0;  // 0 a straight jet .. 1 every direction
    float sizeStart = 1, sizeEnd = 1;
    Vec4 colorStart{1}, colorEnd{1, 1, 1, 0};
    float gravity = 0;  // units / s² downwards (negative: rises)
    float drag = 0;     // per second
    float jitter = 0;   // random start offset radius
    int maxParticles = 200;
};

// What a particle system looks like: its streams, and the light it casts while it plays.
struct ParticleEffect {
    std::vector<ParticleEmitter> emitters;
    float lightStrength = 0;  // > 0: a point light reaching 5 + 6 x strength x size units
    Color lightColor{1.0f, 0.55f, 0.22f, 1};
};

// Camera-facing particle effects, drawn as `effect` says (none: a plain grey puff).
class ParticleSystem : public Component {
public:
    std::string kind;  // the effect's name, for the game and its tests
    std::shared_ptr<const ParticleEffect> effect;
    bool loop = true;
    float duration = 1;  // seconds of one burst when not looping
    bool playOnStart = false;
    Color color{1, 1, 1, 1};
    float size = 1;

    void onStart() override;
    void play();
    void stop();
    bool isPlaying() const;
    double startedAt() const { return playStart; }

private:
    bool playing = false;
    double playStart = 0;
};

// Plays a clip: its picture is `targetTexture`, which a camera of the game draws while the
// player plays (a stopped player shows its last picture).
class VideoPlayer : public Component {
public:
    std::string clip;
    std::shared_ptr<RenderTexture> targetTexture;
    void play();
    void stop();
    bool isPlaying() const { return playing; }
    double startedAt() const { return playStart; }

private:
    bool playing = false;
    double playStart = 0;
};

}  // namespace dr
