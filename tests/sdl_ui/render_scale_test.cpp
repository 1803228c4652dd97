// The automatic render scale: lowered while frames run long, raised again when they are
// quick, never past its ceiling or floor, and not at all when it is fixed.
#include "platform/sdl/render_scale.hpp"

#include <gtest/gtest.h>

using dr::sdl::RenderScale;

namespace {
constexpr double kPeriod = 1.0 / 60;

// Runs `frames` frames of `seconds` each; returns the share after them.
float run(RenderScale& r, int frames, double seconds) {
    for (int i = 0; i < frames; ++i) r.frameTook(seconds, kPeriod);
    return r.scale();
}
}  // namespace

TEST(RenderScale, AFixedShareIsClampedAndNeverMoves) {
    struct Case {
        float asked, kept;
    };
    for (Case c : {Case{1, 1}, Case{0.6f, 0.6f}, Case{0.1f, 0.25f}, Case{3, 1}}) {
        RenderScale r;
        r.set(c.asked, false);
        EXPECT_FLOAT_EQ(r.scale(), c.kept);
        EXPECT_FLOAT_EQ(run(r, 600, kPeriod * 3), c.kept);
        EXPECT_FLOAT_EQ(run(r, 600, kPeriod * 0.1), c.kept);
    }
}

TEST(RenderScale, AutomaticStepsDownOnLongFramesAndBackUpOnQuickOnes) {
    RenderScale r;
    r.set(1, true);
    // Frames at the refresh, or a little over now and then: no change.
    EXPECT_FLOAT_EQ(run(r, 600, kPeriod), 1.0f);
    EXPECT_FLOAT_EQ(run(r, 600, kPeriod * 1.1), 1.0f);
    // One long hitch among good frames is not a trend.
    r.frameTook(kPeriod * 10, kPeriod);
    EXPECT_FLOAT_EQ(run(r, 5, kPeriod), 1.0f);
    EXPECT_FLOAT_EQ(run(r, 600, kPeriod), 1.0f);

    // Frames twice as long: a step down once they settle; quick frames after it step back up,
    // more slowly.
    r.set(1, true);
    EXPECT_FLOAT_EQ(run(r, RenderScale::kSettleFrames - 1, kPeriod * 2), 1.0f);
    EXPECT_FLOAT_EQ(run(r, 1, kPeriod * 2), 1 - RenderScale::kStep);
    EXPECT_FLOAT_EQ(run(r, RenderScale::kRiseFrames - 1, kPeriod * 0.3), 1 - RenderScale::kStep);
    EXPECT_FLOAT_EQ(run(r, 1, kPeriod * 0.3), 1.0f);
    // Down to the floor and no lower; up to the ceiling and no higher.
    EXPECT_FLOAT_EQ(run(r, 2000, kPeriod * 2), RenderScale::kAutoFloor);
    EXPECT_FLOAT_EQ(run(r, 5000, kPeriod * 0.3), 1.0f);
    EXPECT_FLOAT_EQ(r.ceiling(), 1.0f);
}

TEST(RenderScale, AutomaticKeepsToAChosenCeilingBelowTheFloor) {
    RenderScale r;
    r.set(0.3f, true);
    EXPECT_FLOAT_EQ(run(r, 2000, kPeriod * 3), 0.3f);
    EXPECT_FLOAT_EQ(run(r, 2000, kPeriod * 0.1), 0.3f);
    // Nonsense timings are ignored.
    r.set(0.75f, true);
    EXPECT_FALSE(r.frameTook(-1, kPeriod));
    EXPECT_FALSE(r.frameTook(1, 0));
    EXPECT_FLOAT_EQ(run(r, 2000, kPeriod * 0.1), 0.75f);
}
