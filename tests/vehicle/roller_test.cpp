// The roller in a small run scene: lanes and their requests, input that must not be lost,
// health, death, the blood overlay and the boost button.
#include "vehicle/run_fixture.hpp"

#include "vehicle/player.hpp"

#include <cmath>
#include <string>
#include <vector>

using namespace runtest;

namespace {

class RollerTest : public RunFixture {
protected:
    // Presses a key for exactly one frame, then lets `frames` frames pass at 60 fps.
    void tapKey(dr::Key k, int frames = 12) {
        engine->input.setKey(k, true);
        engine->frame(1.0 / 60);
        engine->input.setKey(k, false);
        engine->frames(frames);
    }
    void setLane(float z) {
        dr::Vec3 p = rollerPosition();
        placeRoller({p.x, p.y, z});
    }
    dr::Material& drum() const { return *roller().outerTyreMaterial->material; }
    std::string bloodName() const {
        auto t = drum().getTexture("_BloodMap");
        return t ? t->name : "";
    }
};

// ---- lanes ----

struct LaneCase {
    float startZ;
    dr::Key key;
    float expectedZ;
};

class LaneRequests : public RollerTest, public testing::WithParamInterface<LaneCase> {};

TEST_P(LaneRequests, EdgeLanesRefuseMovesOffTheRoad) {
    const LaneCase c = GetParam();
    start();
    engine->frames(10);
    setLane(c.startZ);
    tapKey(c.key, 20);
    EXPECT_FLOAT_EQ(rollerPosition().z, c.expectedZ);
    EXPECT_FALSE(roller().isMoving);
}

INSTANTIATE_TEST_SUITE_P(Roller, LaneRequests,
                         testing::Values(LaneCase{4.5f, dr::Key::A, 4.5f}, LaneCase{4.5f, dr::Key::D, 0},
                                         LaneCase{-4.5f, dr::Key::D, -4.5f}, LaneCase{-4.5f, dr::Key::A, 0},
                                         LaneCase{0, dr::Key::A, 4.5f}, LaneCase{0, dr::Key::D, -4.5f}));

TEST_F(RollerTest, ALaneChangeLandsExactlyOnTheLaneAndNudgesTheDrumForward) {
    start();
    steps(5);
    engine->input.setKey(dr::Key::A, true);
    steps(1);
    engine->input.setKey(dr::Key::A, false);
    // The first step runs inside the physics step that took the request.
    EXPECT_TRUE(roller().isMoving);
    EXPECT_GT(rollerPosition().z, 0.9f);
    engine->frames(10);
    EXPECT_EQ(rollerPosition().z, 4.5f);
    EXPECT_FALSE(roller().isMoving);
}

TEST_F(RollerTest, RequestsDuringAMoveOrWithinMoveRateAreDroppedNotQueued) {
    start();
    steps(5);
    // Both keys in the same frame: the left move starts, the right one is refused.
    engine->input.setKey(dr::Key::A, true);
    engine->input.setKey(dr::Key::D, true);
    engine->frame(1.0 / 60);
    engine->input.setKey(dr::Key::A, false);
    engine->input.setKey(dr::Key::D, false);
    engine->frames(20);
    EXPECT_EQ(rollerPosition().z, 4.5f);

    // A request less than moveRate after the previous move started is lost, also once that
    // move has ended; a longer rate makes the gap easy to hit.
    roller().moveRate = 0.5f;
    tapKey(dr::Key::D, 12);  // 0.2 s: the move is over
    ASSERT_FALSE(roller().isMoving);
    ASSERT_EQ(rollerPosition().z, 0);
    tapKey(dr::Key::D, 12);
    EXPECT_EQ(rollerPosition().z, 0);
    engine->seconds(0.3);
    tapKey(dr::Key::D, 12);
    EXPECT_EQ(rollerPosition().z, -4.5f);
}

// Presses in a frame that runs no physics step are still seen by the next step: a hundred
// key presses, spaced so that they fall on every phase of the 50 Hz steps against the 60 Hz
// frames, all move the drum.
TEST_F(RollerTest, EveryKeyPressOfARunMovesTheDrum) {
    start();
    engine->frames(10);  // lane moves open 0.1 s into the run
    int moved = 0;
    for (int i = 0; i < 100; ++i) {
        const float before = rollerPosition().z;
        tapKey(i % 2 == 0 ? dr::Key::A : dr::Key::D, 12);
        if (rollerPosition().z != before) ++moved;
    }
    EXPECT_EQ(moved, 100);
}

// The same for swipes, whose flags the detector sets in its frame update.
TEST_F(RollerTest, EverySwipeOfARunMovesTheDrum) {
    start([](PlayerData& d) { d.controlType = 0; });
    ASSERT_TRUE(roller().isSwapControl);
    engine->frames(10);
    int moved = 0;
    for (int i = 0; i < 60; ++i) {
        const float before = rollerPosition().z;
        const float dx = i % 2 == 0 ? -80.0f : 80.0f;  // left, then right
        engine->input.touchDown(i, {900, 500});
        engine->frame(1.0 / 60);
        engine->input.touchDown(i, {900 + dx, 500});
        engine->frame(1.0 / 60);
        engine->input.touchUp(i);
        engine->frames(11 + i % 3);
        if (rollerPosition().z != before) ++moved;
    }
    EXPECT_EQ(moved, 60);
}

TEST_F(RollerTest, LaneButtonsWorkOnlyInButtonModeAndKeysInBoth) {
    start([](PlayerData& d) { d.controlType = 0; });  // swipes: the buttons are ignored
    engine->frames(10);
    engine->input.setButton("LeftMove", true);
    engine->frame(1.0 / 60);
    engine->input.setButton("LeftMove", false);
    engine->frames(20);
    EXPECT_EQ(rollerPosition().z, 0);
    tapKey(dr::Key::A, 20);
    EXPECT_EQ(rollerPosition().z, 4.5f);

    data().controlType = 1;
    roller().ControlType();
    engine->input.setButton("RightMove", true);
    engine->frame(1.0 / 60);
    engine->input.setButton("RightMove", false);
    engine->frames(20);
    EXPECT_EQ(rollerPosition().z, 0);
}

// ---- health and death ----

TEST_F(RollerTest, HealthDrainsByGameTimeAndStaysWithinItsBounds) {
    start();
    steps(250);  // 5 s of game time
    EXPECT_NEAR(roller().health, 100 - 0.8f * 5, 1e-3);

    roller().health = 150;  // a health power-up at full health
    steps(1);
    EXPECT_EQ(roller().health, ui().startHealth);
    roller().boostingStorage = 500;
    steps(1);
    EXPECT_EQ(roller().boostingStorage, ui().startBoosterStorage);

    roller().health = -30;  // an obstacle hit below half health
    steps(1);
    EXPECT_EQ(roller().health, 0);
}

TEST_F(RollerTest, DeathRunsOnceEvenWhenHealthRisesAgain) {
    start();
    steps(3);
    roller().health = 0;  // exactly 0 ends the run
    steps(1);
    EXPECT_FALSE(roller().callDeathOnlyOnce);
    EXPECT_EQ(roller().forwardForce, 0);
    EXPECT_EQ(roller().boosterForce, 0);
    EXPECT_EQ(engine->find("Player"), nullptr);  // the explosion's holder switched itself off
    EXPECT_NE(engine->find("Explosion"), nullptr);
    EXPECT_TRUE(ui().deadScreenCanvas->enabled);
    EXPECT_EQ(engine->time.timeScale(), 0.5f);

    roller().health = 50;  // a zombie hit after death
    steps(10);
    roller().health = 0;
    steps(10);
    EXPECT_EQ(logCount("doubled coins 0"), 1);
    int explosions = 0;
    for (auto& o : engine->objects())
        if (o->name == "Explosion") ++explosions;
    EXPECT_EQ(explosions, 1);
}

TEST_F(RollerTest, TheDrumCoastsAfterDeath) {
    start();
    engine->seconds(3);
    roller().health = 0;
    steps(1);
    const float x = rollerPosition().x;
    engine->seconds(2);
    EXPECT_GT(rollerPosition().x, x);  // still rolling, slower and slower
}

TEST_F(RollerTest, HealthNeverEndsARunInTheCaptureScene) {
    start("Promo");
    EXPECT_EQ(roller().forwardForce, 4000);
    EXPECT_EQ(roller().health, 200);
    roller().health = 0;
    steps(20);
    EXPECT_TRUE(roller().callDeathOnlyOnce);
    EXPECT_FALSE(ui().deadScreenCanvas->enabled);
}

// ---- effects ----

struct SmokeCase {
    float health;
    bool light, heavy;
};

class DamageSmoke : public RollerTest, public testing::WithParamInterface<SmokeCase> {};

// The smoke reads the HUD's copy of health, made in the frame before the step.
TEST_P(DamageSmoke, ThickensAsHealthFalls) {
    const SmokeCase c = GetParam();
    start();
    roller().smokeDamage->play();
    roller().smokeDamge2->play();
    roller().health = c.health;
    engine->frame(0);
    steps(1);
    EXPECT_EQ(roller().smokeDamage->isPlaying(), c.light);
    EXPECT_EQ(roller().smokeDamge2->isPlaying(), c.heavy);
}

INSTANTIATE_TEST_SUITE_P(Roller, DamageSmoke,
                         testing::Values(SmokeCase{50, false, false}, SmokeCase{49, true, false},
                                         SmokeCase{20, true, false}, SmokeCase{19, true, true}));

TEST_F(RollerTest, DustRisesWhileTheDrumTouchesTheGround) {
    start();
    engine->seconds(1);
    EXPECT_TRUE(roller().underRollerEffect->isPlaying());
    const dr::Vec3 p = rollerPosition();
    placeRoller({p.x, p.y + 20, p.z});
    steps(2);
    EXPECT_FALSE(roller().underRollerEffect->isPlaying());
}

// ---- blood overlay ----

struct BloodCase {
    const char* name;
    std::vector<int> kills;
    std::vector<std::string> expected;  // the drum's blood texture after each count
};

class BloodOverlay : public RollerTest, public testing::WithParamInterface<BloodCase> {};

TEST_P(BloodOverlay, FollowsTheKillThresholds) {
    const BloodCase& c = GetParam();
    start();
    for (std::size_t i = 0; i < c.kills.size(); ++i) {
        ui().currentGameKills = c.kills[i];
        steps(1);
        EXPECT_EQ(bloodName(), c.expected[i]) << "after " << c.kills[i] << " kills";
    }
    EXPECT_TRUE(drum().isKeywordEnabled("_TEXTRUEALBEDO"));
}

INSTANTIATE_TEST_SUITE_P(
    Roller, BloodOverlay,
    testing::Values(
        BloodCase{"OneByOne",
                  {1, 2, 3, 4, 5, 6, 9, 10, 11, 19, 20, 21, 30},
                  {"", "blood01", "blood01", "blood01", "blood02", "blood02", "blood02", "blood03", "blood03", "blood03",
                   "blood04", "blood04", "blood04"}},
        // Jumping over 2 never applies the first overlay.
        BloodCase{"JumpOverTwo", {1, 3, 4, 5}, {"", "", "", "blood02"}},
        // Jumping over 3 leaves the flag cleared: 5 does nothing, 6 re-arms, 10 applies.
        BloodCase{"JumpOverThree", {2, 4, 5, 6, 10}, {"blood01", "blood01", "blood01", "blood01", "blood03"}}),
    [](const testing::TestParamInfo<BloodCase>& i) { return std::string(i.param.name); });

// ---- boost ----

TEST_F(RollerTest, BoostFlamesFollowTheButton) {
    start();
    steps(2);
    EXPECT_TRUE(roller().boosterFlameVerySmall->isPlaying());  // the pilot flame burns at rest
    engine->input.setButton("BoostButton", true);
    steps(10);
    EXPECT_TRUE(roller().boosterFlame->isPlaying());
    EXPECT_FALSE(roller().boosterFlameVerySmall->isPlaying());
    EXPECT_TRUE(roller().soundEffects[1]->isPlaying());
    EXPECT_NEAR(roller().boostingStorage, 40 - 10 * 0.02f, 1e-4);
    engine->input.setButton("BoostButton", false);
    steps(1);
    EXPECT_FALSE(roller().boosterFlame->isPlaying());
    EXPECT_TRUE(roller().boosterFlameVerySmall->isPlaying());
    EXPECT_FALSE(roller().soundEffects[1]->isPlaying());
}

// A tap shorter than a physics step: the step sees the press and the release together and
// must end in whatever state the button is in by then.
TEST_F(RollerTest, APressAndAReleaseSeenByOneStepEndInTheButtonsLastState) {
    struct Case {
        const char* name;
        std::vector<std::vector<bool>> frames;  // button changes fed before each step-less frame
        bool boosting;                          // the button's state when the step runs
    };
    const Case cases[] = {
        {"tap within one frame", {{true, false}}, false},
        {"tap over two frames", {{true}, {false}}, false},
        {"tap over three frames", {{true}, {}, {false}}, false},
        {"press, release, press", {{true}, {false, true}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        steps(2);
        for (const auto& changes : c.frames) {
            for (bool down : changes) engine->input.setButton("BoostButton", down);
            engine->frame(0.002);  // shorter than a step: no step runs
        }
        steps(1);
        MainRoller& r = roller();
        EXPECT_EQ(r.boosterFlame->isPlaying(), c.boosting);
        EXPECT_EQ(r.boosterFlameVerySmall->isPlaying(), !c.boosting);  // the pilot flame at rest
        EXPECT_FALSE(r.boosterFlameSmall->isPlaying());
        EXPECT_EQ(r.soundEffects[1]->isPlaying(), c.boosting);
        steps(5);  // and it stays so
        EXPECT_EQ(r.boosterFlame->isPlaying(), c.boosting);
        EXPECT_EQ(r.soundEffects[1]->isPlaying(), c.boosting);
        engine->input.setButton("BoostButton", false);
        steps(1);
    }
}

TEST_F(RollerTest, RunningOutWhileHoldingShowsTheEmptyDialogOnce) {
    start();
    engine->input.setButton("BoostButton", true);
    steps(2);
    roller().boostingStorage = 0.01f;
    steps(1);
    EXPECT_LT(roller().boostingStorage, 0);
    EXPECT_FALSE(roller().boosterFlame->isPlaying());
    EXPECT_TRUE(roller().EmptyPanel->activeSelf());
    EXPECT_EQ(roller().emptyDialogText->text, "Booster Empty");
    steps(20);
    EXPECT_EQ(roller().EmptyPanelAnm->triggerCount("Trigger"), 1);

    // Pressing again with nothing left re-arms the dialog and shows it at once.
    engine->input.setButton("BoostButton", false);
    steps(1);
    engine->input.setButton("BoostButton", true);
    steps(1);
    EXPECT_EQ(roller().EmptyPanelAnm->triggerCount("Trigger"), 2);
    EXPECT_FALSE(roller().boosterFlame->isPlaying());
}

TEST_F(RollerTest, BoostingPushesTheDrumFaster) {
    start();
    engine->seconds(4);
    const float x0 = rollerPosition().x;
    engine->seconds(2);
    const float cruising = rollerPosition().x - x0;
    engine->input.setButton("BoostButton", true);
    const float x1 = rollerPosition().x;
    engine->seconds(2);
    EXPECT_GT(rollerPosition().x - x1, cruising * 1.3f);
}

}  // namespace
