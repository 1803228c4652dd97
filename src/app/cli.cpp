#include "app/cli.hpp"

#include "app/headless_run.hpp"
#include "app/monkey.hpp"
#include "core/print_save.hpp"

#include <cctype>
#include <cstdlib>
#include <iostream>

namespace dr::app {

namespace {

bool parseUnsigned(const std::string& s, std::uint64_t& out) {
    if (s.empty() || s.size() > 19) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + std::uint64_t(c - '0');
    }
    out = v;
    return true;
}

bool parseSeconds(const std::string& s, double& out) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !(v > 0) || v > 1e7) return false;
    out = v;
    return true;
}

bool parseWindowSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    std::uint64_t a, b;
    if (x == std::string::npos || !parseUnsigned(s.substr(0, x), a) || !parseUnsigned(s.substr(x + 1), b)) return false;
    if (a < 160 || b < 120 || a > 16384 || b > 16384) return false;
    w = int(a);
    h = int(b);
    return true;
}

// The store link's package identifier goes into a URL: letters, digits, dots, underscores.
bool validPackage(const std::string& s) {
    if (s.empty() || s.size() > 128) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_')) return false;
    return true;
}

bool validGameId(const std::string& s) {
    if (s.size() != 7) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string helpText() {
    return R"(Usage: drumroll [options]
       drumroll simulate --runs N [--level forest|desert] [--upgrades L] [--seed N] [--json]

Drumroll: drive a bladed, rocket-boosted drum down an endless zombie road.

Options:
  --help                 show this text and exit
  --version              print the version and exit
  --data-dir DIR         folder of the save file (default: the per-user data folder)
  --seed N               seed of the game's random draws (default: from the clock)
  --headless             play an autopiloted run without a window and print a summary
  --level forest|desert  the level of a headless run or simulation (default forest)
  --seconds N            stop a headless run after N seconds of game time
  --json                 print the headless summary or the simulation report as JSON
  --autopilot            let the autopilot play (also in the window)
  --script FILE          scripted input, one command a line
  --scene NAME           start in this scene instead of the main menu
  --window WxH           window size (default 1280x720)
  --fullscreen           start in fullscreen (F11 or Alt+Enter toggles)
  --screenshot FILE      render --frames N frames, write a PNG and exit
  --frames N             frames to render before the screenshot
  --print-save           print the save file's members and exit
  --ad-game-id ID        the rewarded-video service's game identifier (seven digits)
  --store-package ID     the app's package identifier in the store link

simulate:
  --runs N               runs in a row (default 1)
  --upgrades L           spend coins in the garage between runs, up to level L per line
  --start-level L        every line starts at level L (prices as if bought)
  (a simulation keeps its save in a scratch folder unless --data-dir is given)

Controls: A / D or Left / Right change lanes, hold the boost button (or a gamepad's
south button) to boost, Space fires in manual mode, Escape pauses.
)";
}

std::string defaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/drumroll";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/drumroll";
    return "drumroll-data";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    std::size_t i = 0;
    if (!args.empty() && args[0] == "simulate") {
        o.simulate = true;
        o.headless = true;
        i = 1;
    } else if (!args.empty() && args[0] == "monkey") {
        o.monkey = true;
        o.headless = true;
        i = 1;
    }
    auto fail = [&](const std::string& msg) -> std::optional<Options> {
        err << "drumroll: " << msg << "\n";
        return std::nullopt;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--print-save") {
            o.printSave = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            o.dataDir = v;
            o.dataDirGiven = true;
        } else if (a == "--seed") {
            std::uint64_t s;
            if (!value(v) || !parseUnsigned(v, s)) return fail("--seed needs a whole number, got '" + v + "'");
            o.seed = s;
        } else if (a == "--level") {
            if (!value(v) || (v != "forest" && v != "desert")) return fail("--level needs forest or desert, got '" + v + "'");
            o.level = v;
        } else if (a == "--seconds") {
            if (!value(v) || !parseSeconds(v, o.seconds)) return fail("--seconds needs a positive number, got '" + v + "'");
        } else if (a == "--window") {
            if (!value(v) || !parseWindowSize(v, o.windowWidth, o.windowHeight))
                return fail("--window needs WIDTHxHEIGHT, got '" + v + "'");
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            o.screenshot = v;
        } else if (a == "--frames") {
            std::uint64_t n;
            if (!value(v) || !parseUnsigned(v, n) || n == 0 || n > 10000000) return fail("--frames needs a positive whole number, got '" + v + "'");
            o.frames = int(n);
        } else if (a == "--script") {
            if (!value(v) || v.empty()) return fail("--script needs a file name");
            o.script = v;
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return fail("--scene needs a scene name");
            o.scene = v;
        } else if (a == "--ad-game-id") {
            if (!value(v) || !validGameId(v)) return fail("--ad-game-id needs seven digits, got '" + v + "'");
            o.adGameId = v;
        } else if (a == "--store-package") {
            if (!value(v) || !validPackage(v)) return fail("--store-package needs letters, digits, dots or underscores, got '" + v + "'");
            o.storePackage = v;
        } else if (a == "--runs" && o.simulate) {
            std::uint64_t n;
            if (!value(v) || !parseUnsigned(v, n) || n == 0 || n > 100000) return fail("--runs needs a positive whole number, got '" + v + "'");
            o.runs = int(n);
        } else if (a == "--upgrades" && o.simulate) {
            std::uint64_t n;
            if (!value(v) || !parseUnsigned(v, n) || n > 15) return fail("--upgrades needs a level from 0 to 15, got '" + v + "'");
            o.upgrades = int(n);
        } else if (a == "--start-level" && o.simulate) {
            std::uint64_t n;
            if (!value(v) || !parseUnsigned(v, n) || n < 1 || n > 15) return fail("--start-level needs a level from 1 to 15, got '" + v + "'");
            o.startLevel = int(n);
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 120;
    return o;
}

int runMain(int argc, char** argv, WindowRunner window) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = parseOptions(args, std::cerr);
    if (!parsed) return 2;
    Options o = *parsed;
    if (o.help) {
        std::cout << helpText();
        return 0;
    }
    if (o.version) {
        std::cout << "drumroll " << DRUMROLL_VERSION << "\n";
        return 0;
    }
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    if (o.printSave) return printSave(o.dataDir, std::cout, std::cerr);
    if (o.monkey) return runMonkeyJob(o, std::cout, std::cerr);
    if (!o.headless && window) {
        std::string why;
        int rc = window(o, why);
        if (rc >= 0) return rc;
        std::cerr << "drumroll: no display (" << why << "), playing a headless run instead\n";
    } else if (!o.headless) {
        std::cerr << "drumroll: built without a window, playing a headless run instead\n";
    }
    return runHeadless(o, std::cout, std::cerr);
}

}  // namespace dr::app
