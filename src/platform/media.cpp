#include "platform/media.hpp"

#include "platform/engine.hpp"

namespace dr {

void Animator::setBool(const std::string& name, bool value) {
    Param& p = params[name];
    if (p.value != value) p.changedAt = engine().time.realtimeSinceStartup();
    p.value = value;
}

bool Animator::getBool(const std::string& name) const {
    auto it = params.find(name);
    return it != params.end() && it->second.value;
}

void Animator::setTrigger(const std::string& name) {
    Param& p = params[name];
    p.pending = true;
    ++p.fired;
    p.changedAt = engine().time.realtimeSinceStartup();
}

void Animator::resetTrigger(const std::string& name) { params[name].pending = false; }

bool Animator::isTriggerSet(const std::string& name) const {
    auto it = params.find(name);
    return it != params.end() && it->second.pending;
}

int Animator::triggerCount(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? 0 : it->second.fired;
}

bool Animator::consumeTrigger(const std::string& name) {
    auto it = params.find(name);
    if (it == params.end() || !it->second.pending) return false;
    it->second.pending = false;
    return true;
}

double Animator::lastChange(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? -1 : it->second.changedAt;
}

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
    if (!playing) playStart = engine().time.realtimeSinceStartup();
    playing = true;
}

void VideoPlayer::stop() { playing = false; }

}  // namespace dr
