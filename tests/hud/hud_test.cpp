// The run HUD: bars and numbers, gain flashes, the pause menu, the death screen with its
// real-time count-up, and every way out of a run.
#include "core/saving_data_system.hpp"
#include "vehicle/run_fixture.hpp"

#include <string>
#include <vector>

using namespace runtest;

namespace {

// The tests call start() first and reach ui(), roller() and data() after it. show() then refreshes
// the HUD with no time passing, while die() and realSeconds() move the run on.
class HudTest : public RunFixture {
protected:
    // Shows the HUD for the roller's values as they are now, without a physics step.
    void show() { engine->frame(0); }
    // Counts log lines, not files. A test whose earlier steps may already have saved takes the
    // count first and checks the difference.
    int saves() const { return logCount("Game Saved"); }
    // Setting the health alone does not end the run: the death is noticed by the step that
    // follows. Afterwards the time scale is 0.5 and, with player data present, the death has
    // already been saved once.
    void die() {
        roller().health = 0;
        steps(1);
    }
    // Real seconds at 60 frames per second, whatever the time scale.
    void realSeconds(double s) { engine->seconds(s); }
};

// ---- bars and numbers ----

struct BandCase {
    // Out of a full health of 100.
    float health;
    // Expected channels on a scale of 0 to 255; blue is expected to be 0 in all the cases.
    float red, green;
};

class HealthBands : public HudTest, public testing::WithParamInterface<BandCase> {};

// Three bands: green from half of full health up, yellow from one fifth up to that, red below. So
// 50 is still green, 49.9 gives (255, 200, 0) and 19 gives (255, 0, 0).
TEST_P(HealthBands, ColourTheBarByTheShareOfFullHealth) {
    const BandCase c = GetParam();
    start();
    // An alpha that is neither 0 nor 1 shows whether the recolouring keeps it or writes its own.
    ui().healthBarFill->color.a = 0.7f;
    roller().health = c.health;
    show();
    const dr::Color col = ui().healthBarFill->color;
    EXPECT_EQ(col.r, c.red);
    EXPECT_EQ(col.g, c.green);
    EXPECT_EQ(col.b, 0);
    EXPECT_EQ(col.a, 0.7f);  // the alpha stays as it was
    // The fill follows the exact share, not the band: 49.9 of 100 fills 0.499 of the bar.
    EXPECT_FLOAT_EQ(ui().healthBarFill->fillAmount, c.health / 100);
}

// One fifth in single precision lies just above 0.2 in double precision: 20 of 100 is yellow.
INSTANTIATE_TEST_SUITE_P(Hud, HealthBands,
                         testing::Values(BandCase{100, 0, 255}, BandCase{50, 0, 255}, BandCase{49.9f, 255, 200},
                                         BandCase{20, 255, 200}, BandCase{19, 255, 0}, BandCase{0, 255, 0}));

struct NumberCase {
    // Given to both health and booster, which must be written by the same rounding.
    float value;
    const char* shown;
};

class ShownNumbers : public HudTest, public testing::WithParamInterface<NumberCase> {};

// Rounding halves upwards would turn 2.5 into "3" and 0.5 into "1"; to the even neighbour they
// become "2" and "0", while 3.5 becomes "4".
TEST_P(ShownNumbers, RoundHalvesToEven) {
    const NumberCase c = GetParam();
    start();
    roller().health = c.value;
    roller().boostingStorage = c.value;
    show();
    EXPECT_EQ(ui().healthAmountText->text, c.shown);
    EXPECT_EQ(ui().boosterAmountText->text, c.shown);
}

// The last case guards the sign: a value just below zero must read "0", not "-0".
INSTANTIATE_TEST_SUITE_P(Hud, ShownNumbers,
                         testing::Values(NumberCase{2.5f, "2"}, NumberCase{3.5f, "4"}, NumberCase{0.5f, "0"},
                                         NumberCase{99.51f, "100"}, NumberCase{-0.01f, "0"}));

TEST_F(HudTest, ShowsScoreKillsAmmoAndTheThreeBars) {
    start();
    ui().CurrentGameKills();
    ui().CurrentGameKills();
    weapon().ammo = 7;
    roller().boostingStorage = 10;
    show();
    EXPECT_EQ(ui().currnetGameKillsText->text, "2");
    EXPECT_EQ(ui().ammoStorageText->text, "7");
    // A full booster holds 40 units, so 10 of them fill a quarter of the bar.
    EXPECT_FLOAT_EQ(ui().boosterFillImage->fillAmount, 10.0f / 40);
    EXPECT_FLOAT_EQ(ui().fuelBarFill->fillAmount, 1);  // nothing burns fuel
    EXPECT_EQ(ui().currentBoosterStorage, 10);
    EXPECT_EQ(ui().currentHealth, roller().health);
    EXPECT_EQ(ui().currentGameScoreText->text, dr::formatGeneral(ui().currentGameScoreValue));
    // Coins have no text among those checked here, so the count itself is read.
    ui().CurrentGameCoinsAdd();
    EXPECT_EQ(ui().currentGameCoinsValue, 1);
}

// The numbers are made again only when their value changed or something else wrote the text;
// either way every frame ends with the text of the value as it is.
TEST_F(HudTest, EachNumberShowsItsValueAfterEveryFrameWhateverWroteItsText) {
    // Each round below sets the values, runs one show() and compares all the texts, so a refresh
    // skipped wrongly leaves an old text behind and fails.
    start();
    using Texts = std::vector<std::string>;
    // The score is the distance the frame worked out: its text is that value's.
    auto texts = [&] {
        // The score cannot be set by hand like the other four, since the frame recomputes it. It
        // is therefore compared with its own value on each call of this lambda.
        EXPECT_EQ(ui().currentGameScoreText->text, dr::formatGeneral(ui().currentGameScoreValue));
        return Texts{ui().currnetGameKillsText->text, ui().ammoStorageText->text, ui().healthAmountText->text,
                     ui().boosterAmountText->text};
    };
    // Writes straight to the fields the HUD reads, bypassing the methods that normally change
    // them, so the HUD has to notice the change by itself.
    auto set = [&](int kills, int ammo, float health, float booster) {
        ui().currentGameKills = kills;
        weapon().ammo = ammo;
        roller().health = health;
        roller().boostingStorage = booster;
    };
    set(2, 7, 80, 10);
    show();
    EXPECT_EQ(texts(), (Texts{"2", "7", "80", "10"}));
    show();  // nothing changed
    EXPECT_EQ(texts(), (Texts{"2", "7", "80", "10"}));
    set(3, 6, 79.6f, 0);
    show();
    // Health went from 80 to 79.6: the value changed, yet its rounded text is still "80".
    EXPECT_EQ(texts(), (Texts{"3", "6", "80", "0"}));
    // Written by someone else, the values unchanged: shown again.
    for (auto* t : {&ui().currnetGameKillsText->text, &ui().ammoStorageText->text, &ui().healthAmountText->text,
                    &ui().boosterAmountText->text, &ui().currentGameScoreText->text})
        *t = "?";
    // The values equal those of the last frame, so comparing values alone would leave the "?"
    // standing; the text on screen has to be looked at too.
    show();
    EXPECT_EQ(texts(), (Texts{"3", "6", "80", "0"}));
    // Back to the first values.
    set(2, 7, 80, 10);
    // Values shown two rounds ago count as changed again, because only the latest ones are on
    // screen.
    show();
    EXPECT_EQ(texts(), (Texts{"2", "7", "80", "10"}));
}

struct GainCase {
    // The kind as passed to the HUD; the four numbers below are how often each trigger is expected
    // to have fired.
    const char* type;
    int health, damage, booster, ammo;
};

class GainFlashes : public HudTest, public testing::WithParamInterface<GainCase> {};

// Health and damage share one animator and differ only in the trigger's name, so both names are
// counted on it. The zeros matter as much as the ones: no other flash may fire.
TEST_P(GainFlashes, FireTheFlashOfTheirKind) {
    const GainCase c = GetParam();
    start();
    ui().HealthBoosterAmmoAddingAnimation(c.type);
    EXPECT_EQ(ui().healthGainAnimator->triggerCount("Trigger"), c.health);
    EXPECT_EQ(ui().healthGainAnimator->triggerCount("DamageTrigger"), c.damage);
    EXPECT_EQ(ui().boosterGainAnimator->triggerCount("Trigger"), c.booster);
    EXPECT_EQ(ui().ammoGainAnimator->triggerCount("Trigger"), c.ammo);
}

// "Health" with a capital fires nothing, as the kind is matched with its case.
INSTANTIATE_TEST_SUITE_P(Hud, GainFlashes,
                         testing::Values(GainCase{"health", 1, 0, 0, 0}, GainCase{"damage", 0, 1, 0, 0},
                                         GainCase{"booster", 0, 0, 1, 0}, GainCase{"ammo", 0, 0, 0, 1},
                                         GainCase{"Health", 0, 0, 0, 0}));

// ---- pause ----

TEST_F(HudTest, PauseSavesAndStopsTheWorldResumeHidesTheMenuHalfASecondLater) {
    start();
    engine->seconds(1);
    const int before = saves();
    ui().PauseGame();
    EXPECT_EQ(saves(), before + 1);
    EXPECT_TRUE(ui().pauseCanvas->enabled);
    EXPECT_FALSE(ui().mobileControlsCanvas->enabled);
    EXPECT_TRUE(ui().PauseMenuAnimator->getBool("IsPaused"));
    EXPECT_FALSE(ui().PauseMenuAnimator->getBool("IsResumed"));
    // Taken after the pause, so the two seconds that follow must leave both exactly as they are;
    // the comparison allows no tolerance.
    const dr::Vec3 p = rollerPosition();
    const float health = roller().health;
    engine->seconds(2);
    EXPECT_EQ(rollerPosition(), p);
    EXPECT_EQ(roller().health, health);

    // Time and the touch controls come back at once. Only the pause canvas lingers, so that its
    // closing animation can be seen.
    ui().ResumeGame();
    EXPECT_EQ(engine->time.timeScale(), 1);
    EXPECT_TRUE(ui().mobileControlsCanvas->enabled);
    EXPECT_TRUE(ui().PauseMenuAnimator->getBool("IsResumed"));
    // 0.4 s and then 0.6 s after resuming lie on either side of the half second at which the
    // canvas is hidden.
    engine->seconds(0.4);
    EXPECT_TRUE(ui().pauseCanvas->enabled);  // its closing animation is still playing
    engine->seconds(0.2);
    EXPECT_FALSE(ui().pauseCanvas->enabled);
    EXPECT_GT(rollerPosition().x, p.x);
}

TEST_F(HudTest, PauseWithoutPlayerDataSkipsTheSave) {
    // Must be cleared before start(), which sets up the run with or without player data.
    withPlayerData = false;
    start();
    ui().PauseGame();
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(ui().pauseCanvas->enabled);
    // The world stops all the same: the missing save must not cut the pause short.
    EXPECT_EQ(engine->time.timeScale(), 0);
}

// ---- the ways out ----

struct WayOut {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // A pointer to the member lets one test body call any of the three exits.
    void (UIManager::*op)();
    bool fromDeath;  // else from the pause menu
    const char* scene;
};

class WaysOut : public HudTest, public testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, ResetTheTimeScaleAndLoadTheirScene) {
    const WayOut c = GetParam();
    start();
    engine->seconds(0.5);
    if (c.fromDeath)
        die();
    else
        ui().PauseGame();
    // Pausing leaves 0 and dying leaves 0.5. Were the scale already 1 here, the check after the
    // exit would prove nothing.
    ASSERT_NE(engine->time.timeScale(), 1);
    (ui().*c.op)();
    EXPECT_EQ(engine->time.timeScale(), 1);
    // The exit only asks for the scene; the load is carried out by the next frame.
    engine->frame(1.0 / 60);
    EXPECT_EQ(engine->activeSceneName(), c.scene);
    // The first load is the one by start(). Counting them is what shows a restart, since the
    // scene's name is "InfiniteRoll" both before and after it.
    EXPECT_EQ(engine->sceneLoads(), 2);
}

