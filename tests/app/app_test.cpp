// The command line, scripted input and the headless jobs, driven as a user would.
#include "app/autopilot.hpp"
#include "app/cli.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "app/script.hpp"
#include "app/ui_driver.hpp"
#include "core/player_data.hpp"
#include "core/saving_data_system.hpp"
#include "hud/ui_manager.hpp"
#include "platform/headless/headless_backend.hpp"
#include "vehicle/main_roller.hpp"

#include "support/test_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace dr;
using namespace dr::app;

namespace {
struct TempDir {
    std::string path = testsupport::freshTestDir("drumroll_app").string();
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::optional<Options> parse(std::vector<std::string> args, std::string& err) {
    std::ostringstream e;
    auto o = parseOptions(args, e);
    err = e.str();
    return o;
}
}  // namespace

TEST(CommandLine, BadOptionsGetOneLineNamingThem) {
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"}, {"--seed", "abc"}, {"--seed"}, {"--level", "moon"}, {"--window", "12x"},
        {"--seconds", "-3"}, {"--ad-game-id", "12345"}, {"--store-package", "com.x;rm -rf"}, {"--runs", "3"},
        {"simulate", "--runs", "0"}};
    for (auto& args : bad) {
        std::string err;
        EXPECT_FALSE(parse(args, err)) << args[0];
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(args.back() == "0" ? "--runs" : args[0] == "simulate" ? args[1] : args[0]), std::string::npos)
            << err;
    }
}

TEST(CommandLine, GoodOptionsAreTaken) {
    std::string err;
    auto o = parse({"--headless", "--seed", "42", "--level", "desert", "--seconds", "30", "--json", "--data-dir", "/x"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(*o->seed, 42u);
    EXPECT_EQ(o->level, "desert");
    EXPECT_EQ(o->seconds, 30);
    EXPECT_TRUE(o->json);
    EXPECT_EQ(o->dataDir, "/x");
    auto s = parse({"simulate", "--runs", "5", "--upgrades", "5"}, err);
    ASSERT_TRUE(s) << err;
    EXPECT_TRUE(s->simulate);
    EXPECT_EQ(s->runs, 5);
    EXPECT_EQ(s->upgrades, 5);
}

TEST(Script, MalformedLinesAreRefusedByNumberBeforeAnythingRuns) {
    const std::vector<std::string> names = sceneNames();
    const std::pair<const char*, int> bad[] = {
        {"wait 1\nfly away\n", 2},           {"scene Nowhere\n", 1},     {"wait\n", 1},
        {"frames 2.5\n", 1},                 {"key Q\n", 1},             {"button LeftMove sideways\n", 1},
        {"swipe up\n", 1},                   {"press NoDot\n", 1},       {"autopilot maybe\n", 1},
        {"quit now\n", 1},                   {"\n\n# note\npress A.B c d\n", 4}};
    for (auto [text, line] : bad) {
        std::string error;
        EXPECT_FALSE(parseScript(text, names, error)) << text;
        EXPECT_EQ(error.rfind("line " + std::to_string(line) + ":", 0), 0u) << error;
    }
    std::string error;
    auto ok = parseScript("scene MainMenu\nwait 0.5\nframes 3\npress MainMenuManager.StartInfiniteGame InfiniteRoll\n"
                          "key A\nbutton BoostButton down\nswipe left\nautopilot on\nquit\n",
                          names, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->size(), 9u);
}

TEST(Script, PressingAButtonThatIsNotOnScreenIsRefusedWithAWarning) {
    TempDir dir;
    Options o;
    o.dataDir = dir.path;
    o.seed = 1;
    Engine e;
    configureEngine(e, o);
    e.log.setCapture(true);
    std::string error;
    // The pause menu's resume button exists in a run but is hidden until the game pauses.
    auto commands = parseScript("wait 0.5\npress UIManager.ResumeGame\npress UIManager.PauseGame\nwait 0.2\n"
                                "press UIManager.ResumeGame\n",
                                sceneNames(), error);
    ASSERT_TRUE(commands) << error;
    ScriptRunner runner(*commands, nullptr);
    runner.install(e);
    e.loadSceneNow("InfiniteRoll");
    HeadlessBackend backend;
    backend.run(e, 300);
    // The tutorial's freeze hides the pause button, and the resume button shows only when paused.
    EXPECT_EQ(runner.refusedPresses(), 3);
    EXPECT_TRUE(e.log.contains("script line 2: no button for UIManager.ResumeGame on screen; not pressed"));
}

TEST(HeadlessRun, TheSameSeedGivesTheSameSummary) {
    auto once = [](std::uint64_t seed) {
        TempDir dir;
        Options o;
        o.dataDir = dir.path;
        o.seed = seed;
        o.seconds = 25;
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(o, out, err), 0);
        return out.str();
    };
    std::string a = once(7), b = once(7);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("ended           time limit"), std::string::npos) << a;
}

