/*
 * Compares, once a frame, the sources that should be heard with the voices already sounding, and
 * passes the difference to SDL's audio thread. update() works that difference out from `playing`,
 * which only the main thread uses, then holds the device lock just long enough to apply it to
 * `voices`, which the callback mixes. The two lists are tied together by voice id. Until open()
 * has succeeded, update() does no more than keep track of button presses.
 */
#include "platform/sdl/audio_mixer.hpp"

#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/ui.hpp"
#include "platform/sdl/audio_mix.hpp"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <vector>

namespace dr::sdl {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kBufferFrames = 512;
constexpr float kClickVolume = 0.7f;

// What the main thread wants playing for one AudioSource.
struct Wanted {
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool loop = false;
};

}  // namespace

struct AudioMixer::Impl {
    // Zero means no device is open; SDL never returns it for a successful open.
    SDL_AudioDeviceID device = 0;
    int sampleRate = kSampleRate;
    bool startedAudio = false;

    // Shared with the audio thread; touched only under the device lock.
    std::vector<MixVoice> voices;
    Limiter limiter;

    // Main thread only: which voice plays which play of which source.
    struct Playing {
        // update() compares this with the map key. When they differ the entry is dropped, and the
        // raw key is never dereferenced.
        Ref<AudioSource> source;
        // The source's play count when this voice began; a different count later means it was
        // started again.
        long playCount = 0;
        std::uint64_t voice = 0;
    };
    std::map<AudioSource*, Playing> playing;
    std::uint64_t nextVoice = 1;
    double lastClickSeen = -2;  // latest Button::lastPressed() already answered
    bool clickPrimed = false;

    static void callback(void* self, Uint8* stream, int bytes) {
        // SDL holds the device lock while it runs the callback, so no lock is taken here. A stereo
        // float frame is 8 bytes: 4096 bytes make 512 frames.
        auto* m = static_cast<Impl*>(self);
        mixVoices(m->voices, reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)), m->sampleRate,
                  m->limiter);
    }
};

AudioMixer::AudioMixer() : impl(std::make_unique<Impl>()) {}

AudioMixer::~AudioMixer() { close(); }

bool AudioMixer::open() {
    Impl& m = *impl;
    if (m.device) return true;
    // The subsystem is shut down later only if it was started here, so audio set up elsewhere
    // stays up.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        m.startedAudio = true;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &Impl::callback;
    want.userdata = &m;
    SDL_AudioSpec have{};
    // Only the rate may differ from the request. SDL converts format and channel count itself, so
    // the callback can rely on stereo floats.
    m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!m.device) {
        if (m.startedAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m.startedAudio = false;
        return false;
    }
    // The device opens paused, so the real rate is in place before the first callback reads it.
    m.sampleRate = have.freq > 0 ? have.freq : kSampleRate;
    SDL_PauseAudioDevice(m.device, 0);
    return true;
}

void AudioMixer::close() {
    Impl& m = *impl;
    if (m.device) {
        // Closing waits for a running callback to end, which is why the voices below can be
        // cleared without the lock.
        SDL_CloseAudioDevice(m.device);
        m.device = 0;
    }
    if (m.startedAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m.startedAudio = false;
    }
    m.voices.clear();
    m.playing.clear();
}

void AudioMixer::update(Engine& e) {
    Impl& m = *impl;

    // A button press anywhere (finger, key, script) plays that button's click, once per frame.
    double latestPress = m.lastClickSeen;
    std::shared_ptr<const AudioClip> clickClip;
    for (Button* b : e.allComponents<Button>()) {
        // The newest press wins, even if its button has no sound. With equal times, the first
        // button found is kept.
        if (b->lastPressed() <= latestPress) continue;
        latestPress = b->lastPressed();
        clickClip = b->clickSound;
    }
    const bool click = m.clickPrimed && clickClip && !clickClip->empty();
    // Stored even without a device, so presses made while silent do not click once one opens. The
    // first update only primes this value.
    m.lastClickSeen = latestPress;
    m.clickPrimed = true;
    if (!m.device) return;

    // 1. What should play now.
    std::map<AudioSource*, Wanted> wanted;
    for (AudioSource* s : e.allComponents<AudioSource>()) {
        if (!s->enabled || !s->clip || s->clip->empty() || !s->gameObject().activeInHierarchy()) continue;
        if (!s->isPlaying()) continue;
        wanted[s] = {s->clip, s->volume, s->loop};
    }

    // 2. New plays get new voices; a replayed source lets its old voice fade while the new starts.
    std::vector<MixVoice> added;
    std::vector<std::uint64_t> stop;
    std::map<std::uint64_t, Wanted> changes;
    for (auto it = m.playing.begin(); it != m.playing.end();) {
        AudioSource* s = it->second.source.get();
        auto w = s == it->first ? wanted.find(s) : wanted.end();
        // A source that stopped, vanished or was replayed loses its voice here. With a count going
        // from 3 to 4, the entry is erased and the next loop gives the source a new voice.
        if (w == wanted.end() || s->playCount() != it->second.playCount) {
            stop.push_back(it->second.voice);
            it = m.playing.erase(it);
        } else {
            changes[it->second.voice] = w->second;
            ++it;
        }
    }
    for (auto& [s, w] : wanted) {
        if (m.playing.count(s)) continue;
        MixVoice v;
        v.id = m.nextVoice++;
        v.clip = w.clip;
        v.volume = w.volume;
        v.loop = w.loop;
        added.push_back(std::move(v));
        m.playing[s] = {s, s->playCount(), added.back().id};
    }
    // Clicks are not entered in `playing`, so later frames neither stop nor adjust them.
    if (click) {
        MixVoice v;
        v.id = m.nextVoice++;
        v.clip = clickClip;
        v.volume = kClickVolume;
        added.push_back(std::move(v));
    }

    // 3. Hand over under the lock. Finished voices leave the list here, and their clips are
    // released after the unlock, on this thread.
    std::vector<MixVoice> done;
    SDL_LockAudioDevice(m.device);
    for (MixVoice& v : m.voices) {
        // Only a request: the voice stays in the list until it is marked finished.
        if (std::find(stop.begin(), stop.end(), v.id) != stop.end()) v.stopping = true;
        if (auto c = changes.find(v.id); c != changes.end()) {
            v.volume = c->second.volume;
            v.loop = c->second.loop;
        }
    }
    for (auto it = m.voices.begin(); it != m.voices.end();) {
        if (it->finished) {
            done.push_back(std::move(*it));
            it = m.voices.erase(it);
        } else {
            ++it;
        }
    }
    for (MixVoice& v : added) m.voices.push_back(std::move(v));
    SDL_UnlockAudioDevice(m.device);
}

}  // namespace dr::sdl