INSTANTIATE_TEST_SUITE_P(Hud, WaysOut,
                         testing::Values(WayOut{"RestartPaused", &UIManager::RestartCurrentGame, false, "InfiniteRoll"},
                                         WayOut{"RestartDead", &UIManager::RestartCurrentGame, true, "InfiniteRoll"},
                                         WayOut{"MenuPaused", &UIManager::ReturnToMainMenu, false, "MainMenu"},
                                         WayOut{"MenuDead", &UIManager::ReturnToMainMenu, true, "MainMenu"},
                                         WayOut{"GaragePaused", &UIManager::GoToGarage, false, "Garage"},
                                         WayOut{"GarageDead", &UIManager::GoToGarage, true, "Garage"}),
                         [](const testing::TestParamInfo<WayOut>& i) { return std::string(i.param.name); });

// Quitting from the death screen during the count-up keeps the whole credit, saved once.
TEST_F(HudTest, QuitDuringTheCountUpCreditsTheRestAndSavesOnce) {
    start();
    data().totalCoinsValue = 100;
    ui().currentGameCoinsValue = 50;
    die();
    // The count-up waits one real second after the death, so 1.2 s falls in the middle of it.
    realSeconds(1.2);
    // Strictly between 100 and 150 means part of the 50 coins has been credited. At either end the
    // quit would not interrupt anything.
    ASSERT_GT(data().totalCoinsValue, 100);
    ASSERT_LT(data().totalCoinsValue, 150);
    const int before = saves();
    ui().QuitGame();
    EXPECT_TRUE(engine->stopped());
    EXPECT_EQ(saves(), before + 1);
    // Read back from the save, since the total in memory could be right while an older one had
    // been written.
    auto saved = SavingDataSystem::LoadPlayerData(*engine);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->totalCoinsValue, 150);
}

