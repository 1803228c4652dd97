#include "platform/sdl/audio_mixer.hpp"

#include "platform/engine.hpp"

namespace dr::sdl {

struct AudioMixer::Impl {};

AudioMixer::AudioMixer() : impl(std::make_unique<Impl>()) {}
AudioMixer::~AudioMixer() = default;
bool AudioMixer::open() { return false; }
void AudioMixer::update(Engine&) {}
void AudioMixer::close() {}

}  // namespace dr::sdl
