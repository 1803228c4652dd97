// The display settings: their file, the --render-scale option, and the settings panel's
// render-scale row that changes and keeps them.
#include "app/cli.hpp"
#include "app/display_settings.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"

#include "support/test_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace dr::app;

namespace {

// Each test that touches the disk works in its own directory, deleted when the Folder goes out of
// scope. The error_code overload of remove_all keeps the destructor from throwing. Declare the
// Folder before any MenuGame that uses it: locals are destroyed in reverse order, so the game is
// gone before its directory is.
struct Folder {
    std::string path = testsupport::freshTestDir("drumroll_display").string();
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Binary mode and a length-aware string keep line ends and NUL bytes as given, which the binary
// junk case below relies on. The stream closes on return, so a game started next reads the
// complete file.
void write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

TEST(RenderScaleOption, TakesAShareFromAQuarterToWholeOrAuto) {
    struct Case {
        const char* value;
        bool ok;
        float scale;
        bool automatic;
    };
    // Both bounds are inside the range: 0.25 and 1 pass, 0.2 and 1.5 fail. The word auto is
    // case-sensitive and comes with a scale of 1 beside its flag. The scale of a refused value is
    // not compared.
    const Case cases[] = {{"1", true, 1, false},      {"0.25", true, 0.25f, false}, {"0.75", true, 0.75f, false},
                          {"auto", true, 1, true},    {"0.2", false, 0, false},     {"1.5", false, 0, false},
                          {"nan", false, 0, false},   {"0.5x", false, 0, false},    {"", false, 0, false},
                          {"-1", false, 0, false},    {"AUTO", false, 0, false}};
    for (const Case& c : cases) {
        std::ostringstream err;
        auto o = parseOptions({"--render-scale", c.value}, err);
        // This has to be an ASSERT, since the lines below dereference o, which is empty if a good
        // value was refused.
        ASSERT_EQ(bool(o), c.ok) << c.value;
        if (!c.ok) {
            EXPECT_NE(err.str().find("--render-scale"), std::string::npos) << err.str();
            continue;
        }
        ASSERT_TRUE(o->renderScale) << c.value;
        EXPECT_FLOAT_EQ(o->renderScale->renderScale, c.scale) << c.value;
        EXPECT_EQ(o->renderScale->autoRenderScale, c.automatic) << c.value;
    }
    std::ostringstream err;
    EXPECT_FALSE(parseOptions({"--render-scale"}, err));
    // With no option given, parsing succeeds but renderScale stays empty. That is different from
    // an explicit 1, and it leaves the value in display.cfg in force at the start.
    EXPECT_TRUE(parseOptions({}, err)->renderScale == std::nullopt);
}

TEST(DisplaySettingsFile, RoundTripsAndPassesOverWhatItDoesNotKnow) {
    // 0.625 is 5/8, which a float holds exactly, and it lies between the tenths the panel steps
    // through, so the written text must carry all three decimals to compare equal.
    for (DisplaySettings s : {DisplaySettings{}, DisplaySettings{0.625f, false}, DisplaySettings{1, true}})
        EXPECT_EQ(parseDisplaySettings(formatDisplaySettings(s)), s) << formatDisplaySettings(s);

    // A newer game's line, a broken value and stray blanks: the good line still counts.
    EXPECT_EQ(parseDisplaySettings("shadows soft\nrender-scale 7\n  render-scale   0.5 \r\n"),
              (DisplaySettings{0.5f, false}));
    // An out-of-range value and a missing value are both skipped, and with no good line left the
    // result is the defaults.
    EXPECT_EQ(parseDisplaySettings("render-scale 2\nrender-scale\n"), DisplaySettings{});
}

TEST(DisplaySettingsFile, SavedSettingsComeBackAndBadFilesGiveDefaults) {
    Folder f;
    // Nothing has created this subfolder, so the first load meets a missing directory and the
    // first save has to make it.
    const std::string dir = f.path + "/a";
    EXPECT_EQ(loadDisplaySettings(dir), DisplaySettings{});  // none yet
    std::string error;
    ASSERT_TRUE(saveDisplaySettings(dir, {0.75f, false}, &error)) << error;
    EXPECT_EQ(loadDisplaySettings(dir), (DisplaySettings{0.75f, false}));
    ASSERT_TRUE(saveDisplaySettings(dir, {1, true}, &error)) << error;
    EXPECT_EQ(loadDisplaySettings(dir), (DisplaySettings{1, true}));
    // Two saves have succeeded by now, the second over an existing file, and neither may leave a
    // side file next to display.cfg.
    EXPECT_FALSE(std::filesystem::exists(dir + "/display.cfg.new"));

    // Oversized (not a settings file at all): defaults, not a read of all of it.
    write(dir + "/display.cfg", std::string(100000, 'x') + "\nrender-scale 0.5\n");
    // The last line of that file is valid, and unknown lines are normally passed over, so reading
    // the whole of it would give 0.5. Getting the defaults shows that the size alone rules the
    // file out.
    EXPECT_EQ(loadDisplaySettings(dir), DisplaySettings{});

    // A folder in its place is neither read nor replaced.
    const std::string other = f.path + "/b";
    std::filesystem::create_directories(other + "/display.cfg");
    EXPECT_EQ(loadDisplaySettings(other), DisplaySettings{});
    // The save must report failure and name the file in its message, and the folder must still be
    // there afterwards.
    EXPECT_FALSE(saveDisplaySettings(other, {0.5f, false}, &error));
    EXPECT_NE(error.find("display.cfg"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(other + "/display.cfg"));
}

namespace {

// A file that is missing or cannot be opened reads as an empty string. Where absent and empty must
// be told apart, the caller checks exists() as well.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the first button bound to the operation, whether or not it can be seen, or null if there
// is none. Whether a player could reach it is checked in MenuGame::press.
dr::Button* buttonFor(dr::Engine& e, const std::string& operation) {
    for (dr::Button* b : e.allComponents<dr::Button>())
        if (b->hasOperation(operation)) return b;
    return nullptr;
}

// A missing row gives a text that matches no expected value, so the comparison fails with a
// readable message instead of dereferencing null.
std::string shownScale(dr::Engine& e) {
    auto* t = e.findComponent<dr::Text>("RenderScaleValue");
    return t ? t->text : "(no row)";
}

// A game start on `dir` with the command line `args`, quiet, in the main menu with its
// settings panel open.
struct MenuGame {
    dr::Engine e;
    // The arguments are taken by value because --data-dir is appended to them. A failed parse is
    // reported with EXPECT, as googletest's ASSERT macros return from the function and cannot be
    // used in a constructor.
    MenuGame(const std::string& dir, std::vector<std::string> args) {
        args.insert(args.end(), {"--data-dir", dir});
        std::ostringstream err;
        auto o = parseOptions(args, err);
        EXPECT_TRUE(o) << err.str();
        // Capture is switched on before configureEngine, so that messages logged during the start
        // are there for the tests that read the log afterwards. The empty echo keeps them off the
        // terminal.
        e.log.setCapture(true);
        e.log.setEcho([](const dr::LogEntry&) {});
        configureEngine(e, o ? *o : Options{});
        e.loadSceneNow("MainMenu");
        e.seconds(0.5);
        // A missing button is not reported here. It shows up later, when press() finds that the
        // row's buttons are not on screen.
        if (auto* open = buttonFor(e, "SettingsManager.SettingsMenuActivation")) open->press();
        e.seconds(0.5);
    }
    // Presses a button only if it is on screen, as for a player, then runs one frame so that the
    // row can show the new value. The ASSERT leaves this method alone: the calling test carries on
    // after a failure.
    void press(const std::string& operation) {
        dr::Button* b = buttonFor(e, operation);
        ASSERT_TRUE(b && dr::isOnScreen(b->gameObject())) << operation;
        b->press();
        e.frames(1);
    }
};

}  // namespace

TEST(DisplaySettingsKept, TheGameStartsWithTheKeptSettingsOrTheCommandLinesAndShowsThem) {
    struct Case {
        const char* what;
        std::optional<std::string> file;  // display.cfg before the start
        std::vector<std::string> args;
        const char* shown;
        std::optional<std::string> fileAfter;  // nothing: no file
    };
    // Only the cases with --render-scale change the file. A start without it leaves the file byte
    // for byte as it was, unusable lines included, and creates none where there was none. A share
    // between the panel's steps, such as 0.55, is shown as it is and not moved to the nearest
    // step.
    const Case cases[] = {
        {"nothing kept", std::nullopt, {}, "100%", std::nullopt},
        {"kept", "render-scale 0.75\n", {}, "75%", "render-scale 0.75\n"},
        {"kept automatic", "render-scale auto\n", {}, "AUTO", "render-scale auto\n"},
        {"the command line wins and is kept", "render-scale 0.75\n", {"--render-scale", "0.5"}, "50%",
         "render-scale 0.5\n"},
        {"the command line's automatic", "render-scale 0.75\n", {"--render-scale", "auto"}, "AUTO",
         "render-scale auto\n"},
        {"a share between the steps", "render-scale 0.55\n", {}, "55%", "render-scale 0.55\n"},
        // Lines it cannot use are passed over; a good one among them still counts.
        {"too large", "render-scale 7\n", {}, "100%", "render-scale 7\n"},
        {"too small", "render-scale 0.1\n", {}, "100%", "render-scale 0.1\n"},
        {"no value", "render-scale\n", {}, "100%", "render-scale\n"},
        {"two values", "render-scale 0.5 0.6\n", {}, "100%", "render-scale 0.5 0.6\n"},
        {"not a number", "render-scale half\n", {}, "100%", "render-scale half\n"},
        {"another setting's name", "renderscale 0.5\nRENDER-SCALE 0.5\n", {}, "100%",
         "renderscale 0.5\nRENDER-SCALE 0.5\n"},
        {"binary junk", std::string("\0\xff\xfe render-scale", 16), {}, "100%", std::string("\0\xff\xfe render-scale", 16)},
        {"junk around a good line", "junk\nrender-scale 0.6\nrender-scale nope\n", {}, "60%",
         "junk\nrender-scale 0.6\nrender-scale nope\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        if (c.file) write(f.path + "/display.cfg", *c.file);
        MenuGame game(f.path, c.args);
        EXPECT_EQ(shownScale(game.e), c.shown);
        // The game is still running here, so what is on disk was written during the start and not
        // on exit.
        const bool exists = std::filesystem::exists(f.path + "/display.cfg");
        EXPECT_EQ(exists, bool(c.fileAfter));
        // The EXPECT above does not stop the test, so both sides are checked again before
        // fileAfter is dereferenced.
        if (exists && c.fileAfter) {
            EXPECT_EQ(readFile(f.path + "/display.cfg"), *c.fileAfter);
        }
    }
}

TEST(DisplaySettingsKept, APanelChoiceIsKeptForTheNextGameAndLeavesTheSaveAlone) {
    Folder f;
    std::string saveBefore;
    {
        MenuGame game(f.path, {});
        // Taken after the start, so that anything the start itself writes to the save is part of
        // the reference. The comparison comes once this game has been destroyed and therefore
        // covers its shutdown too.
        saveBefore = readFile(f.path + "/playerData.data");
        game.press("RenderScaleSetting.PreviousRenderScale");
        game.press("RenderScaleSetting.PreviousRenderScale");
        // The row moves in tenths: 100% goes to 90% and then 80%. The file follows at each press,
        // without waiting for the panel to close or the game to end.
        EXPECT_EQ(shownScale(game.e), "80%");
        EXPECT_EQ(readFile(f.path + "/display.cfg"), "render-scale 0.8\n");
        game.press("RenderScaleSetting.NextRenderScale");
        EXPECT_EQ(readFile(f.path + "/display.cfg"), "render-scale 0.9\n");
        EXPECT_EQ(game.e.log.count("Game Saved"), 0) << "the row is no save point";
    }
    EXPECT_EQ(readFile(f.path + "/playerData.data"), saveBefore);
    {
        MenuGame again(f.path, {});
        EXPECT_EQ(shownScale(again.e), "90%");
        EXPECT_EQ(again.e.display.settings(), (DisplaySettings{0.9f, false}));
        // From 90% the first press gives 100% and the second AUTO, which lies one step above full
        // size.
        again.press("RenderScaleSetting.NextRenderScale");
        again.press("RenderScaleSetting.NextRenderScale");
    }
    MenuGame third(f.path, {});
    EXPECT_EQ(shownScale(third.e), "AUTO");
    EXPECT_TRUE(third.e.display.settings().autoRenderScale);
}

TEST(DisplaySettingsKept, AFileThatCannotBeWrittenIsAWarningAndTheChoiceStillCounts) {
    Folder f;
    // A directory at this path blocks the write whatever rights the tests run with.
    std::filesystem::create_directories(f.path + "/display.cfg");  // a folder where the file goes
    MenuGame game(f.path, {});
    game.press("RenderScaleSetting.PreviousRenderScale");
    EXPECT_EQ(shownScale(game.e), "90%");
    EXPECT_EQ(game.e.display.settings(), (DisplaySettings{0.9f, false}));
    bool warned = false;
    // Both the level and the file name must match, so an unrelated warning does not satisfy the
    // test.
    for (auto& entry : game.e.log.entries())
        warned = warned || (entry.level == dr::LogLevel::Warning && entry.text.find("display.cfg") != std::string::npos);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(std::filesystem::is_directory(f.path + "/display.cfg"));
}

// A headless game changes the setting through the panel, as a player would, by script.
TEST(DisplaySettingsKept, AScriptChangesItThroughEitherSettingsPanel) {
    // The waits give the scene and the panel time to appear before the next press.
    const std::string openMenuPanel = "wait 1\npress SettingsManager.SettingsMenuActivation\nwait 1\n";
    // In the tutorial the settings are reached by way of its three instruction pages, so those are
    // stepped through first.
    const std::string openTutorialPanel =
        "scene InfiniteRoll\nwait 1\npress TutorialManager.FromInstruction1IntoInstruction2\nwait 1\n"
        "press TutorialManager.FromInstruction2IntoInstruction3\nwait 1\n"
        "press TutorialManager.FromInstruction3IntoSettings\nwait 1\n";
    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::vector<std::string> args;
        std::string script;
        std::string fileAfter;
    };
    // Expected values by steps of a tenth: 1 up is auto, 0.7 down is 0.6, and 1 down is 0.9. In
    // the third case 0.5 goes up twice to 0.7; had the kept 0.9 been the starting point, two
    // presses would have ended at auto.
    const Case cases[] = {
        {"up from full size", std::nullopt, {}, openMenuPanel + "press RenderScaleSetting.NextRenderScale\nquit\n",
         "render-scale auto\n"},
        {"down from the kept share", "render-scale 0.7\n", {},
         openMenuPanel + "press RenderScaleSetting.PreviousRenderScale\nquit\n", "render-scale 0.6\n"},
        {"from the command line's share", "render-scale 0.9\n", {"--render-scale", "0.5"},
         openMenuPanel + "press RenderScaleSetting.NextRenderScale\npress RenderScaleSetting.NextRenderScale\nquit\n",
         "render-scale 0.7\n"},
        {"in the tutorial", std::nullopt, {}, openTutorialPanel + "press RenderScaleSetting.PreviousRenderScale\nquit\n",
         "render-scale 0.9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        if (c.file) write(f.path + "/display.cfg", *c.file);
        write(f.path + "/script.txt", c.script);
        std::vector<std::string> args = {"--headless", "--seed", "3", "--data-dir", f.path, "--script", f.path + "/script.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream parseErr, out, err;
        auto o = parseOptions(args, parseErr);
        ASSERT_TRUE(o) << parseErr.str();
        EXPECT_EQ(runHeadless(*o, out, err), 0) << err.str();
        // The ending must be the script's own quit. This shows that the run got to the script's
        // last line and did not stop earlier for another reason.
        EXPECT_NE(out.str().find("ended           quit\n"), std::string::npos) << out.str();
        EXPECT_EQ(readFile(f.path + "/display.cfg"), c.fileAfter);
    }
}