// ---- the death screen ----

TEST_F(HudTest, TheDeathScreenOpensOnceWithTheResults) {
    start();
    engine->seconds(1);
    ui().currentGameCoinsValue = 3;
    ui().CurrentGameKills();
    const int before = saves();
    die();
    EXPECT_EQ(saves(), before + 1);
    EXPECT_TRUE(ui().deadScreenCanvas->enabled);
    EXPECT_FALSE(ui().mobileControlsCanvas->enabled);
    EXPECT_FALSE(ui().pauseButton->activeSelf());
    EXPECT_TRUE(ui().deadScreenAnimator->getBool("isDead"));
    EXPECT_EQ(ui().deadScreenTitle->text, "You Are Dead");
    EXPECT_EQ(ui().resultScoreText->text, dr::formatGeneral(ui().currentGameScoreValue));
    EXPECT_EQ(ui().resultCoinsText->text, "3");
    EXPECT_EQ(ui().resultKillsText->text, "1");
    EXPECT_TRUE(ui().doubleText->activeSelf());
    EXPECT_TRUE(ui().doubleTextAnimator->getBool("activate"));
    EXPECT_EQ(engine->time.timeScale(), 0.5f);
    // Health stays at 0 during these steps. Opening the screen again would start a second credit
    // and log its line twice.
    steps(30);
    EXPECT_EQ(logCount("doubled coins 3"), 1);
}

