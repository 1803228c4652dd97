#include "platform/sdl/audio_mix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace dr;
using dr::sdl::MixVoice;

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 6.283185307179586;

// `periods` whole periods of a cosine over `samples` samples: it starts at its peak, where
// a start or a stop without a ramp would jump the most.
std::shared_ptr<AudioClip> cosine(int samples, int periods, float amplitude) {
    std::vector<float> s(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) s[std::size_t(i)] = amplitude * float(std::cos(kTwoPi * periods * i / samples));
    return std::make_shared<AudioClip>("cosine", kRate, std::move(s));
}

class Mix : public ::testing::Test {
protected:
    std::vector<MixVoice> voices;
    sdl::Limiter limiter;
    std::vector<float> left;  // the left channel of everything mixed so far

    void add(std::shared_ptr<AudioClip> clip, bool loop, float volume = 1) {
        MixVoice v;
        v.clip = std::move(clip);
        v.loop = loop;
        v.volume = volume;
        voices.push_back(v);
    }
    // Mixes in device-sized blocks, as the audio thread does.
    void run(int frames) {
        std::vector<float> out(512 * 2);
        while (frames > 0) {
            const int n = std::min(frames, 512);
            sdl::mixVoices(voices, out.data(), n, kRate, limiter);
            for (int i = 0; i < n; ++i) {
                left.push_back(out[std::size_t(2 * i)]);
                EXPECT_EQ(out[std::size_t(2 * i)], out[std::size_t(2 * i + 1)]);
            }
            frames -= n;
        }
    }
    float largestStep(std::size_t from = 0) const {
        float worst = 0;
        for (std::size_t i = std::max<std::size_t>(from, 1); i < left.size(); ++i)
            worst = std::max(worst, std::abs(left[i] - left[i - 1]));
        return worst;
    }
};

// A 441 Hz tone at 0.5 changes by at most about 0.5 * 2 pi * 441 / 44100 = 0.031 a sample.
constexpr float kToneStep = 0.5f * 6.2832f * 441 / 44100 * sdl::kMasterGain;
constexpr float kSmooth = kToneStep * 1.15f;

TEST_F(Mix, StartStopAndVolumeChangesGlideWithoutJumps) {
    add(cosine(kRate, 441, 0.5f), true);
    run(3000);
    voices[0].volume = 0.2f;  // the music switch
    run(3000);
    voices[0].volume = 1;
    run(3000);
    voices[0].stopping = true;
    run(3000);
    EXPECT_LE(largestStep(), kSmooth);
    EXPECT_TRUE(voices[0].finished);
    EXPECT_EQ(left.back(), 0.0f);
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.3f);  // it did play
}

TEST_F(Mix, ALoopWrapsSeamlesslyAndAClipEndsSoftly) {
    add(cosine(kRate / 10, 44, 0.5f), true);  // 4410 samples, 44 whole periods
    run(20000);
    // After the fade-in the output is exactly the tone, across every wrap.
    for (std::size_t i = 1000; i < left.size(); ++i) {
        const float want = 0.5f * sdl::kMasterGain * float(std::cos(kTwoPi * 44 * double(i % 4410) / 4410));
        ASSERT_NEAR(left[i], want, 1e-4f) << "sample " << i;
    }
    EXPECT_FALSE(voices[0].finished);

    voices.clear();
    left.clear();
    add(cosine(4410, 44, 0.5f), false);  // ends on its peak
    run(6000);
    EXPECT_TRUE(voices[0].finished);
    EXPECT_LE(largestStep(), kSmooth);
}

TEST_F(Mix, LimiterKeepsAPileOfLoudSoundsBelowTheCeiling) {
    for (int i = 0; i < 6; ++i) add(cosine(kRate, 441, 1.0f), true);
    run(kRate / 2);
    for (float s : left) ASSERT_LE(std::abs(s), sdl::kLimiterCeiling + 1e-5f);
    // Once the pile is gone the limiter lets go again: a lone quiet tone plays at its level.
    voices.clear();
    left.clear();
    add(cosine(kRate, 441, 0.25f), true);
    run(kRate);
    const float peak = *std::max_element(left.end() - 2000, left.end());
    EXPECT_NEAR(peak, 0.25f * sdl::kMasterGain, 0.01f);
}

}  // namespace
