// The settings menu: its switches show the saved choices, each choice saves at once, the
// music switch only turns the volume, and the menu opens and closes by its animation.
#include "menus/scene_fixture.hpp"
#include "menus/settings_manager.hpp"
#include "platform/media.hpp"

#include <gtest/gtest.h>

using scenetest::SceneTest;

namespace {

// Presses the main menu's settings handlers by component and method name in a loaded scene, then
// checks the pictures, the save and the log. A switch counts as on when its button shows the very
// texture the manager holds as its on sprite, compared by pointer. The tests that change the
// choices or the music first run half a second, past the moment the manager picks up its player
// data; the opening and closing test needs no wait.
class SettingsTest : public SceneTest {
protected:
    SettingsManager& settings() { return component<SettingsManager>("SettingsManager"); }
    static dr::Texture* picture(const dr::Ref<dr::Button>& b) {
        return b->gameObject().getComponent<dr::Image>()->sprite.get();
    }
    dr::Texture* on() { return settings().onSwitchSprite.get(); }
    dr::Texture* off() { return settings().offSwitchSprite.get(); }
};

TEST_F(SettingsTest, TheSwitchesShowTheSavedChoices0point4SecondsAfterStart) {
    struct Case {
        int controlType, camera;
        bool swipeOn, buttonsOn, behindOn, sideOn;
    };
    // Values outside 0 and 1 leave the pictures as the scene made them (all off).
    for (Case c : {Case{0, 0, true, false, true, false}, Case{1, 1, false, true, false, true},
                   Case{5, -1, false, false, false, false}}) {
        SCOPED_TRACE(c.controlType);
        startGame();
        // Written before the scene loads, so the choices are in place when the menu picks them up.
        writeSave([&](PlayerData& p) {
            p.controlType = c.controlType;
            p.cameraLocationID = c.camera;
        });
        load("MainMenu");
        SettingsManager& s = settings();
        // Brackets the 0.4 second delay: nothing is there at 0.35, and the data must have arrived
        // by 0.45.
        engine->seconds(0.35);
        EXPECT_FALSE(s.playerData);
        engine->seconds(0.1);
        ASSERT_TRUE(s.playerData);
        // Compares two truths, so a false entry demands that the on sprite is absent. For 5 and -1
        // all four are false.
        EXPECT_EQ(picture(s.swipeButton) == on(), c.swipeOn);
        EXPECT_EQ(picture(s.buttonsButton) == on(), c.buttonsOn);
        EXPECT_EQ(picture(s.BehindCameraButton) == on(), c.behindOn);
        EXPECT_EQ(picture(s.sideCameraButton) == on(), c.sideOn);
    }
}

TEST_F(SettingsTest, EveryChoiceIsSavedAtOnceAndFlipsItsSwitch) {
    load("MainMenu");
    engine->seconds(0.5);
    SettingsManager& s = settings();
    press("SettingsManager.ButtonsControl");
    press("SettingsManager.SideCamera");
    // Pressing one choice must also turn its partner off, hence both pictures of each pair are
    // checked.
    EXPECT_EQ(picture(s.buttonsButton), on());
    EXPECT_EQ(picture(s.swipeButton), off());
    EXPECT_EQ(picture(s.sideCameraButton), on());
    EXPECT_EQ(picture(s.BehindCameraButton), off());
    ASSERT_TRUE(readSave());
    EXPECT_EQ(readSave()->controlType, 1);
    EXPECT_EQ(readSave()->cameraLocationID, 1);

    // Going back to the first choices proves that 0 is written as well as 1.
    press("SettingsManager.SwipeControl");
    press("SettingsManager.BehindCamera");
    EXPECT_EQ(picture(s.swipeButton), on());
    EXPECT_EQ(picture(s.BehindCameraButton), on());
    EXPECT_EQ(readSave()->controlType, 0);
    EXPECT_EQ(readSave()->cameraLocationID, 0);
    // Four presses, one save each: none is skipped or batched.
    EXPECT_EQ(logCount("Game Saved"), 4);
}

TEST_F(SettingsTest, TheMusicSwitchTurnsTheMainMusicsVolumeAndIsNotSaved) {
    load("MainMenu");
    engine->seconds(0.5);
    // The music source sits on the PlayerData object, not on the settings manager.
    auto& music = *object("PlayerData").getComponent<dr::AudioSource>();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(music.loop);
    press("SettingsManager.MusicController");
    EXPECT_EQ(music.volume, 0);
    press("SettingsManager.MusicController");
    EXPECT_EQ(music.volume, 1);
    // Called directly with false while the volume is 1, so the drop to 0 comes from this call.
    settings().MusicController(false);
    EXPECT_EQ(music.volume, 0);
    EXPECT_EQ(logCount("Game Saved"), 0);

    startGame();  // the next game start plays at the scene's volume
    load("MainMenu");
    // The volume was left at 0 above, so 1 here shows that the mute did not carry over. The object
    // is looked up again because the scene was loaded anew.
    EXPECT_EQ(object("PlayerData").getComponent<dr::AudioSource>()->volume, 1);
}

TEST_F(SettingsTest, TheMenuOpensWithItsLayerAndClosesByItsAnimation) {
    load("MainMenu");
    SettingsManager& s = settings();
    EXPECT_FALSE(s.settingsCanvas->enabled);
    press("SettingsManager.SettingsMenuActivation");
    EXPECT_TRUE(s.settingsCanvas->enabled);
    EXPECT_TRUE(s.settingsMenuAnimator->getBool("Active"));
    EXPECT_FALSE(s.settingsMenuAnimator->getBool("Deactive"));
    press("SettingsManager.SettingsMenuDeActivation");
    // Closing leaves the canvas enabled at first, with only the animator's flags swapped.
    EXPECT_TRUE(s.settingsCanvas->enabled);
    EXPECT_FALSE(s.settingsMenuAnimator->getBool("Active"));
    EXPECT_TRUE(s.settingsMenuAnimator->getBool("Deactive"));
    press("SettingsManager.SettingsMenuActivation");
    // Reopening has to clear the closing flag, or both flags would be set together.
    EXPECT_FALSE(s.settingsMenuAnimator->getBool("Deactive"));
}

}  // namespace
