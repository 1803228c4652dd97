#pragma once
// The command line of `drumroll`.
#include "app/display_settings.hpp"
#include "menus/app_settings.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dr::app {

struct Options {
    bool help = false;
    bool helpMan = false;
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
    std::optional<DisplaySettings> renderScale;  // given: used and kept in the data folder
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
    int lineRuns = 0;                    // simulate: runs in a row per line (0: the default)
    int jobs = 0;                        // simulate: engines side by side (0: one per core)
    std::vector<std::string> merge;      // simulate --merge: the reports to combine
    // `drumroll monkey ...`
    bool monkey = false;
};

// The jobs one command line can start. An option names the jobs it has an effect in; given
// to any other job it is refused, never silently ignored.
enum Job : unsigned {
    kWindowJob = 1u << 0,     // play in a window (the default)
    kHeadlessJob = 1u << 1,   // --headless: one autopiloted run without a window
    kPrintSaveJob = 1u << 2,  // --print-save
    kSimulateJob = 1u << 3,   // drumroll simulate
    kMonkeyJob = 1u << 4,     // drumroll monkey
    kEveryJob = (1u << 5) - 1,
};

// One row of the command line: the parser and `--help` (and through it the manual page)
// all read this table.
struct OptionRow {
    const char* name;     // "--seed"
    const char* alias;    // another spelling ("-h"), or nullptr
    const char* value;    // the value's placeholder ("N"); nullptr for a switch
    const char* help;     // one line for --help and the manual page
    unsigned jobs;        // the Jobs it has an effect in
    // Takes the value (empty for a switch). False with `need` set to what the option needs,
    // as in "--seed needs <need>".
    bool (*apply)(Options& o, const std::string& value, std::string& need);
    const char* needs = nullptr;  // another option it works only with
    bool many = false;            // takes every value up to the next option ("REPORT...")
};

// A first word that starts another job than playing.
struct CommandSpec {
    const char* name;  // "simulate"
    const char* help;  // one line
    unsigned job;
};

std::span<const OptionRow> optionTable();
std::span<const CommandSpec> commandTable();

// Parses argv; on a bad option writes one line naming it to `err` and returns nothing.
// Refused: unknown options, values missing or looking like an option, numbers out of
// range, an option given twice, options of another job than the one asked for.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::ostream& err);
// The --help text; app/manpage.hpp turns it into the manual page.
std::string helpText();
// `text` fit for a one-line message: control characters (C0, DEL, C1) and bytes that are
// not UTF-8 text are written as \n, \r, \t or \xNN; everything else is kept.
std::string printable(std::string_view text);
// The per-user data folder: $XDG_DATA_HOME/drumroll or ~/.local/share/drumroll.
std::string defaultDataDir();

// Runs the game in a window; returns the exit status, or -1 with a reason when no window
// can be had (the caller then plays headless).
using WindowRunner = int (*)(const Options& options, std::string& whyNot);

int runMain(int argc, char** argv, WindowRunner window);

}  // namespace dr::app
