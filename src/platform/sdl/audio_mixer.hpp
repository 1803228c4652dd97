#pragma once
// Plays the engine's audio sources through the SDL audio device.
namespace dr {
class Engine;
}

namespace dr::sdl {

class AudioMixer {
public:
    bool open();
    void update(Engine& e);
    void close();
    ~AudioMixer();
};

}  // namespace dr::sdl