TEST(HeadlessRun, ASeededRunToDeathSavesWhatTheDeathScreenShowed) {
    TempDir dir;
    Options o;
    o.dataDir = dir.path;
    o.seed = 11;
    Engine e;
    configureEngine(e, o);
    Autopilot autopilot("InfiniteRoll");
    autopilot.install(e);
    RunObserver observer;
    observer.install(e);
    HeadlessBackend backend;
    e.loadSceneNow("MainMenu");
    // What the HUD held in the frame the death screen opened.
    int killsAtDeath = -1;
    float coinsAtDeath = -1, scoreAtDeath = -1;
    backend.run(e, 60 * 60 * 20, [&](Engine& en) {
        observer.update(en);
        auto* ui = en.findComponent<UIManager>("UIManager");
        if (ui && killsAtDeath < 0 && ui->deadScreenCanvas && ui->deadScreenCanvas->enabled) {
            killsAtDeath = ui->currentGameKills;
            coinsAtDeath = ui->currentGameCoinsValue;
            scoreAtDeath = ui->currentGameScoreValue;
        }
        return !(observer.dead() && observer.creditFinished(en));
    });
    ASSERT_TRUE(observer.dead());
    ASSERT_GE(killsAtDeath, 0);
    auto* ui = e.findComponent<UIManager>("UIManager");
    auto* pd = e.findComponent<PlayerData>("PlayerData");
    ASSERT_TRUE(ui && pd);
    EXPECT_EQ(ui->resultKillsText->text, std::to_string(killsAtDeath));
    EXPECT_EQ(ui->resultCoinsText->text, formatGeneral(coinsAtDeath));
    // The score label is refreshed each frame after the death step set the results, so the
    // results hold the score of one frame earlier.
    EXPECT_NEAR(std::stof(ui->resultScoreText->text), scoreAtDeath, 2.0f);
    EXPECT_EQ(ui->doubledAmountText->text, "+ " + std::to_string(roundToInt(coinsAtDeath)));
    // The save at the end of the credit holds every coin twice (once as it reached the
    // icon, once by the death screen); coins the coasting drum picked up later count once.
    auto saved = SavingDataSystem::LoadPlayerData(e);
    ASSERT_TRUE(saved);
    EXPECT_GE(saved->totalCoinsValue, 2 * roundToInt(coinsAtDeath));
    EXPECT_LE(saved->totalCoinsValue, pd->totalCoinsValue);
    EXPECT_EQ(pd->totalCoinsValue, roundToInt(coinsAtDeath) + roundToInt(ui->currentGameCoinsValue));
    // The best saved covers the score the death screen showed.
    EXPECT_GE(saved->bestScoreValueLv1, scoreAtDeath - 0.5f);
    EXPECT_LE(saved->bestScoreValueLv1, pd->bestScoreValueLV1);
    EXPECT_GT(observer.runSeconds(e), 10);
}
