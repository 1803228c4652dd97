#pragma once
// The mixing arithmetic of the sound output, free of any device so it can be checked on
// plain buffers: voices with gain ramps, looping and resampling, and a master limiter.
#include "platform/media.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace dr::sdl {

// Starts, stops and volume changes glide over this long instead of jumping (a jump clicks).
constexpr float kGainRampSeconds = 0.005f;
// The limiter keeps the mix below this peak; it lets go again over about this long.
constexpr float kLimiterCeiling = 0.9f;
constexpr float kLimiterReleaseSeconds = 0.2f;
constexpr float kMasterGain = 0.8f;

struct MixVoice {
    std::uint64_t id = 0;
    std::shared_ptr<const AudioClip> clip;  // kept alive by the voice; released on the main thread
    double position = 0;                    // in clip samples
    float gain = 0;                         // what is applied now
    float volume = 1;                       // what the gain glides to
    bool loop = false;
    bool stopping = false;  // glide to silence, then finished
    bool finished = false;  // the mixer is done with it
};

struct Limiter {
    float gain = 1;
};

// Mixes every voice into `out` (interleaved stereo, `frames` frames, overwritten) at the
// device's `sampleRate`, advancing positions and gains. Voices that end are marked finished.
void mixVoices(std::vector<MixVoice>& voices, float* out, int frames, int sampleRate, Limiter& limiter);

}  // namespace dr::sdl
