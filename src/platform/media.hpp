#pragma once
// Audio sources, particle effects and video players (animation controllers: animation.hpp).
// All of them keep their state headless; the window backend plays them out.
#include "platform/animation.hpp"
#include "platform/made_on_first_read.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dr {

// A synthesized sound, mono float samples. A clip can be made before its samples: its
// length is known from the start, and its synthesis runs when the samples are first read
// (a game that plays into no device never pays for it). Shared by engines side by side:
// the first reader makes the samples.
struct AudioClip {
    AudioClip() = default;
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);
    // `synthesize` gives exactly `frames` samples; it runs once, on the first samples().
    AudioClip(std::string name, int sampleRate, std::size_t frames, std::function<std::vector<float>()> synthesize);

    std::string name;
    int sampleRate = 44100;
    const std::vector<float>& samples() const { return data.get(); }
    std::size_t frames() const { return frameCount; }
    bool empty() const { return frameCount == 0; }
    float length() const { return frameCount == 0 ? 0.0f : float(frameCount) / float(sampleRate); }
    // Whether the samples are made yet (a clip given its samples always is).
    bool synthesized() const { return data.made(); }

private:
    std::size_t frameCount = 0;
    MadeOnFirstRead<std::vector<float>> data;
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
