// The start of a run: the freeze, the instruction panels and the step that clears the
// tutorial, the countdown on real time at any frame rate, and the tutorial's settings
// acting on the running roller, lane buttons and camera.
#include "hud/ui_manager.hpp"
#include "menus/scene_fixture.hpp"
#include "menus/tutorial_manager.hpp"
#include "platform/media.hpp"
#include "vehicle/camera_follow.hpp"
#include "vehicle/main_roller.hpp"

#include <gtest/gtest.h>

#include <cmath>

using scenetest::SceneTest;

namespace {

// Plays the opening of a run in the InfiniteRoll scene, from the first moving frames to the
// freeze, then on through the panels or straight to the countdown. The freeze is seen as a time
// scale of 0, so waits are measured on the engine's real time, which goes on while game time
// stands still. Tests of the panels press the tutorial's handlers in the order a player meets
// them, and check its objects, animators, the save and the parts of the run it steers.
class TutorialTest : public SceneTest {
protected:
    TutorialManager& tutorial() { return component<TutorialManager>("TutorialManager"); }
    float timeScale() const { return engine->time.timeScale(); }
    // Runs frames until the game freezes; returns the real time of that frame.
    double runUntilFrozen(double frameTime) {
        // Stops after 1000 frames, about 16.7 seconds at 60 a second, so a run that never freezes
        // cannot hang the test. It raises no failure itself; the caller's checks have to notice.
        // If the game is already frozen, no frame is run.
        for (int i = 0; i < 1000 && timeScale() != 0; ++i) engine->frame(frameTime);
        return engine->time.realtimeSinceStartup();
    }
};

TEST_F(TutorialTest, AFirstRunFreezesOnTheFirstPanelWithThePauseButtonHidden) {
    load("InfiniteRoll");
    TutorialManager& t = tutorial();
    EXPECT_EQ(timeScale(), 1);  // the run moves for its first 0.1 s
    double frozenAt = runUntilFrozen(1.0 / 60);
    // The tolerance is two frames at 60 a second, so a freeze from about 0.067 to 0.133 seconds
    // passes.
    EXPECT_NEAR(frozenAt, 0.1, 1.0 / 30);
    EXPECT_TRUE(t.instructionPanel1->activeSelf());
    EXPECT_TRUE(t.instructionPanelAnimator1->getBool("Active"));
    EXPECT_FALSE(t.pauseButton->activeSelf());
    EXPECT_FALSE(t.startCounting->activeSelf());
    // Far longer than the 3.7 second countdown, so a countdown starting by itself would show up as
    // a time scale of 1.
    engine->seconds(10);
    EXPECT_EQ(timeScale(), 0);  // the panels wait for the player
}

TEST_F(TutorialTest, ThePanelsLeadToTheCountdownAndTheStepFromPanelTwoClearsTheTutorial) {
    load("InfiniteRoll");
    TutorialManager& t = tutorial();
    runUntilFrozen(1.0 / 60);

    press("TutorialManager.FromInstruction1IntoInstruction2");
    EXPECT_TRUE(t.instructionPanelAnimator1->getBool("Deactive"));
    EXPECT_TRUE(t.instructionPanel2->activeSelf());
    // The first step must not save; this zero also means that the saves counted at the end all
    // come from later steps.
    EXPECT_EQ(logCount("Game Saved"), 0);

    press("TutorialManager.FromInstruction2IntoInstruction3");
    // The flag is checked both in the live player data and in the save, since either could change
    // without the other.
    EXPECT_FALSE(player().activateTutorial);
    ASSERT_TRUE(readSave());
    EXPECT_FALSE(readSave()->activateTutorial);  // leaving the run now never shows it again
    EXPECT_TRUE(t.instructionPanel3->activeSelf());

    press("TutorialManager.FromInstruction3IntoSettings");
    EXPECT_TRUE(t.settingsPanel->activeSelf());
    EXPECT_TRUE(t.settingsMenuAnimator->getBool("Active"));
    EXPECT_EQ(t.swipeButton->gameObject().getComponent<dr::Image>()->sprite, t.onSwitchSprite);

    press("TutorialManager.CloseInstructionsAndSettings");
    EXPECT_TRUE(t.settingsMenuAnimator->getBool("Deactive"));
    EXPECT_TRUE(t.startCounting->activeSelf());
    EXPECT_TRUE(t.startCountingAnim->getBool("Start"));
    // Closing the settings only starts the countdown; the game stays frozen until it ends.
    EXPECT_EQ(timeScale(), 0);
    // Just past the 3.7 second release. The countdown object outlives it and must be gone by 4.85
    // seconds in all.
    engine->seconds(3.8);
    EXPECT_EQ(timeScale(), 1);
    EXPECT_TRUE(t.pauseButton->activeSelf());
    engine->seconds(1.05);
    EXPECT_FALSE(t.startCounting->activeSelf());
    EXPECT_EQ(logCount("Game Saved"), 3);
}

TEST_F(TutorialTest, TheCountdownReleasesTheGame3point7RealSecondsAfterTheFreezeAtAnyFrameRate) {
    for (double fps : {30.0, 60.0, 144.0}) {
        SCOPED_TRACE(fps);
        startGame();
        // With the tutorial already cleared, the freeze leads straight to the countdown and no
        // panel opens.
        writeSave([](PlayerData& p) { p.activateTutorial = false; });
        load("InfiniteRoll");
        const double dt = 1.0 / fps;
        const double frozenAt = runUntilFrozen(dt);
        TutorialManager& t = tutorial();
        EXPECT_TRUE(t.startCounting->activeSelf());
        EXPECT_FALSE(t.pauseButton->activeSelf());
        EXPECT_FALSE(t.instructionPanel1->activeSelf());
        // Game time at the freeze, compared after the release. The loop below gives up 5 seconds
        // after the freeze, so a countdown that never ends fails the upper bound instead of
        // hanging.
        const float frozenGameTime = engine->time.time();
        while (timeScale() == 0 && engine->time.realtimeSinceStartup() < frozenAt + 5) engine->frame(dt);
        const double releasedAt = engine->time.realtimeSinceStartup();
        EXPECT_GE(releasedAt, frozenAt + 3.7 - 1e-9);
        // The release can only be seen on a frame, so it may come up to one frame late: at 30
        // frames a second, between 3.7 and about 3.733 seconds. The 1e-9 absorbs rounding in the
        // summed times.
        EXPECT_LE(releasedAt, frozenAt + 3.7 + dt + 1e-9);
        EXPECT_FLOAT_EQ(engine->time.time(), frozenGameTime);  // no game time passed frozen
        EXPECT_TRUE(t.pauseButton->activeSelf());
    }
}

TEST_F(TutorialTest, TheTutorialsSettingsActOnTheRunningRollerLaneButtonsAndCamera) {
    load("InfiniteRoll");
    runUntilFrozen(1.0 / 60);
    press("TutorialManager.FromInstruction1IntoInstruction2");
    press("TutorialManager.FromInstruction2IntoInstruction3");
    press("TutorialManager.FromInstruction3IntoSettings");
    TutorialManager& t = tutorial();
    MainRoller& roller = *t.mainRoller;
    UIManager& hud = *t.uiManager;
    // The run must start on swipe control, or the press of the buttons choice below would prove no
    // change.
    ASSERT_TRUE(roller.isSwapControl);

    press("TutorialManager.ButtonsControl");
    EXPECT_FALSE(roller.isSwapControl);
    // The lane buttons are shown and hidden by scale, 1 or 0, rather than by switching their
    // objects off.
    EXPECT_EQ(hud.RightMove->transform.localScale, dr::Vec3(1));
    EXPECT_EQ(hud.leftMove->transform.localScale, dr::Vec3(1));
    EXPECT_EQ(readSave()->controlType, 1);
    press("TutorialManager.SwipeControl");
    EXPECT_TRUE(roller.isSwapControl);
    EXPECT_EQ(hud.RightMove->transform.localScale, dr::Vec3(0));

    press("TutorialManager.SideCamera");
    CameraFollow& camera = *t.camerFollow;
    EXPECT_EQ(camera.CameraLocationID, 1);
    // Read right after the press, with no frames run by the test, so the camera must already be in
    // its new place while the game is frozen.
    const dr::Vec3 r = roller.transform().position();
    const dr::Vec3 c = camera.transform().position();
    EXPECT_NEAR(c.x, r.x - 9, 1e-3);
    EXPECT_NEAR(c.y, r.y + 2, 1e-3);
    // Depth is a fixed world value, while x and y follow the roller: with the roller at x 20 and y
    // 1, the camera belongs at (11, 3, -12).
    EXPECT_NEAR(c.z, -12, 1e-3);
    EXPECT_EQ(readSave()->cameraLocationID, 1);
    EXPECT_EQ(t.sideCameraButton->gameObject().getComponent<dr::Image>()->sprite, t.onSwitchSprite);

    press("TutorialManager.MusicController");
    EXPECT_EQ(object("PlayerData").getComponent<dr::AudioSource>()->volume, 0);
}

}  // namespace
