// Escape and a gamepad's back on the game's own screens: one screen back at a time, and a
// question before the game quits.
#include "platform/sdl/input_mapper.hpp"

#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "scenes/build_list.hpp"
#include "support/test_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dr;

namespace {

// Runs the game's own scenes instead of hand-made layers, with a data directory for saves that is
// removed after each test.
class MenuKeys : public testing::Test {
protected:
    std::filesystem::path dir = testsupport::freshTestDir("drumroll_menu_keys");
    Engine e;
    sdl::InputMapper mapper;

    MenuKeys() {
        // Set before a scene is loaded, so what the game saves lands in the test's directory.
        e.persistentDataPath = dir.string();
        e.setBuildList(gameBuildList());
        e.log.setEcho([](const LogEntry&) {});
        // The same size that escape() passes to handleEvent.
        e.input.setScreenSize(1280, 720);
    }
    ~MenuKeys() override { std::filesystem::remove_all(dir); }

    void load(const std::string& scene) {
        e.loadSceneNow(scene);
        frames(5);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            mapper.beginFrame(e);
            e.frame(1.0 / 60);
        }
    }
    void escape() {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        mapper.handleEvent(ev, e, 1280, 720, 1280, 720);
        ev.type = SDL_KEYUP;
        mapper.handleEvent(ev, e, 1280, 720, 1280, 720);
        // Thirty frames are half a second of game time, which lets a screen change finish before
        // the caller looks.
        frames(30);
    }
    bool layerShown(const std::string& name) {
        GameObject* o = e.find(name);
        // A missing object counts as not shown, but one that is found must have a Canvas.
        return o && o->getComponent<Canvas>()->enabled;
    }
};

TEST_F(MenuKeys, EscapeStepsBackThroughTheMainMenuAndAsksBeforeQuitting) {
    load("MainMenu");
    ASSERT_FALSE(layerShown("QuitConfirmCanvas"));
    // Calls the button directly, so these tests depend on the mapper for Escape alone.
    e.find("SettingsButton")->getComponent<Button>()->press();
    frames(30);
    GameObject* settings = e.find("SettingsPanel");
    ASSERT_TRUE(settings && isOnScreen(*settings));

    escape();  // settings -> menu
    EXPECT_FALSE(isOnScreen(*settings));
    EXPECT_FALSE(layerShown("QuitConfirmCanvas"));

    escape();  // menu -> the question
    EXPECT_TRUE(layerShown("QuitConfirmCanvas"));
    EXPECT_FALSE(e.quitting());
    escape();  // the question -> menu, still running
    EXPECT_FALSE(layerShown("QuitConfirmCanvas"));
    EXPECT_FALSE(e.quitting());

    // Brings the question up again, since the last Escape closed it.
    escape();
    // No save exists before the quit, so the file found at the end must have been written by
    // quitting.
    ASSERT_FALSE(std::filesystem::exists(dir / "playerData.data"));
    e.find("QuitConfirmQuit")->getComponent<Button>()->press();
    frames(1);
    EXPECT_TRUE(e.quitting());
    // The game's one quit: the game saved and stopped.
    EXPECT_TRUE(e.stopped());
    EXPECT_TRUE(std::filesystem::exists(dir / "playerData.data"));
}

TEST_F(MenuKeys, EscapeLeavesTheLevelChoiceAndTheGarageForTheMenu) {
    load("MainMenu");
    e.find("PlayButton")->getComponent<Button>()->press();
    frames(30);
    GameObject* levels = e.find("LevelsScroller");
    ASSERT_TRUE(levels && isOnScreen(*levels));
    // Escape closes the level choice first; the question must not appear on the same press.
    escape();
    EXPECT_FALSE(isOnScreen(*levels));
    EXPECT_FALSE(layerShown("QuitConfirmCanvas"));

    load("Garage");
    escape();
    // Extra frames for the scene change to the menu to complete before the active scene is
    // checked.
    frames(5);
    EXPECT_EQ(e.activeSceneName(), "MainMenu");
}

}  // namespace
