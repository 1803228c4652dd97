// The game end to end in a window, as a player meets it: the main menu, the forest level
// started through its button, the tutorial and the countdown, a lane change, death, and
// the death screen, checked on the pictures drawn.
#include "app/ui_driver.hpp"
#include "gui/gui_fixture.hpp"
#include "hud/ui_manager.hpp"
#include "vehicle/main_roller.hpp"

#include <gtest/gtest.h>

using namespace drtest;

namespace {
// Presses the on-screen button bound to `op` the way a finger would (it must be shown).
bool press(dr::Engine& e, const std::string& op, const std::string& arg = {}) {
    dr::Button* b = dr::app::findOnScreenButton(e, op, arg);
    if (b) b->press();
    return b != nullptr;
}
}  // namespace

TEST(EndToEnd, MenuToForestRunToDeathScreen) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    dr::Engine& e = game.engine();
    game.load("MainMenu");
    game.frames(30);
    Picture menu = game.picture("e2e_menu");
    EXPECT_GT(menu.colourCount(), 20) << "the menu draws something";

    ASSERT_TRUE(press(e, "MainMenuManager.ActivateLevelCanvas"));
    game.frames(20);
    ASSERT_TRUE(press(e, "MainMenuManager.StartInfiniteGame", "InfiniteRoll"));
    game.frames(60 * 3 + 30);  // the loading screen's 3 s
    ASSERT_EQ(e.activeSceneName(), "InfiniteRoll");

    // A fresh save shows the tutorial: walk through its panels.
    for (const char* op : {"TutorialManager.FromInstruction1IntoInstruction2", "TutorialManager.FromInstruction2IntoInstruction3",
                           "TutorialManager.FromInstruction3IntoSettings", "TutorialManager.CloseInstructionsAndSettings"}) {
        game.frames(20);
        ASSERT_TRUE(press(e, op)) << op;
    }
    game.frames(60 * 4 + 10);  // the countdown's 3.7 s of real time
    EXPECT_EQ(e.time.timeScale(), 1.0f);
    auto* roller = e.findComponent<MainRoller>("MainRoller");
    ASSERT_NE(roller, nullptr);
    Picture run = game.picture("e2e_run");
    EXPECT_GT(run.colourCount(), 60);
    // The health bar sits top left and is green at full health; the sky is above the road.
    Vec3 bar = run.mean(0.06f, 0.03f, 0.25f, 0.05f);
    EXPECT_GT(bar.y, 0.6f);
    EXPECT_GT(bar.y, bar.x + 0.3f);

    // A lane change to the left (+z).
    const float z0 = roller->transform().position().z;
    game.frames(2, [](dr::Engine& en, int f) { en.input.setKey(dr::Key::A, f == 0); });
    game.frames(30);
    EXPECT_NEAR(roller->transform().position().z, z0 + 4.5f, 0.01f);

    // The run ends when health is gone; the death screen shows the results.
    roller->health = 0;
    game.frames(90);
    auto* ui = e.findComponent<UIManager>("UIManager");
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->deadScreenCanvas->enabled);
    EXPECT_EQ(ui->deadScreenTitle->text, "You Are Dead");
    EXPECT_EQ(e.time.timeScale(), 0.5f);
    Picture dead = game.picture("e2e_dead");
    EXPECT_GT(dead.colourCount(), 20);
    // The death screen's panel covers the middle of the screen: it differs from the run.
    Vec3 mid = dead.mean(0.35f, 0.35f, 0.65f, 0.65f), before = run.mean(0.35f, 0.35f, 0.65f, 0.65f);
    EXPECT_GT(std::abs(mid.x - before.x) + std::abs(mid.y - before.y) + std::abs(mid.z - before.z), 0.05f);
    // The HUD behind it, still counting, is veiled: its green health bar no longer reads.
    Vec3 barDead = dead.mean(0.06f, 0.03f, 0.25f, 0.05f);
    EXPECT_LT(barDead.y, bar.y * 0.4f);
}
