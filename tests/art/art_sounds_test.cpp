// Sounds: the right rate, no clicks at the ends, seamless loops, deterministic synthesis.
#include "art/art_library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace dr::art {
namespace {

float peak(const std::vector<float>& s) {
    float m = 0;
    for (float x : s) m = std::max(m, std::abs(x));
    return m;
}

// The median step between neighbouring samples: what "continuous" means for this clip.
float medianStep(const std::vector<float>& s) {
    std::vector<float> d;
    for (std::size_t i = 1; i < s.size(); ++i) d.push_back(std::abs(s[i] - s[i - 1]));
    std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(d.size() / 2), d.end());
    return d[d.size() / 2];
}

TEST(ArtSounds, EveryNamedSoundIsAudible) {
    auto names = soundNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto c = sound(name);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->name, name);
        EXPECT_EQ(c->sampleRate, 44100);
        EXPECT_GT(c->length(), 0.03f);
        for (float x : c->samples()) ASSERT_TRUE(std::isfinite(x));
        EXPECT_GT(peak(c->samples()), 0.2f);
        EXPECT_LE(peak(c->samples()), 1.0f);
    }
}

TEST(ArtSounds, TheGameAsksForTheseNames) {
    for (const char* name : {"zombieHit", "coin", "ammo", "health", "booster", "zombieGroan", "explosion",
                             "buttonClick", "countdownBeep", "mainMusic", "noAmmo"})
        EXPECT_TRUE(hasSound(name)) << name;
    EXPECT_TRUE(isLoopingSound("booster"));
    EXPECT_TRUE(isLoopingSound("mainMusic"));
    EXPECT_FALSE(isLoopingSound("coin"));
}

TEST(ArtSounds, OneShotsFadeInAndOut) {
    for (const std::string& name : soundNames()) {
        if (isLoopingSound(name)) continue;
        SCOPED_TRACE(name);
        const auto& s = sound(name)->samples();
        EXPECT_LT(std::abs(s.front()), 1e-3f);
        EXPECT_LT(std::abs(s.back()), 1e-3f);
        // The first and last 0.2 ms stay well below the clip's peak: a ramp, not a step.
        const std::size_t edge = 9;
        float head = 0, tail = 0;
        for (std::size_t i = 0; i < edge; ++i) {
            head = std::max(head, std::abs(s[i]));
            tail = std::max(tail, std::abs(s[s.size() - 1 - i]));
        }
        EXPECT_LT(head, 0.3f * peak(s));
        EXPECT_LT(tail, 0.3f * peak(s));
    }
}

TEST(ArtSounds, LoopsWrapSmoothly) {
    for (const std::string& name : soundNames()) {
        if (!isLoopingSound(name)) continue;
        SCOPED_TRACE(name);
        const auto& s = sound(name)->samples();
        EXPECT_LT(std::abs(s.front()), 0.01f);  // a looping source also starts without a click
        EXPECT_LE(std::abs(s.back() - s.front()), std::max(3.0f * medianStep(s), 0.01f));
        EXPECT_GT(sound(name)->length(), 1.0f);
    }
    EXPECT_NEAR(sound("mainMusic")->length(), 16.0f, 0.05f);
}

// A clip's length is known before its samples are made (a headless run times its sounds by
// it and never synthesizes them): it is the length of the samples, which are those a fresh
// synthesis gives, sample for sample.
TEST(ArtSounds, AClipIsAsLongAsItsSamplesAndTheyAreThoseOfAFreshSynthesis) {
    for (const std::string& name : soundNames()) {
        SCOPED_TRACE(name);
        const auto cached = sound(name);
        const std::size_t frames = cached->frames();
        const float length = cached->length();
        const auto fresh = makeSound(name);
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(fresh->synthesized());
        EXPECT_EQ(fresh->samples().size(), frames);
        EXPECT_EQ(cached->samples().size(), frames);
        EXPECT_EQ(cached->length(), length);
        EXPECT_EQ(length, float(frames) / 44100.0f);
        EXPECT_TRUE(cached->samples() == fresh->samples());
    }
    EXPECT_EQ(sound("mainMusic")->frames(), 16u * 44100u);
}

TEST(ArtSounds, AreDeterministicCachedAndHaveAStandIn) {
    EXPECT_EQ(sound("coin"), sound("coin"));
    auto fresh = makeSound("explosion");
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->samples() == sound("explosion")->samples());
    auto missing = sound("noSuchSound");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing, sound("noSuchSound"));
    EXPECT_EQ(makeSound("noSuchSound"), nullptr);
    EXPECT_GT(peak(missing->samples()), 0.0f);
    EXPECT_LT(std::abs(missing->samples().front()), 1e-3f);
    EXPECT_LT(std::abs(missing->samples().back()), 1e-3f);
}

}  // namespace
}  // namespace dr::art