struct TitleCase {
    const char* deadOrfuel;
    // Empty when the title the scene came with is expected to stay.
    const char* title;
};

class DeathTitles : public HudTest, public testing::WithParamInterface<TitleCase> {};

TEST_P(DeathTitles, SayWhyTheRunEnded) {
    start();
    // Read before the call, for the case in which the title must not change.
    const std::string sceneTitle = ui().deadScreenTitle->text;
    ui().DeadScreen(GetParam().deadOrfuel);
    EXPECT_EQ(ui().deadScreenTitle->text, *GetParam().title ? GetParam().title : sceneTitle);
}

// "dead" in lower case is not a known reason, so it leaves the title alone.
INSTANTIATE_TEST_SUITE_P(Hud, DeathTitles,
                         testing::Values(TitleCase{"Dead", "You Are Dead"}, TitleCase{"Fuel", "Out of Fuel"},
                                         TitleCase{"dead", ""}));

TEST_F(HudTest, TheSecondCreditCountsUpInRealTimeAndSaves) {
    start();
    ui().currentGameCoinsValue = 5;
    die();
    // The world runs at half speed here. A wait measured in game time would take two real seconds
    // instead of one, and the checks at 1.1 s would fail.
    ASSERT_EQ(engine->time.timeScale(), 0.5f);
    const int before = saves();
    EXPECT_TRUE(engine->log.contains("doubled coins 5"));
    realSeconds(0.9);
    EXPECT_FALSE(ui().DoubledAmountText->activeSelf());
    EXPECT_EQ(data().totalCoinsValue, 0);
    realSeconds(0.2);  // 1.1 s: the count-up has begun
    EXPECT_TRUE(ui().DoubledAmountText->activeSelf());
    EXPECT_GT(data().totalCoinsValue, 0);
    // Strictly less than 5: the coins arrive one after another, not in one sum.
    EXPECT_LT(data().totalCoinsValue, 5);
    realSeconds(0.3);
    EXPECT_EQ(data().totalCoinsValue, 5);
    EXPECT_EQ(ui().doubledAmountText->text, "+ 5");
    // The running total is logged at each coin. One line for each of 1 to 5 means that no coin was
    // skipped or credited twice.
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(logCount("Added so Far " + std::to_string(k)), 1);
    // One save for the whole count-up, not one per coin.
    EXPECT_EQ(saves(), before + 1);
}

