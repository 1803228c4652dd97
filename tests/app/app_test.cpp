// The command line, scripted input and the headless jobs, driven as a user would.
#include "app/autopilot.hpp"
#include "app/cli.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "app/manpage.hpp"
#include "app/script.hpp"
#include "app/ui_driver.hpp"
#include "core/player_data.hpp"
#include "core/saving_data_system.hpp"
#include "garage/garage_manager.hpp"
#include "hud/ui_manager.hpp"
#include "platform/headless/headless_backend.hpp"
#include "vehicle/main_roller.hpp"

#include "support/test_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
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
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named;  // every text the one line must hold
    };
    const Case cases[] = {
        {{"--frobnicate"}, {"'--frobnicate'"}},
        {{"--seed", "abc"}, {"--seed", "'abc'"}},
        {{"--seed"}, {"--seed needs"}},
        {{"--level", "moon"}, {"--level", "'moon'"}},
        {{"--window", "12x"}, {"--window"}},
        {{"--seconds", "-3"}, {"--seconds", "'-3'"}},
        {{"--ad-game-id", "12345"}, {"--ad-game-id"}},
        {{"--store-package", "com.x;rm -rf"}, {"--store-package"}},
        {{"--runs", "3"}, {"--runs", "simulate"}},
        {{"simulate", "--runs", "0"}, {"--runs", "'0'"}},
        // A missing value never swallows the next option.
        {{"--data-dir", "--print-save"}, {"--data-dir", "'--print-save'", "looks like an option"}},
        {{"--screenshot", "--json"}, {"--screenshot", "'--json'"}},
        {{"--script", "-"}, {"--script", "'-'"}},
        // Options that have no effect in the job asked for.
        {{"--print-save", "--headless"}, {"--print-save", "--headless"}},
        {{"--headless", "--screenshot", "F.png"}, {"--headless", "--screenshot"}},
        {{"simulate", "--script", "F"}, {"simulate", "--script"}},
        {{"simulate", "--scene", "Garage"}, {"simulate", "--scene"}},
        {{"monkey", "--json"}, {"monkey", "--json"}},
        {{"--print-save", "--seed", "3"}, {"--print-save", "--seed"}},
        {{"--json"}, {"--json", "--headless"}},
        {{"--frames", "10"}, {"--frames", "--screenshot"}},
        {{"--headless", "simulate"}, {"'simulate' goes first"}},
        // Given twice, even with the same value.
        {{"--seed", "1", "--seed", "1"}, {"--seed", "more than once"}},
        {{"-h", "--help"}, {"--help", "more than once"}},
        {{"simulate", "--runs", "2", "--runs", "3"}, {"--runs", "more than once"}},
        // One grammar for every number: decimal digits, no sign, no prefix, no exponent.
        {{"--seconds", "0x10"}, {"--seconds", "'0x10'"}},
        {{"--seed", "0x10"}, {"--seed", "'0x10'"}},
        {{"--seconds", "1e3"}, {"--seconds"}},
        {{"--seconds", "inf"}, {"--seconds"}},
        {{"--seconds", "0"}, {"--seconds"}},
        {{"--seconds", " 5"}, {"--seconds"}},
        {{"--seed", "+5"}, {"--seed"}},
        {{"--seed", "18446744073709551616"}, {"--seed", "18446744073709551615"}},
        {{"--frames", "1.0", "--screenshot", "a.png"}, {"--frames"}},
        {{"simulate", "--upgrades", "16"}, {"--upgrades", "0 to 15"}},
        {{"simulate", "--jobs", "0"}, {"--jobs", "1 to 1024"}},
        {{"simulate", "--merge", "--json"}, {"--merge", "report files"}},
        {{"--headless", "--jobs", "2"}, {"--headless", "--jobs"}},
        {{"--render-scale", "5e-1"}, {"--render-scale", "'5e-1'"}},
        // Control characters are shown escaped, so the line stays one line.
        {{"--level", "\x1b[31mred\nline"}, {"'\\x1b[31mred\\nline'"}},
    };
    for (const Case& c : cases) {
        std::string err;
        std::string shown;
        for (auto& a : c.args) shown += a + " ";
        EXPECT_FALSE(parse(c.args, err)) << shown;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << shown << "-> " << err;
        for (auto& text : c.named) EXPECT_NE(err.find(text), std::string::npos) << shown << "-> " << err;
    }
}

