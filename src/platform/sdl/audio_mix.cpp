/*
 * Adds voices one after another into a stereo buffer, then scales the sum through a limiter.
 * Position and gain live in each voice and the limiter's gain outlasts the call, so successive
 * blocks join without a jump. Finished voices are skipped but stay in the list for the caller to
 * remove.
 */
#include "platform/sdl/audio_mix.hpp"

#include <algorithm>
#include <cmath>

namespace dr::sdl {

namespace {

// Linear interpolation between neighbouring samples; a loop runs from its last sample
// straight into its first.
float sampleAt(const std::vector<float>& s, double pos, bool loop) {
    const std::size_t n = s.size();
    const std::size_t i = std::size_t(pos);
    const float frac = float(pos - double(i));
    const float a = s[i % n];
    const std::size_t j = i + 1;
    // Past the end a one-shot clip blends towards silence. Inside, position 2.25 between samples
    // 0.4 and 0.8 gives 0.5.
    const float b = j < n ? s[j] : (loop ? s[j % n] : 0.0f);
    return a + (b - a) * frac;
}

}  // namespace

void mixVoices(std::vector<MixVoice>& voices, float* out, int frames, int sampleRate, Limiter& limiter) {
    std::fill(out, out + std::size_t(frames) * 2, 0.0f);
    // At 48000 Hz the ramp lasts 240 frames, so a full change from 0 to 1 moves by 1/240 per
    // frame.
    const float rampStep = 1.0f / (kGainRampSeconds * float(sampleRate));
    const float rampFrames = kGainRampSeconds * float(sampleRate);

    for (MixVoice& v : voices) {
        if (v.finished) continue;
        if (!v.clip || v.clip->empty()) {
            v.finished = true;
            continue;
        }
        const std::vector<float>& s = v.clip->samples();
        const double length = double(s.size());
        const double step = double(v.clip->sampleRate) / double(sampleRate);
        const float goal = v.stopping ? 0.0f : std::clamp(v.volume, 0.0f, 1.0f);
        for (int f = 0; f < frames; ++f) {
            if (v.gain < goal)
                v.gain = std::min(goal, v.gain + rampStep);
            else if (v.gain > goal)
                v.gain = std::max(goal, v.gain - rampStep);
            if (v.stopping && v.gain <= 0.0f) {
                v.finished = true;
                break;
            }
            float g = v.gain;
            if (!v.loop) {
                // A clip that ends on a loud sample still ends softly.
                const double left = (length - v.position) / step;
                if (left < rampFrames) g *= float(std::max(0.0, left) / rampFrames);
            }
            const float x = sampleAt(s, v.position, v.loop) * g;
            out[2 * f] += x;
            out[2 * f + 1] += x;
            v.position += step;
            if (v.position >= length) {
                if (v.loop) {
                    // Keeps the overshoot so the loop stays in time: 100.25 in a clip of 100
                    // samples becomes 0.25. It also copes with a step longer than the clip.
                    v.position = std::fmod(v.position, length);
                } else {
                    v.finished = true;
                    break;
                }
            }
        }
    }

    const float release = 1.0f - std::exp(-1.0f / (kLimiterReleaseSeconds * float(sampleRate)));
    for (int f = 0; f < frames; ++f) {
        float& l = out[2 * f];
        float& r = out[2 * f + 1];
        l *= kMasterGain;
        r *= kMasterGain;
        const float peak = std::max(std::abs(l), std::abs(r));
        // Recovery is gradual, closing about 63% of the gap to 1 in the release time. The next
        // line then cuts at once: a peak of 1.8 sets the gain to 0.5, which puts this very frame
        // at 0.9.
        limiter.gain += (1.0f - limiter.gain) * release;
        if (peak * limiter.gain > kLimiterCeiling) limiter.gain = kLimiterCeiling / peak;
        l = std::clamp(l * limiter.gain, -1.0f, 1.0f);
        r = std::clamp(r * limiter.gain, -1.0f, 1.0f);
    }
}

}  // namespace dr::sdl
