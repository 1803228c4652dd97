#pragma once
// Sound output: every playing AudioSource of the engine mixed on SDL's audio thread,
// with click-free starts, stops and volume changes, seamless loops and a master limiter.
#include <memory>

namespace dr {
class Engine;
}

namespace dr::sdl {

class AudioMixer {
public:
    AudioMixer();
    // False when no audio device can be opened; the game then runs silent.
    bool open();
    // Once a frame on the main thread: hands the mixer a snapshot of what plays.
    void update(Engine& e);
    void close();
    ~AudioMixer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace dr::sdl