TEST(CommandLine, BadOptionsEndTheProgramWithStatusTwoBeforeAnythingRuns) {
    TempDir dir;
    std::vector<std::string> args = {"drumroll", "--data-dir", dir.path, "--headless", "--seed", "0x10"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(runMain(int(argv.size()), argv.data(), nullptr), 2);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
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
    // --merge takes every report up to the next option.
    auto m = parse({"simulate", "--merge", "a.json", "b.json", "--json", "--jobs", "3", "--line-runs", "4"}, err);
    ASSERT_TRUE(m) << err;
    EXPECT_EQ(m->merge, (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_TRUE(m->json);
    EXPECT_EQ(m->jobs, 3);
    EXPECT_EQ(m->lineRuns, 4);

    auto top = parse({"--seed", "18446744073709551615", "--headless", "--seconds", "2.5"}, err);
    ASSERT_TRUE(top) << err;
    EXPECT_EQ(*top->seed, 18446744073709551615u);
    EXPECT_EQ(top->seconds, 2.5);
    auto shot = parse({"--screenshot", "a.png", "--window", "640x360", "--script", "./-odd name"}, err);
    ASSERT_TRUE(shot) << err;
    EXPECT_FALSE(shot->headless);
    EXPECT_EQ(shot->frames, 120);
    EXPECT_EQ(shot->windowWidth, 640);
    EXPECT_EQ(shot->script, "./-odd name");
    auto monkey = parse({"monkey", "--seconds", "60", "--seed", "0", "--scene", "Garage"}, err);
    ASSERT_TRUE(monkey) << err;
    EXPECT_TRUE(monkey->monkey);
    EXPECT_TRUE(monkey->headless);
    EXPECT_EQ(monkey->scene, "Garage");
    // --help answers whatever else is given, as long as every option is one of ours.
    auto help = parse({"simulate", "--help", "--script", "F"}, err);
    ASSERT_TRUE(help) << err;
    EXPECT_TRUE(help->help);
    auto printSave = parse({"--print-save", "--data-dir", "/x"}, err);
    ASSERT_TRUE(printSave) << err;
    EXPECT_TRUE(printSave->printSave);
}

TEST(CommandLine, HelpAndManualPageShowEveryOptionAndCommandTheParserTakes) {
    const std::string help = helpText(), man = manPage(help, "1", "2026-01-01");
    auto roffName = [](std::string s) {
        std::string out;
        for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    for (const OptionRow& row : optionTable()) {
        EXPECT_NE(help.find(row.name), std::string::npos) << row.name;
        EXPECT_NE(man.find(roffName(row.name)), std::string::npos) << row.name;
        // Every listed option is one the parser knows, with a value where the table says so.
        // It is tried in the first job it works in.
        const std::pair<unsigned, const char*> jobs[] = {{kWindowJob, ""},         {kHeadlessJob, "--headless"},
                                                         {kPrintSaveJob, "--print-save"}, {kSimulateJob, "simulate"},
                                                         {kMonkeyJob, "monkey"}};
        std::vector<std::string> args;
        for (auto [job, chooser] : jobs)
            if (row.jobs & job) {
                if (*chooser && row.name != std::string(chooser)) args.push_back(chooser);
                break;
            }
        args.push_back(row.name);
        std::string err;
        if (row.value) {
            EXPECT_FALSE(parse(args, err)) << row.name;
            EXPECT_NE(err.find(std::string(row.name) + " needs"), std::string::npos) << err;
        } else if (row.needs == nullptr) {
            EXPECT_TRUE(parse(args, err)) << row.name << ": " << err;
        }
    }
    for (const CommandSpec& c : commandTable()) {
        EXPECT_NE(help.find(std::string("drumroll ") + c.name), std::string::npos) << c.name;
        EXPECT_NE(man.find(c.name), std::string::npos) << c.name;
        std::string err;
        EXPECT_TRUE(parse({c.name}, err)) << c.name << ": " << err;
    }
    EXPECT_EQ(man.rfind(".TH DRUMROLL 6", 0), 0u);
    // Every line that starts with a dot is a request the page means; text never does.
    const std::set<std::string> requests = {"TH", "SH", "SS", "TP", "PP", "B", "I", "br"};
    std::istringstream lines(man);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
            EXPECT_TRUE(requests.count(line.substr(1, line.find(' ') - 1))) << line;
        }
    }
}

TEST(CommandLine, PrintableEscapesWhatWouldBreakAMessageLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain text/ok.txt", "plain text/ok.txt"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b[2J", "\\x1b[2J"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x7f", "\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 text stays
        {"\xc2\x9b" "1m", "\\xc2\\x9b1m"},                         // a C1 control does not
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (auto& [in, want] : cases) EXPECT_EQ(printable(in), want);
}

TEST(Script, MalformedLinesAreRefusedByNumberBeforeAnythingRuns) {
    const std::vector<std::string> names = sceneNames();
    const std::pair<const char*, int> bad[] = {
        {"wait 1\nfly away\n", 2},           {"scene Nowhere\n", 1},     {"wait\n", 1},
        {"frames 2.5\n", 1},                 {"key Q\n", 1},             {"button LeftMove sideways\n", 1},
        {"swipe up\n", 1},                   {"press NoDot\n", 1},       {"autopilot maybe\n", 1},
        {"quit now\n", 1},                   {"\n\n# note\npress A.B c d\n", 4},
        {"focus\n", 1},                      {"focus away\n", 1},       {"background now\n", 1},
        // Numbers as on the command line: plain decimal notation only.
        {"wait 0x10\n", 1},                  {"wait 1e3\n", 1},         {"frames -3\n", 1},
        {"wait .5\n", 1},                    {"wait inf\n", 1}};
    for (auto [text, line] : bad) {
        std::string error;
        EXPECT_FALSE(parseScript(text, names, error)) << text;
        EXPECT_EQ(error.rfind("line " + std::to_string(line) + ":", 0), 0u) << error;
    }
    std::string error;
    auto ok = parseScript("scene MainMenu\nwait 0.5\nframes 3\npress MainMenuManager.StartInfiniteGame InfiniteRoll\n"
                          "key A\nbutton BoostButton down\nswipe left\nautopilot on\nfocus lost\nfocus gained\n"
                          "background\nforeground\nquit\n",
                          names, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->size(), 13u);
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

// Swipes and keys given on a frozen screen (the start countdown, the pause menu) are lost,
// as a player expects: the drum keeps its lane when the game thaws. The same input once the
// game runs moves it.
TEST(Script, SwipesAndKeysWhileFrozenDoNotMoveTheDrumWhenTheGameThaws) {
    TempDir dir;
    Options o;
    o.dataDir = dir.path;
    o.seed = 5;
    Engine e;
    configureEngine(e, o);
    PlayerData saved;
    saved.activateTutorial = false;  // straight to the countdown
    saved.controlType = 0;           // swipes
    ASSERT_TRUE(SavingDataSystem::SavePlayerData(e, saved));
    std::string error;
    // The countdown runs from 0.1 s to 3.8 s of real time.
    auto commands = parseScript("wait 1\nswipe left\nwait 0.2\nkey A\nwait 0.5\nswipe left\nkey A\n"
                                "wait 3.3\n"                                                   // 5.0 s: running
                                "press UIManager.PauseGame\nwait 0.5\nswipe right\nwait 0.2\nkey D\n"
                                "wait 0.5\npress UIManager.ResumeGame\n"                          // 6.2 s
                                "wait 1.3\nswipe right\nwait 1\n",                              // 7.5 s
                                sceneNames(), error);
    ASSERT_TRUE(commands) << error;
    ScriptRunner runner(*commands, nullptr);
    runner.install(e);
    e.loadSceneNow("InfiniteRoll");
    HeadlessBackend backend;
    // The lane and time scale when each swipe or key is given, and just before each press.
    std::vector<std::pair<double, float>> lanes;
    int frozenInputs = 0;
    backend.run(e, 60 * 10, [&](Engine& en) {
        const double t = en.time.realtimeSinceStartup();
        const bool touching = en.input.touchCount() > 0 || en.input.getKey(Key::A) || en.input.getKey(Key::D);
        if (touching && t < 6.2 && en.time.timeScale() == 0) ++frozenInputs;
        for (double at : {4.9, 6.1, 7.4, 8.9})
            if (t >= at && lanes.size() < 4 && (lanes.empty() || lanes.back().first < at))
                lanes.emplace_back(at, en.findComponent<MainRoller>("MainRoller")->transform().position().z);
        return !runner.finished() || t < 9;
    });
    EXPECT_GE(frozenInputs, 8);  // every countdown and pause input came while frozen
    EXPECT_EQ(runner.refusedPresses(), 0);
    ASSERT_EQ(lanes.size(), 4u);
    EXPECT_EQ(lanes[0].second, 0) << "after the countdown";
    EXPECT_EQ(lanes[1].second, 0) << "on the pause screen";
    EXPECT_EQ(lanes[2].second, 0) << "after resuming";
    EXPECT_EQ(lanes[3].second, -4.5f) << "a swipe while running";
}

namespace {
// A game started from the main menu on a save of 100 coins and three logins (the start
// makes them four, which offers the menu's bonus video), with the tutorial done, played by
// a script. An object kept across scenes, made after the player data, sees what the game
// holds when the player data has had its quit.
struct ScriptedGame {
    struct Witness : Component {
        int balance = -1, logins = -1, savesBeforeQuit = -1;
        bool heardQuit = false;
        void onFrame() override { savesBeforeQuit = engine().log.count("Game Saved"); }
        void onQuit() override {
            heardQuit = true;
            balance = PlayerData::Instance(engine())->totalCoinsValue;
            logins = PlayerData::Instance(engine())->loginTimes;
        }
    };
    TempDir dir;
    Engine e;
    Autopilot autopilot{"InfiniteRoll"};
    Witness* witness = nullptr;
    std::unique_ptr<ScriptRunner> runner;
    int refused = 0;

    explicit ScriptedGame(const std::string& script) {
        Options o;
        o.dataDir = dir.path;
        o.seed = 5;
        configureEngine(e, o);
        e.log.setCapture(true);
        e.log.setEcho([](const LogEntry&) {});
        PlayerData p;
        p.totalCoinsValue = 100;
        p.loginTimes = 3;
        p.activateTutorial = false;
        EXPECT_TRUE(SavingDataSystem::SavePlayerData(e, p));
        std::string error;
        auto commands = parseScript(script, sceneNames(), error);
        EXPECT_TRUE(commands) << error;
        runner = std::make_unique<ScriptRunner>(commands ? *commands : std::vector<ScriptCommand>{}, &autopilot);
        autopilot.enabled = false;
        runner->install(e);
        autopilot.install(e);
        e.loadSceneNow("MainMenu");
        GameObject& w = e.spawn("Witness", [&](GameObject& g) { witness = &g.addComponent<Witness>(); });
        e.dontDestroyOnLoad(w);
        HeadlessBackend backend;
        backend.run(e, 60 * 90, [&](Engine&) { return !runner->finished(); });
        refused = runner->refusedPresses();
    }
    // The reward the video's "Ad completed" warning named, or -1.
    int reward() const {
        const std::string head = "Ad completed. Got Reward";
        for (auto& entry : e.log.entries())
            if (entry.text.rfind(head, 0) == 0) return std::stoi(entry.text.substr(head.size()));
        return -1;
    }
};

const char* const kWatchTheBonusVideo = "wait 1.5\npress RewardedAdsScript1.OnClickShowAds rewardedVideo\nwait 6.3\n";
const char* const kPlayTwentySeconds =
    "wait 0.5\npress MainMenuManager.ActivateLevelCanvas\nwait 0.5\n"
    "press MainMenuManager.StartInfiniteGame InfiniteRoll\nwait 8\nautopilot on\nwait 20\n";
}  // namespace

// Every way of quitting is the engine's quit: the game saves once, after the scene's
// objects have given what they owe (the rest of a count-up), whatever asked for it.
TEST(Quitting, EveryWayOfQuittingSavesWhatWasEarnedOnce) {
    struct Case {
        const char* name;
        std::string script;
        bool duringTheBonusCountUp;  // else during a run
        int logins;
    };
    const Case cases[] = {
        {"script quit in the menu", std::string(kWatchTheBonusVideo) + "quit\n", true, 5},
        {"the menu's quit button", std::string(kWatchTheBonusVideo) + "press MainMenuManager.QuitGame\n", true, 5},
        {"script quit mid-run", std::string(kPlayTwentySeconds) + "quit\n", false, 4},
        {"the pause menu's quit button",
         std::string(kPlayTwentySeconds) + "press UIManager.PauseGame\nwait 0.5\npress UIManager.QuitGame\n", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedGame game(c.script);
        EXPECT_EQ(game.refused, 0);
        ASSERT_TRUE(game.e.stopped());
        ASSERT_TRUE(game.witness->heardQuit);
        auto saved = SavingDataSystem::LoadPlayerData(game.e);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->totalCoinsValue, game.witness->balance);
        EXPECT_EQ(saved->loginTimes, c.logins);
        EXPECT_EQ(game.e.log.count("Game Saved") - game.witness->savesBeforeQuit, 1);
        if (c.duringTheBonusCountUp) {
            ASSERT_GT(game.reward(), 0);
            EXPECT_EQ(saved->totalCoinsValue, 100 + game.reward()) << "the whole reward, counted or not";
        } else {
            EXPECT_GT(saved->totalCoinsValue, 100) << "the run's coins";
        }
    }
}

// Leaving the app mid-run (the window's focus, a phone's background) pauses the run the
// way the pause button does and saves; coming back leaves it paused for the player.
TEST(Quitting, LeavingTheAppMidRunPausesAndSaves) {
    for (const char* leave : {"background\n", "focus lost\n"}) {
        SCOPED_TRACE(leave);
        ScriptedGame game(std::string(kPlayTwentySeconds) + leave + "wait 1\nforeground\nfocus gained\nwait 1\n");
        auto* ui = game.e.findComponent<UIManager>("UIManager");
        auto* pd = game.e.findComponent<PlayerData>("PlayerData");
        ASSERT_TRUE(ui && pd);
        EXPECT_EQ(game.e.time.timeScale(), 0.0f);
        EXPECT_TRUE(ui->pauseCanvas->enabled);
        auto saved = SavingDataSystem::LoadPlayerData(game.e);
        ASSERT_TRUE(saved);
        EXPECT_GT(saved->totalCoinsValue, 100);
        EXPECT_EQ(saved->totalCoinsValue, pd->totalCoinsValue);
        EXPECT_FALSE(game.e.stopped());
    }
}

// While the run is frozen for its countdown, leaving the app changes nothing.
TEST(Quitting, LeavingTheAppDuringTheCountdownDoesNotPause) {
    ScriptedGame game("wait 0.5\npress MainMenuManager.ActivateLevelCanvas\nwait 0.5\n"
                      "press MainMenuManager.StartInfiniteGame InfiniteRoll\nwait 4\nbackground\nwait 0.2\n");
    auto* ui = game.e.findComponent<UIManager>("UIManager");
    ASSERT_TRUE(ui);
    EXPECT_EQ(game.e.time.timeScale(), 0.0f);
    EXPECT_FALSE(ui->pauseCanvas->enabled);
}

// Panels that come back after being closed take presses again, for scripts as for a
// person: the garage's not-enough panel, and the level cards of a reopened level selector.
TEST(Script, PanelsShownAgainTakePressesAgain) {
    struct Case {
        const char* scene;
        const char* script;
        const char* afterwards;  // the scene that should be playing at the end
    };
    const Case cases[] = {
        {"Garage",
         "wait 0.5\npress GarageManager.UpgradeMainRoller\nwait 0.5\npress GarageManager.PanelsClose\nwait 0.5\n"
         "press GarageManager.UpgradeMainRoller\nwait 0.5\npress GarageManager.PanelsClose\nwait 0.5\n",
         "Garage"},
        {"MainMenu",
         "wait 0.5\npress MainMenuManager.ActivateLevelCanvas\nwait 0.5\npress MainMenuManager.DeActivateLevelCanvas\n"
         "wait 0.5\npress MainMenuManager.ActivateLevelCanvas\nwait 0.5\n"
         "press MainMenuManager.StartInfiniteGame InfiniteRoll\nwait 4\n",
         "InfiniteRoll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        TempDir dir;
        Options o;
        o.dataDir = dir.path;
        o.seed = 1;
        Engine e;
        configureEngine(e, o);
        e.log.setCapture(true);
        std::string error;
        auto commands = parseScript(c.script, sceneNames(), error);
        ASSERT_TRUE(commands) << error;
        ScriptRunner runner(*commands, nullptr);
        runner.install(e);
        e.loadSceneNow(c.scene);
        HeadlessBackend backend;
        backend.run(e, 600);
        EXPECT_EQ(runner.refusedPresses(), 0);
        EXPECT_EQ(e.activeSceneName(), c.afterwards);
        if (auto* g = e.findComponent<GarageManager>("GarageManager")) {
            EXPECT_FALSE(g->notEnoughCoinsPanel->activeSelf());  // the second close took it away
        }
    }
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

// The autopilot starts its level from the menu, which keeps the desert shut until a forest
// best of 6500: on the player's own save a locked desert is refused in one line (it used to
// wait for a run that never began and report "no run" as a success); a scratch simulation
// of the desert opens it, as a study of the desert needs.
TEST(HeadlessRun, ALockedDesertIsSaidOnThePlayersSaveAndOpenedOnAScratchOne) {
    auto savedBest = [](const std::string& dir, float best) {
        Options o;
        o.dataDir = dir;
        o.seed = 1;
        Engine e;
        configureEngine(e, o);
        e.loadSceneNow("MainMenu");
        e.frame(1.0 / 60);
        auto* pd = e.findComponent<PlayerData>("PlayerData");
        ASSERT_TRUE(pd);
        pd->bestScoreValueLV1 = best;
        ASSERT_TRUE(SavingDataSystem::SavePlayerData(e, *pd));
    };
    const struct {
        const char* what;
        bool simulate;
        float forestBest;  // < 0: no save file at all
        int status;
        const char* says;  // in the report (status 0) or on err
    } cases[] = {
        {"a run on a new save", false, -1, 1, "the desert is locked in this save"},
        {"a run on a save below the mark", false, 6400, 1, "the desert is locked in this save"},
        {"a run on a save past the mark", false, 6600, 0, "level           desert"},
        {"a simulation on the player's new save", true, -1, 1, "the desert is locked in this save"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.forestBest >= 0) savedBest(dir.path, c.forestBest);
        Options o;
        o.dataDir = dir.path;
        o.dataDirGiven = true;
        o.level = "desert";
        o.seed = 5;
        o.seconds = 10;
        o.simulate = c.simulate;
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(o, out, err), c.status) << c.what << ": " << err.str();
        const std::string& said = c.status == 0 ? out.str() : err.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        if (c.status != 0) {
            EXPECT_EQ(out.str(), "") << c.what;
        }
    }
    // Scratch lines (no folder of the player's given) play the desert from a new save.
    Options o;
    o.simulate = true;
    o.json = true;
    o.level = "desert";
    o.seed = 5;
    o.runs = 2;
    o.seconds = 10;
    std::ostringstream out, err;
    ASSERT_EQ(runHeadless(o, out, err), 0) << err.str();
    EXPECT_EQ(out.str().find("no run"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\"level\": \"desert\""), std::string::npos) << out.str();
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

TEST(Script, AHeadlessGameRunsItsScriptToTheEndOrSaysInOneLineWhyNot) {
    struct Case {
        const char* what;
        std::string script;
        double seconds;       // --seconds, 0 for none
        int status;
        std::string ended;    // the summary's ending
        std::string message;  // in the one line on stderr; empty: nothing said
    };
    const Case cases[] = {
        // Longer in the menus than an unscripted game waits for a run, then on to the garage.
        {"long menu wait", "wait 400\nscene Garage\n", 0, 0, "script ended", ""},
        {"quit", "wait 1\nquit\n", 0, 0, "quit", ""},
        {"a run that goes on after the script", "wait 0.5\nautopilot on\n", 8, 0, "time limit", ""},
        {"cut by --seconds", "scene InfiniteRoll\nautopilot on\nwait 5\nwait 100000\nquit\n", 6, 1, "time limit",
         "the script stopped at line 4: the run reached its --seconds limit"},
        {"cut by --seconds in its last wait", "scene InfiniteRoll\nautopilot on\nwait 100000\n", 6, 1, "time limit",
         "the script stopped at line 3: the run reached its --seconds limit"},
        {"a last wait in the menus runs out", "wait 350\n", 0, 0, "script ended", ""},
        {"refused presses", "press UIManager.ResumeGame\nwait 0.5\npress GarageManager.PanelsClose\n", 0, 1,
         "script ended", "the script had 2 presses refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.path + "/script.txt";
        std::ofstream(file) << c.script;
        Options o;
        o.dataDir = dir.path;
        o.seed = 3;
        o.script = file;
        o.seconds = c.seconds;
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(o, out, err), c.status) << err.str();
        EXPECT_NE(out.str().find("ended           " + c.ended + "\n"), std::string::npos) << out.str();
        std::string said;
        std::istringstream lines(err.str());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("drumroll: ", 0) == 0) said += line + "\n";
        if (c.message.empty()) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        }
    }
}

TEST(Script, FilesThatAreNoScriptAreRefusedBeforeAnythingRuns) {
    TempDir dir;
    std::filesystem::create_directories(dir.path + "/folder");
    std::ofstream(dir.path + "/controls") << "wait 1\npress \x1b[2JMain.Menu\nscene \x1b]0;owned\x07\n";
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {dir.path + "/folder", "is a folder, not a script"},
        {dir.path + "/missing", "cannot read"},
        {dir.path + "/controls", "line 3: no scene named \\x1b]0;owned\\x07 (\"scene \\x1b]0;owned\\x07\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Options o;
        o.dataDir = dir.path;
        o.script = c.path;
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(o, out, err), 2);
        EXPECT_EQ(out.str(), "");
        const std::string said = err.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(said.find('\x1b'), std::string::npos);
    }
}
