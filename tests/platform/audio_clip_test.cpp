// Clips whose samples wait for their first reader: the length is there from the start,
// the synthesis runs once however many engines read at the same time, and a source's
// playing time follows the length without making the samples.
#include "platform/engine.hpp"
#include "platform/media.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace dr;

namespace {

std::vector<float> ramp(int n) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[std::size_t(i)] = float(i) / float(n);
    return s;
}

}  // namespace

TEST(AudioClip, TheSamplesAreMadeOnceOnFirstReadAndTheLengthIsKnownBefore) {
    std::atomic<int> runs{0};
    AudioClip clip("ramp", 44100, 22050, [&runs] {
        ++runs;
        return ramp(22050);
    });
    EXPECT_FLOAT_EQ(clip.length(), 0.5f);
    EXPECT_FALSE(clip.empty());
    EXPECT_FALSE(clip.synthesized());
    EXPECT_EQ(runs.load(), 0);

    // Several readers at once (simulate's engines share the art): one synthesis, one buffer.
    std::vector<const std::vector<float>*> seen(8, nullptr);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) readers.emplace_back([&, i] { seen[i] = &clip.samples(); });
    for (auto& t : readers) t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(clip.synthesized());
    for (const auto* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(clip.samples(), ramp(22050));
    EXPECT_EQ(clip.samples().size(), clip.frames());

    const AudioClip whole("whole", 22050, ramp(441));
    EXPECT_TRUE(whole.synthesized());
    EXPECT_FLOAT_EQ(whole.length(), 0.02f);
    EXPECT_TRUE(AudioClip().empty());
    EXPECT_EQ(AudioClip().length(), 0.0f);
}

TEST(AudioClip, AOneShotPlaysForItsLengthWithoutItsSamplesBeingMade) {
    Engine e;
    auto clip = std::make_shared<AudioClip>("beep", 44100, 44100 / 4, [] { return ramp(44100 / 4); });
    AudioSource* source = nullptr;
    e.spawn("speaker", [&](GameObject& g) {
        source = &g.addComponent<AudioSource>();
        source->clip = clip;
    });
    source->play();
    EXPECT_TRUE(source->isPlaying());
    e.frames(12, 1.0 / 60);  // 0.2 s
    EXPECT_TRUE(source->isPlaying());
    e.frames(6, 1.0 / 60);  // 0.3 s
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(clip->synthesized());
}
