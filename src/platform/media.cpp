/*
 * Keeps playback as a flag and a start time on the engine's real-time clock. Nothing ticks here:
 * whether a sound or effect has run out is worked out from the elapsed time when asked.
 */
#include "platform/media.hpp"

#include "platform/engine.hpp"

namespace dr {

// The size is read before the samples are moved away, which holds only while `frameCount` is
// declared before `data`.
AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name(std::move(name)), sampleRate(sampleRate), frameCount(samples.size()), data(std::move(samples)) {}

AudioClip::AudioClip(std::string name, int sampleRate, std::size_t frames, std::function<std::vector<float>()> synthesize)
    : name(std::move(name)), sampleRate(sampleRate), frameCount(frames), data(std::move(synthesize)) {}

void AudioSource::onStart() {
    if (playOnStart) play();
}

void AudioSource::play() {
    playing = true;
    playStart = engine().time.realtimeSinceStartup();
    ++plays;
}

void AudioSource::stop() { playing = false; }

bool AudioSource::isPlaying() const {
    if (!playing) return false;
    // Without a clip there is no length to run out, so the source plays until stopped.
    if (loop || !clip) return true;
    return engine().time.realtimeSinceStartup() - playStart < double(clip->length());
}

void ParticleSystem::onStart() {
    if (playOnStart) play();
}

void ParticleSystem::play() {
    playing = true;
    playStart = engine().time.realtimeSinceStartup();
}

void ParticleSystem::stop() { playing = false; }

bool ParticleSystem::isPlaying() const {
    if (!playing) return false;
    if (loop) return true;
    return engine().time.realtimeSinceStartup() - playStart < double(duration);
}

void VideoPlayer::play() {
    // A repeated call keeps the first start time, whereas sounds and particles restart.
    if (!playing) playStart = engine().time.realtimeSinceStartup();
    playing = true;
}

void VideoPlayer::stop() { playing = false; }

}  // namespace dr
