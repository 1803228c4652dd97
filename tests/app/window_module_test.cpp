// How the desktop game opens its window's module: a module that fits runs with the game's
// options and its status (or its "no display" and reason) comes back; a broken
// installation is named in one line with status 1 and nothing of it runs.
#include "app/window_module.hpp"

#include "support/test_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef DRUMROLL_TEST_STUBS

namespace {

namespace fs = std::filesystem;
using dr::app::Options;
using dr::app::runWindowModule;

const std::string kStubs = DRUMROLL_TEST_STUBS;
std::string stub(const std::string& kind) { return kStubs + "/window_stub_" + kind + ".so"; }

TEST(WindowModule, AModuleThatFitsRunsWithTheOptionsAndItsAnswerComesBack) {
    Options o;
    o.windowWidth = 640;
    o.windowHeight = 77;
    std::string why;
    std::ostringstream err;
    EXPECT_EQ(runWindowModule({stub("fits")}, o, why, err), 77);
    EXPECT_EQ(err.str(), "");
    // No display: -1 and the module's reason, so the game plays headless.
    o.windowWidth = 0;
    o.screenshot = "here.png";
    EXPECT_EQ(runWindowModule({stub("fits")}, o, why, err), -1);
    EXPECT_EQ(why, "stub has no display for here.png");
    EXPECT_EQ(err.str(), "");
}

TEST(WindowModule, TheFirstPlaceThatHoldsAModuleIsTheOneOpened) {
    const fs::path dir = testsupport::freshTestDir("window_module");
    Options o;
    o.windowHeight = 12;
    std::string why;
    std::ostringstream err;
    // Not beside the game (a build folder) but where an installed game keeps it.
    EXPECT_EQ(runWindowModule({(dir / "drumroll-window.so").string(), stub("fits")}, o, why, err), 12);
    EXPECT_EQ(err.str(), "");
    // Relative places are taken from the running program's folder, others kept.
    auto places = dr::app::windowModulePlaces({"w.so", "../lib/x/w.so", "/opt/w.so"});
    const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], (self / "w.so").string());
    EXPECT_EQ(places[1], (self.parent_path() / "lib/x/w.so").string());
    EXPECT_EQ(places[2], "/opt/w.so");
    fs::remove_all(dir);
}

TEST(WindowModule, ABrokenInstallationIsNamedAndNothingOfItRuns) {
    const fs::path dir = testsupport::freshTestDir("window_module");
    const std::string missing = (dir / "drumroll-window.so").string();
    const std::string alsoMissing = (dir / "lib/drumroll-window.so").string();
    const std::string notElf = (dir / "text.so").string();
    std::ofstream(notElf) << "not a module\n";
    const std::string folder = (dir / "folder.so").string();
    fs::create_directories(folder);
    struct Case {
        std::vector<std::string> places;
        std::string says;
    } cases[] = {
        {{missing, alsoMissing},
         "drumroll: the window's module is missing (looked for " + missing + " and " + alsoMissing +
             "); reinstall the game, or play with --headless\n"},
        {{notElf}, "drumroll: the window's module " + notElf + " cannot be loaded: "},
        {{folder}, "drumroll: the window's module " + folder + " cannot be loaded: "},
        {{stub("no_entry")}, "drumroll: " + stub("no_entry") + " is not a window module of the game: "},
        {{stub("other_build")}, "drumroll: the window's module " + stub("other_build") +
                                    " belongs to another build of the game (version 0.0.0-other, this is " +
                                    DRUMROLL_VERSION + "); reinstall the game\n"},
    };
    for (const auto& c : cases) {
        Options o;
        o.windowWidth = 0;  // a stub that ran would answer -1
        std::string why;
        std::ostringstream err;
        EXPECT_EQ(runWindowModule(c.places, o, why, err), 1) << c.places[0];
        EXPECT_EQ(why, "") << c.places[0];
        const std::string said = err.str();
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    fs::remove_all(dir);
}

}  // namespace

#endif