TEST_F(HudTest, ARunWithoutCoinsShowsTheLabelAddsNothingAndSaves) {
    start();
    die();
    // Taken after die(), because the death itself has already saved.
    const int before = saves();
    const std::string sceneText = ui().doubledAmountText->text;
    realSeconds(1.1);
    EXPECT_TRUE(ui().DoubledAmountText->activeSelf());
    // With nothing to count the label appears but keeps the text it had in the scene.
    EXPECT_EQ(ui().doubledAmountText->text, sceneText);
    EXPECT_EQ(data().totalCoinsValue, 0);
    EXPECT_EQ(saves(), before + 1);
}

// Leaving before the count-up is over gives the rest of the credit at once and saves it.
TEST_F(HudTest, LeavingDuringTheCountUpCreditsTheRestAndSaves) {
    start();
    data().totalCoinsValue = 100;
    ui().currentGameCoinsValue = 50;
    die();
    realSeconds(1.2);
    const int partial = data().totalCoinsValue;
    // Makes sure the exit really interrupts the count-up, with some coins credited and some still
    // owed.
    ASSERT_GT(partial, 100);
    ASSERT_LT(partial, 150);
    const int before = saves();
    ui().ReturnToMainMenu();
    engine->frame(1.0 / 60);
    ASSERT_EQ(engine->activeSceneName(), "MainMenu");
    EXPECT_EQ(data().totalCoinsValue, 150);
    EXPECT_EQ(saves(), before + 1);
    // A count-up still running after the exit would add its coins a second time and push the total
    // past 150.
    engine->seconds(3);
    EXPECT_EQ(data().totalCoinsValue, 150);

    // What was saved is what a new game start reads.
    engine.reset();
    // The first engine is gone by now, so the total can only come from the save in the shared data
    // folder.
    dr::Engine next;
    next.persistentDataPath = dir.string();
    // Keeps this engine's log out of the test output.
    next.log.setEcho([](const dr::LogEntry&) {});
    dr::GameObject& o = next.spawn("PlayerData", [](dr::GameObject& g) { g.addComponent<PlayerData>(); });
    next.frames(1);
    EXPECT_EQ(o.getComponent<PlayerData>()->totalCoinsValue, 150);
}

TEST_F(HudTest, TheRunWorksWithoutTheTopBar) {
    start();
    // The run scene has no top bar, so the reference is empty and the HUD has to work without it.
    EXPECT_FALSE(ui().topBarCanvac);
    engine->seconds(1);
    EXPECT_GT(distance().currentGameScoreValue, 0);
}

}  // namespace
