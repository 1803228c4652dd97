#pragma once
// Audio sources, particle effects and video players (animation controllers: animation.hpp).
// All of them keep their state headless; the window backend plays them out.
#include "platform/animation.hpp"
#include "platform/object.hpp"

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

// Camera-facing particle effects; `kind` picks the look ("flameBig", "smokeLight", ...).
class ParticleSystem : public Component {
public:
    std::string kind;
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

// Plays a clip: the game's previews are live renders of a level's road, named by `clip`.
class VideoPlayer : public Component {
public:
    std::string clip;
    void play();
    void stop();
    bool isPlaying() const { return playing; }
    double startedAt() const { return playStart; }

private:
    bool playing = false;
    double playStart = 0;
};

}  // namespace dr
