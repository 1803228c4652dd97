#pragma once
// The command line of `drumroll`.
#include "menus/app_settings.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace dr::app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool printSave = false;
    bool autopilot = false;
    bool json = false;
    std::string dataDir;                 // empty: the per-user data folder
    bool dataDirGiven = false;
    std::optional<std::uint64_t> seed;   // empty: from the clock
    std::string level = "forest";       // forest | desert
    double seconds = 0;                  // 0: until the run ends
    int windowWidth = 1280, windowHeight = 720;
    bool fullscreen = false;
    std::string screenshot;              // write a PNG after `frames` frames, then exit
    int frames = 0;
    std::string script;                  // scripted input file
    std::string scene;                   // first scene, when not the main menu
    std::string adGameId = app_settings::kDefaultAdGameId;  // the ad service's game identifier
    std::string storePackage = app_settings::kDefaultStorePackage;
    // `drumroll simulate ...`
    bool simulate = false;
    int runs = 1;
    int upgrades = 0;
    int startLevel = 1;                  // simulate: every line starts at this level
    // `drumroll monkey ...`
    bool monkey = false;
};

// Parses argv; on a bad option writes one line naming it to `err` and returns nothing.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::ostream& err);
std::string helpText();
// The per-user data folder: $XDG_DATA_HOME/drumroll or ~/.local/share/drumroll.
std::string defaultDataDir();

// Runs the game in a window; returns the exit status, or -1 with a reason when no window
// can be had (the caller then plays headless).
using WindowRunner = int (*)(const Options& options, std::string& whyNot);

int runMain(int argc, char** argv, WindowRunner window);

}  // namespace dr::app
