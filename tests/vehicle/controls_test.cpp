// The swipe detector on its own, the control-mode switch on the HUD, and the drum on a
// jump section of the road.
#include "vehicle/run_fixture.hpp"

#include <cmath>

using namespace runtest;

namespace {

// One detector in an otherwise empty engine; every frame runs exactly one physics step.
class SwipeDetector : public testing::Test {
protected:
    void SetUp() override { swipe = &e.spawn("SwipeControl", {}).addComponent<SwipeControl>(); }
    // Finger `id` at `p` for one frame.
    void hold(int id, dr::Vec2 p) {
        e.input.touchDown(id, p);
        e.frame(dr::Time::kFixedDelta);
    }
    void lift(int id) {
        e.input.touchUp(id);
        e.frame(dr::Time::kFixedDelta);
    }
    dr::Engine e;
    SwipeControl* swipe = nullptr;
};

TEST_F(SwipeDetector, ThirtyPixelsOrLessNeverSwipe) {
    hold(0, {500, 500});
    EXPECT_TRUE(swipe->Tap());
    hold(0, {530, 500});
    hold(0, {470, 500});
    hold(0, {500, 530});
    EXPECT_FALSE(swipe->SwipeLeft() || swipe->SwipeRight());
    EXPECT_FALSE(swipe->Tap());
    lift(0);
    EXPECT_FALSE(swipe->isDraging);
    EXPECT_EQ(swipe->startTouch, dr::Vec2{0});
}

TEST_F(SwipeDetector, PassingThirtySwipesOnceWhateverComesAfter) {
    hold(0, {500, 500});
    hold(0, {469, 500});
    EXPECT_TRUE(swipe->SwipeLeft());
    EXPECT_FALSE(swipe->SwipeRight());
    // The same touch cannot swipe again.
    hold(0, {300, 500});
    hold(0, {800, 500});
    EXPECT_FALSE(swipe->SwipeLeft() || swipe->SwipeRight());
}

TEST_F(SwipeDetector, AVerticalSwipeCountsAsRight) {
    hold(0, {500, 500});
    hold(0, {500, 440});
    EXPECT_TRUE(swipe->SwipeRight());
}

TEST_F(SwipeDetector, TwoFingersFollowTheSecondAndThreeNone) {
    hold(0, {500, 500});
    hold(1, {900, 500});  // the second finger begins: it is followed
    e.input.touchDown(0, {300, 500});  // the first one moves far: ignored
    hold(1, {900, 500});
    EXPECT_FALSE(swipe->SwipeLeft() || swipe->SwipeRight());
    hold(1, {960, 500});
    EXPECT_TRUE(swipe->SwipeRight());

    hold(2, {100, 100});
    hold(3, {100, 100});
    e.input.touchDown(3, {300, 100});
    e.input.touchDown(2, {300, 100});
    e.frame(dr::Time::kFixedDelta);
    EXPECT_FALSE(swipe->SwipeLeft() || swipe->SwipeRight());
}

// A swipe stays up until a physics step has run, so a frame without one cannot lose it.
TEST_F(SwipeDetector, ASwipeWaitsForAPhysicsStep) {
    hold(0, {500, 500});
    e.input.touchDown(0, {400, 500});
    e.frame(dr::Time::kFixedDelta);
    ASSERT_TRUE(swipe->SwipeLeft());
    e.frames(3, 0.004);  // short frames: no physics step
    EXPECT_TRUE(swipe->SwipeLeft());
    e.frame(dr::Time::kFixedDelta);  // the step sees it, the frame update clears it
    EXPECT_FALSE(swipe->SwipeLeft());
}

// While frozen no step runs: a waiting swipe goes, and one made then is never raised.
TEST_F(SwipeDetector, SwipesDoNotWaitThroughAFreeze) {
    hold(0, {500, 500});
    e.input.touchDown(0, {400, 500});
    e.frame(0.004);  // recognised in a frame without a step
    ASSERT_TRUE(swipe->SwipeLeft());
    e.time.setTimeScale(0);
    e.frame(1.0 / 60);
    EXPECT_FALSE(swipe->SwipeLeft());
    hold(1, {500, 500});
    hold(1, {600, 500});
    EXPECT_FALSE(swipe->SwipeRight());
    EXPECT_FALSE(swipe->isDraging);  // the frozen swipe used the touch up
    e.time.setTimeScale(1);
    hold(1, {900, 500});
    EXPECT_FALSE(swipe->SwipeLeft() || swipe->SwipeRight());
}

class ControlMode : public RunFixture {};

TEST_F(ControlMode, SwipeModeHidesTheLaneButtonsAndButtonModeShowsThem) {
    start([](PlayerData& d) { d.controlType = 0; });
    EXPECT_FALSE(dr::isOnScreen(*ui().leftMove));
    EXPECT_FALSE(dr::isOnScreen(*ui().RightMove));
    for (int type : {1, 7, 0}) {
        data().controlType = type;
        roller().ControlType();
        ui().SwipeOrButtons();
        const bool buttons = type != 0;  // 7 leaves button mode as it was
        EXPECT_EQ(roller().isSwapControl, !buttons) << type;
        EXPECT_EQ(dr::isOnScreen(*ui().leftMove), buttons) << type;
        EXPECT_EQ(dr::isOnScreen(*ui().RightMove), buttons) << type;
    }
}

// A jump section of the height the road builder makes (30 up over 100, a flat top, and back
// down): the drum flies without tipping or leaving its lane, and never sinks into the road.
class JumpSection : public RunFixture {};

TEST_F(JumpSection, LaunchesTheDrumWithoutFlippingItOrDroppingItThroughTheRoad) {
    // Breaks on the height samples (every 7.8125 units), so the terrain is exactly this road.
    auto road = [](float x) {
        if (x < 312.5f) return 0.0f;
        if (x < 406.25f) return (x - 312.5f) * 0.32f;
        if (x < 500) return 30.0f;
        if (x < 593.75f) return (593.75f - x) * 0.32f;
        return 0.0f;
    };
    profile = road;
    tileResolution = 257;
    start();
    float highest = 0;
    while (rollerPosition().x < 750 && engine->time.time() < 60) {
        engine->frame(1.0 / 60);
        const dr::Vec3 p = rollerPosition();
        const dr::Vec3 angles = rollerObject().transform.eulerAngles();
        ASSERT_EQ(p.z, 0);
        ASSERT_NEAR(std::fmod(angles.x + 180, 360.0f) - 180, 0, 1e-3);
        ASSERT_NEAR(std::fmod(angles.y + 180, 360.0f) - 180, 0, 1e-3);
        ASSERT_GT(p.y, road(p.x) + 1.6f - 0.3f) << "sank into the road at x " << p.x;
        highest = std::max(highest, p.y);
    }
    EXPECT_GE(rollerPosition().x, 750);
    EXPECT_GT(highest, 30 + 1.6f);
    engine->seconds(2);
    EXPECT_LT(rollerPosition().y, 1.6f + 1.5f);  // back on the road
}

}  // namespace
