/*
 * Turns the command line into checked Options and starts the job they describe. One table,
 * kOptions, drives the work: parseOptions looks each argument up there and lets the row's own
 * function check and store the value, while helpText builds the usage lines and option lists from
 * the same rows. The job is settled only after all arguments are read, and then each given option
 * is tested against the jobs its row allows. runMain calls parseOptions, answers the information
 * options first, fills in the data folder, and hands over to the save printer, the monkey, the
 * window or the headless runner. Faults travel back as a `need` text, which becomes the error
 * message.
 */
#include "app/cli.hpp"

#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "app/manpage.hpp"
#include "app/monkey.hpp"
#include "core/print_save.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <set>

namespace dr::app {

namespace {

// ---- values: one grammar for every number on the command line ----

// A whole number: decimal digits only (no sign, no spaces, no 0x), within [lo, hi].
bool wholeNumber(const std::string& s, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out) {
    // Checking the first character turns away empty text, signs and leading spaces before any
    // conversion is tried.
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    // A number too big for 64 bits sets `ec`, and trailing characters as in "12x" leave `end`
    // short of the end of the text. `out` is written only on success, so a refused value leaves
    // the caller's variable as it was.
    if (ec != std::errc{} || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A decimal number: digits with an optional fraction ("30", "2.5"), above 0, at most `hi`.
bool positiveNumber(const std::string& s, double hi, double& out) {
    // The shape is checked by hand because from_chars alone would also take forms such as "-1",
    // ".5" or "inf". At least one digit must come before the point.
    std::size_t i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == 0) return false;
    if (i < s.size() && s[i] == '.') {
        // `fraction` marks the first place after the point, so "2." is refused: no digit moved `i`
        // past it.
        std::size_t fraction = ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        if (i == fraction) return false;
    }
    // Anything left over ends it here, such as the "e3" of "1e3" or a second point.
    if (i != s.size()) return false;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    // Zero passes the digit scan ("0", "0.0") and is refused here by !(v > 0).
    if (ec != std::errc{} || end != s.data() + s.size() || !(v > 0) || v > hi) return false;
    out = v;
    return true;
}

// The limits are template arguments, so one function serves every int option and its message
// quotes the same limits it checks. Hi must fit in an int, since the result is narrowed. `need` is
// filled only on refusal, unlike in the checkers below, which fill it first.
template <std::uint64_t Lo, std::uint64_t Hi>
bool wholeInto(int& field, const std::string& v, std::string& need) {
    std::uint64_t n = 0;
    if (!wholeNumber(v, Lo, Hi, n)) {
        need = "a whole number from " + std::to_string(Lo) + " to " + std::to_string(Hi);
        return false;
    }
    field = int(n);
    return true;
}

// Splits at the first 'x' and checks both halves as whole numbers. "1280x" fails on its empty
// second half and "1280x720x2" on the "720x2" left after the split. The options are changed only
// when both halves pass, so a width is never stored without its height.
bool windowSize(Options& o, const std::string& s, std::string& need) {
    need = "WIDTHxHEIGHT, from 160x120 to 16384x16384";
    auto x = s.find('x');
    std::uint64_t w = 0, h = 0;
    if (x == std::string::npos || !wholeNumber(s.substr(0, x), 160, 16384, w) ||
        !wholeNumber(s.substr(x + 1), 120, 16384, h))
        return false;
    o.windowWidth = int(w);
    o.windowHeight = int(h);
    return true;
}

// The store link's package identifier goes into a URL: letters, digits, dots, underscores.
bool storePackage(Options& o, const std::string& s, std::string& need) {
    need = "letters, digits, dots or underscores (at most 128)";
    if (s.empty() || s.size() > 128) return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes above 0x7f.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_')) return false;
    o.storePackage = s;
    return true;
}

// The length test comes first, so the loop only has to rule out non-digits; an empty value is
// refused by its length.
bool adGameId(Options& o, const std::string& s, std::string& need) {
    need = "seven digits";
    if (s.size() != 7) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    o.adGameId = s;
    return true;
}

// Shared check for free text such as folders, files and scene names: only emptiness is refused
// here, and whether the thing exists is not looked at. `what` completes the message "<option>
// needs ...".
bool text(std::string& field, const std::string& v, const char* what, std::string& need) {
    need = what;
    if (v.empty()) return false;
    field = v;
    return true;
}

// Sets of jobs, one bit for each job. An option's `jobs` is tested with & to see whether it works
// in a job, and with == to see whether it belongs to that job alone.
constexpr unsigned kPlaying = kWindowJob | kHeadlessJob;
constexpr unsigned kGame = kWindowJob | kHeadlessJob | kSimulateJob | kMonkeyJob;

// Every option of every job. Add a row here and the parser, --help and the manual page
// know it.
const OptionRow kOptions[] = {
    {"--help", "-h", nullptr, "show this text and exit", kEveryJob,
     [](Options& o, const std::string&, std::string&) { return o.help = true; }},
    {"--help-man", nullptr, nullptr, "print this text as a manual page (troff) and exit", kEveryJob,
     [](Options& o, const std::string&, std::string&) { return o.helpMan = true; }},
    {"--version", nullptr, nullptr, "print the version and exit", kEveryJob,
     [](Options& o, const std::string&, std::string&) { return o.version = true; }},
    {"--data-dir", nullptr, "DIR", "folder of the save file (default: the per-user data folder)", kEveryJob,
     [](Options& o, const std::string& v, std::string& need) {
         // The inner assignment keeps both facts together: dataDirGiven becomes true exactly when
         // a folder was accepted. The default filled in later by runMain does not touch it.
         return o.dataDirGiven = text(o.dataDir, v, "a folder", need);
     }},
    {"--seed", nullptr, "N", "seed of the game's random draws (default: from the clock)", kGame,
     [](Options& o, const std::string& v, std::string& need) {
         std::uint64_t s = 0;
         constexpr auto top = std::numeric_limits<std::uint64_t>::max();
         need = "a whole number from 0 to " + std::to_string(top);
         // With 0 and the 64-bit maximum as limits, the range itself refuses nothing; only bad
         // digits or overflow do.
         if (!wholeNumber(v, 0, top, s)) return false;
         o.seed = s;
         return true;
     }},
    {"--headless", nullptr, nullptr, "play an autopiloted run without a window and print a summary", kHeadlessJob,
     [](Options& o, const std::string&, std::string&) { return o.headless = true; }},
    {"--level", nullptr, "forest|desert", "the level of a run or simulation (default forest)",
     kPlaying | kSimulateJob,
     [](Options& o, const std::string& v, std::string& need) {
         need = "forest or desert";
         if (v != "forest" && v != "desert") return false;
         o.level = v;
         return true;
     }},
    {"--seconds", nullptr, "N", "stop after N seconds of game time (a run; the monkey: its whole soak)",
     kHeadlessJob | kSimulateJob | kMonkeyJob,
     [](Options& o, const std::string& v, std::string& need) {
         need = "a number above 0 and at most 10000000 (like 30 or 2.5)";
         return positiveNumber(v, 1e7, o.seconds);
     }},
    {"--json", nullptr, nullptr, "print the headless summary or the simulation report as JSON",
     kHeadlessJob | kSimulateJob, [](Options& o, const std::string&, std::string&) { return o.json = true; }},
    {"--autopilot", nullptr, nullptr, "let the autopilot play (also in the window)", kPlaying,
     [](Options& o, const std::string&, std::string&) { return o.autopilot = true; }},
    {"--script", nullptr, "FILE", "scripted input, one command a line", kPlaying,
     [](Options& o, const std::string& v, std::string& need) { return text(o.script, v, "a file name", need); }},
    {"--scene", nullptr, "NAME", "start in this scene instead of the main menu", kPlaying | kMonkeyJob,
     [](Options& o, const std::string& v, std::string& need) { return text(o.scene, v, "a scene name", need); }},
    {"--window", nullptr, "WxH", "window size (default 1280x720)", kWindowJob, windowSize},
    {"--fullscreen", nullptr, nullptr, "start in fullscreen (F11 or Alt+Enter toggles)", kWindowJob,
     [](Options& o, const std::string&, std::string&) { return o.fullscreen = true; }},
    {"--render-scale", nullptr, "S|auto",
     "draw the 3D scene at S (0.25 to 1) of the window's size, or auto: lower it while frames run long; "
     "kept for later games (the settings panel changes it too)",
     kPlaying,
     [](Options& o, const std::string& v, std::string& need) {
         need = "a number from 0.25 to 1, or auto";
         double plain = 0;  // the one number grammar of the command line: no exponent, sign or 0x
         // positiveNumber is used only for its grammar and its upper limit of 1; the parsed number
         // in `plain` is dropped. A value such as 0.1 gets past this line, so the lower limit
         // rests on parseRenderScale giving an empty result.
         if (v != "auto" && !positiveNumber(v, 1, plain)) return false;
         return bool(o.renderScale = parseRenderScale(v));
     }},
    {"--screenshot", nullptr, "FILE", "render --frames N frames (default 120), write a PNG and exit", kWindowJob,
     [](Options& o, const std::string& v, std::string& need) {
         return text(o.screenshot, v, "a file name", need);
     }},
    {"--frames", nullptr, "N", "frames to render before the screenshot", kWindowJob,
     [](Options& o, const std::string& v, std::string& need) { return wholeInto<1, 10000000>(o.frames, v, need); },
     "--screenshot"},
    {"--print-save", nullptr, nullptr, "print the save file's members and exit", kPrintSaveJob,
     [](Options& o, const std::string&, std::string&) { return o.printSave = true; }},
    {"--ad-game-id", nullptr, "ID", "the rewarded-video service's game identifier (seven digits)", kGame, adGameId},
    {"--store-package", nullptr, "ID", "the app's package identifier in the store link", kGame, storePackage},
    {"--runs", nullptr, "N", "runs in all (default 1)", kSimulateJob,
     [](Options& o, const std::string& v, std::string& need) { return wholeInto<1, 100000>(o.runs, v, need); }},
    {"--line-runs", nullptr, "N",
     "runs in a row on one line, one player's progress (default 1; every run with --upgrades or --data-dir); "
     "line k plays with seed --seed + k",
     kSimulateJob,
     [](Options& o, const std::string& v, std::string& need) { return wholeInto<1, 100000>(o.lineRuns, v, need); }},
    {"--jobs", nullptr, "N", "lines played side by side (default: one per core); the figures do not depend on it",
     kSimulateJob,
     [](Options& o, const std::string& v, std::string& need) { return wholeInto<1, 1024>(o.jobs, v, need); }},
    {"--merge", nullptr, "REPORT...",
     "combine --json reports of simulations into the report one simulation of all their seeds prints",
     kSimulateJob,
     [](Options& o, const std::string& v, std::string& need) {
         need = "report files";
         if (v.empty()) return false;
         // Appends instead of assigning, because parseOptions calls this once for each report name
         // that follows the option.
         o.merge.push_back(v);
         return true;
     },
     nullptr, true},
    {"--upgrades", nullptr, "L", "spend coins in the garage between runs, up to level L per line", kSimulateJob,
     [](Options& o, const std::string& v, std::string& need) { return wholeInto<0, 15>(o.upgrades, v, need); }},
    {"--start-level", nullptr, "L", "every line starts at level L (prices as if bought)", kSimulateJob,
     [](Options& o, const std::string& v, std::string& need) { return wholeInto<1, 15>(o.startLevel, v, need); }},
};

// Words that pick a job when they come first on the command line. A row in kOptions whose `jobs`
// equals a command's `job` is listed under that command in the help.
const CommandSpec kCommands[] = {
    {"simulate", "autopiloted runs on lines of one player's progress each, shopping in the garage between "
                 "runs, and a report for balancing (saves live in scratch folders unless --data-dir is given)",
     kSimulateJob},
    {"monkey", "random presses in every scene for a soak test, with a health report "
               "(in a scratch folder unless --data-dir is given)",
     kMonkeyJob},
};

// What starts each job, for messages and the usage lines.
struct JobName {
    // Exactly one job bit, as chooserOf compares it with ==.
    unsigned job;
    // Empty for the window job, which needs no word; it must not be null, because jobList reads
    // its first character.
    const char* chosenBy;  // the command or option that picks it
};
// The order here is the order of the usage lines in helpText and of the names in jobList's
// messages.
constexpr JobName kJobNames[] = {
    {kWindowJob, ""}, {kHeadlessJob, "--headless"}, {kPrintSaveJob, "--print-save"},
    {kSimulateJob, "simulate"}, {kMonkeyJob, "monkey"},
};

// Gives "" for the window job and for an unknown bit, so callers can print the result without a
// null check.
const char* chooserOf(unsigned job) {
    for (auto& j : kJobNames)
        if (j.job == job) return j.chosenBy;
    return "";
}

// "--headless or simulate": the jobs an option works in, for a window-job refusal.
std::string jobList(unsigned jobs) {
    std::vector<std::string> names;
    // The window job has an empty name and drops out here, since there is no word a user could add
    // to get it.
    for (auto& j : kJobNames)
        if ((jobs & j.job) && *j.chosenBy) names.push_back(j.chosenBy);
    std::string out;
    // The last name is joined with " or " and the ones between with commas: headless, simulate and
    // monkey together give "--headless, simulate or monkey", and two names give "--headless or
    // simulate".
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

// Returns a pointer into the static table, or null for an unknown word. An alias leads to the same
// row as the full name, so parseOptions can spot "-h --help" as a repeat by comparing pointers.
const OptionRow* findOption(const std::string& arg) {
    for (auto& row : kOptions)
        if (arg == row.name || (row.alias && arg == row.alias)) return &row;
    return nullptr;
}

// --help, --help-man and --version answer at once, whatever else is given.
bool isInfo(const OptionRow& row) {
    // As a string_view the name is compared by its characters; comparing two char pointers with ==
    // would compare addresses.
    const std::string_view n = row.name;
    return n == "--help" || n == "--help-man" || n == "--version";
}

// Looks for an option by name among those already accepted; used for rows that need another option
// beside them.
bool findGiven(const std::vector<const OptionRow*>& given, std::string_view name) {
    for (const OptionRow* g : given)
        if (g->name == name) return true;
    return false;
}

// The option as a user types it, such as "--runs N", or the bare name when it takes no value.
std::string optionWithValue(const OptionRow& row) {
    return std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
}

// "drumroll simulate [--runs N] ...": every option the job takes, wrapped at `width`
// columns under its first option.
std::string usageLine(unsigned job, std::size_t margin, std::size_t width) {
    const std::string_view chooser = chooserOf(job);
    std::string out = "drumroll";
    if (!chooser.empty()) out += " " + std::string(chooser);
    // `margin` is the width of the "Usage: " the caller has already printed. For simulate that is
    // 7 + 17 + 1 = 25, so wrapped lines begin at column 25, right under the first option, while
    // `column` starts at 24, before the separating space.
    const std::size_t indent = margin + out.size() + 1;
    std::size_t column = margin + out.size();
    for (auto& row : kOptions) {
        // The information options have a usage line of their own, and the option that chose the
        // job already stands after the program name, so both are left out.
        if (!(row.jobs & job) || isInfo(row) || row.name == chooser) continue;
        std::string item = "[" + optionWithValue(row) + "]";
        // The 1 counts the space before the item. After a break the indent takes that space's
        // place, so `column` restarts at `indent` with nothing added.
        if (column + 1 + item.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else {
            out += " ";
            ++column;
        }
        out += item;
        column += item.size();
    }
    return out;
}

constexpr const char* kAbout = "Drumroll: drive a bladed, rocket-boosted drum down an endless zombie road.";
constexpr const char* kControls =
    "A / D or Left / Right change lanes, hold the boost button (or a gamepad's south button) to boost, "
    "Space fires in manual mode, Escape pauses. In the menus the arrow keys, Tab or a gamepad move between the "
    "buttons, Return or the pad's south button presses, and Escape or the pad's east button goes back a screen "
    "(on the main menu it asks before quitting).";

// Breaks `text` into lines of at most `width` columns, each after `indent` spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(start, end - start);
        // A break happens only when the line already holds something, so a word longer than the
        // width gets a line to itself and is not cut.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
        // Steps over the space. After the last word this is one past the end of the text, which
        // ends the loop.
        start = end + 1;
    }
    // The last line has not met a word that overflowed it, so it is written here. Empty text gives
    // an empty result, without a newline.
    if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
    return out;
}

}  // namespace

// Views of the static tables, valid for as long as the program runs.
std::span<const OptionRow> optionTable() { return kOptions; }
std::span<const CommandSpec> commandTable() { return kCommands; }

// Where an option works, when not in every job that plays and not listed under its one
// command: " [only with --headless or simulate]".
std::string whereItWorks(const OptionRow& row) {
    std::string out;
    // An option that itself picks a job, such as --headless, gets no note, as it would only name
    // itself.
    bool choosesItsJob = false;
    for (auto& j : kJobNames) choosesItsJob = choosesItsJob || row.name == std::string_view(j.chosenBy);
    bool ofOneCommand = false;
    for (auto& c : kCommands) ofOneCommand = ofOneCommand || row.jobs == c.job;
    // The window bit counts as working in ordinary play, so --seed gets no note, while --json, for
    // headless runs and simulations, gets " [only with --headless or simulate]".
    if (!choosesItsJob && !ofOneCommand && row.jobs != kEveryJob && (row.jobs & kWindowJob) == 0)
        out += " [only with " + jobList(row.jobs) + "]";
    // Names the option this one depends on: --frames gets " [only with --screenshot]".
    if (row.needs) out += " [only with " + std::string(row.needs) + "]";
    return out;
}

std::string helpText() {
    // kColumn is where the help texts start, and kWidth the last column any wrapped text may
    // reach.
    constexpr std::size_t kWidth = 90, kColumn = 25;
    std::string out;
    bool first = true;
    for (auto& j : kJobNames) {
        out += first ? "Usage: " : "       ";
        out += usageLine(j.job, 7, kWidth) + "\n";
        first = false;
    }
    out += "       drumroll --help | --help-man | --version\n\n";
    out += std::string(kAbout) + "\n";
    // The name in the left column, its help wrapped in the right one (below a long name).
    auto entry = [&](const OptionRow& row) {
        std::string left = "  " + (row.alias ? std::string(row.alias) + ", " : std::string()) + optionWithValue(row);
        std::string lines = wrapped(row.help + whereItWorks(row), kColumn, kWidth);
        // At least one space must separate the name from its help, so a left part of 25 characters
        // or more goes on its own line.
        if (left.size() + 1 > kColumn) {
            out += left + "\n" + lines;
        } else {
            left.resize(kColumn, ' ');
            // The first wrapped line begins with kColumn spaces, and these are cut off because the
            // padded name takes their place. Every row therefore needs a help text: with none,
            // `lines` would be empty and substr would throw.
            out += left + lines.substr(kColumn);
        }
    };
    // Options of one command only are listed under it.
    auto ofOneCommand = [](const OptionRow& row) {
        // The test is equality, not overlap, so an option shared by several jobs stays in the
        // general list. The two loops below use the same test in opposite senses, and each row is
        // printed once.
        for (auto& c : kCommands)
            if (row.jobs == c.job) return true;
        return false;
    };
    out += "\nOptions:\n";
    for (auto& row : kOptions)
        if (!ofOneCommand(row)) entry(row);
    for (auto& c : kCommands) {
        out += "\n" + std::string(c.name) + ":\n" + wrapped(c.help, 2, kWidth);
        for (auto& row : kOptions)
            if (row.jobs == c.job) entry(row);
    }
    out += "\n" + wrapped(std::string("Controls: ") + kControls, 0, kWidth);
    return out;
}

// Makes control characters visible in text echoed to the terminal, so an argument holding a
// newline or an escape sequence cannot break up the message. Printable ASCII and accepted UTF-8
// pass unchanged; other bytes become "\x" and two hex digits, so byte 0x1b is shown as \x1b.
std::string printable(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        // Read as unsigned, since the range tests below would go wrong with negative chars.
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            escape(c);
            ++i;
        } else if (c < 0x80) {
            out += char(c);
            ++i;
        } else {
            // A UTF-8 sequence is kept whole when it is well formed and not a C1 control.
            std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
            // The lead byte's high bits give the length; 0 means it cannot start a sequence. A
            // sequence cut off by the end of the text is refused before its missing bytes are
            // read.
            bool ok = n != 0 && i + n <= text.size();
            for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            // Lead bytes 0xC0 and 0xC1 could only encode ASCII the long way round. 0xC2 followed
            // by 0x80 to 0x9F is a C1 control, while 0xC2 0xA0, the no-break space, is kept.
            if (ok && n == 2) ok = c >= 0xC2 && !(c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
            if (ok) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                // Only one byte is used up, so the next is judged afresh: 0xE2 followed by 'A'
                // comes out as \xe2A.
                escape(c);
                ++i;
            }
        }
    }
    return out;
}

// Works out a path and creates nothing. A variable that is set but empty counts as unset, and with
// neither variable the folder is relative to the working directory.
std::string defaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/drumroll";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/drumroll";
    return "drumroll-data";
}

// Returns nothing after the first fault, with one line about it on `err`. The steps depend on
// their order: the job cannot be known until every option is read, and the check of options
// against jobs needs the job.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    auto fail = [&](const std::string& msg) -> std::optional<Options> {
        err << "drumroll: " << msg << "\n";
        return std::nullopt;
    };
    // 1. The first word may name another job than playing.
    unsigned job = 0;
    std::size_t i = 0;
    if (!args.empty())
        for (auto& c : kCommands)
            if (args[0] == c.name) {
                // A job of 0 keeps meaning that no command word was given, which step 3 relies on.
                job = c.job;
                i = 1;
            }
    o.simulate = job == kSimulateJob;
    o.monkey = job == kMonkeyJob;
    // 2. Every option once, each value checked.
    std::vector<const OptionRow*> given;
    bool info = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionRow* row = findOption(a);
        if (!row) {
            // A command word in a later place gets a hint about the order instead of being called
            // an unknown option.
            for (auto& c : kCommands)
                if (a == c.name) return fail("'" + a + "' goes first: drumroll " + a + " [options]");
            return fail("unknown option '" + printable(a) + "' (drumroll --help lists them)");
        }
        for (const OptionRow* g : given)
            if (g == row) return fail(std::string(row->name) + " is given more than once");
        given.push_back(row);
        info = info || isInfo(*row);
        std::string value, need;
        if (row->value) {
            // `scratch` takes whatever the trial call might write, so the real options stay
            // untouched. The trial runs before the check for a missing value, so a bare "--runs"
            // at the end can say "needs a whole number from 1 to 100000".
            Options scratch;
            row->apply(scratch, "", need);  // an empty value is refused by every option: `need` is filled
            if (need.empty()) need = std::string("a value (") + row->value + ")";
            if (i + 1 >= args.size()) return fail(std::string(row->name) + " needs " + need);
            value = args[++i];
            // Stops "--script --json" from taking the next option as a file name. Negative numbers
            // are refused here too, and a file whose name starts with '-' has to be written as
            // "./-name".
            if (!value.empty() && value[0] == '-')
                return fail(std::string(row->name) + " needs " + need + ", got '" + printable(value) +
                            "', which looks like an option");
        }
        // Options without a value come through here as well, with an empty one, and their
        // functions just set a flag.
        if (!row->apply(o, value, need))
            return fail(std::string(row->name) + " needs " + need + ", got '" + printable(value) + "'");
        // An option of many values takes every word up to the next option.
        while (row->many && i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
            if (!row->apply(o, args[++i], need))
                return fail(std::string(row->name) + " needs " + need + ", got '" + printable(args[i]) + "'");
    }
    // Skips only the checks of jobs and of needed options, so "--help --frames 5" is accepted. An
    // unknown, repeated or badly valued option has already been refused by the loop above.
    if (info) return o;
    // 3. The job: a command word, else --print-save, else --headless, else a window.
    const OptionRow* chooser = nullptr;
    if (job == 0) {
        // An option picks the job when its `jobs` is exactly that one bit. A new row marked with
        // kHeadlessJob alone would therefore start a headless run by itself. --print-save is tried
        // first, and a --headless beside it is then refused in step 4.
        for (unsigned j : {kPrintSaveJob, kHeadlessJob})
            for (const OptionRow* g : given)
                if (!chooser && g->jobs == j) {
                    chooser = g;
                    job = j;
                }
        if (job == 0) job = kWindowJob;
    }
    // 4. Every option given must have an effect in that job.
    const std::string chosenBy = chooser ? chooser->name : chooserOf(job);
    for (const OptionRow* g : given) {
        if (!(g->jobs & job)) {
            // The window job has no word to name in a message, so the refusal lists the jobs where
            // the option does work.
            if (job == kWindowJob) return fail(std::string(g->name) + " works only with " + jobList(g->jobs));
            return fail(chosenBy + " and " + g->name + " cannot be used together");
        }
        if (g->needs && !findGiven(given, g->needs))
            return fail(std::string(g->name) + " works only with " + g->needs);
    }
    // Simulations and the monkey never open a window, so they count as headless, and runMain takes
    // the headless path for a simulation.
    o.headless = o.headless || job == kSimulateJob || job == kMonkeyJob;
    // --frames accepts nothing below 1, so a 0 here means it was not given.
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 120;
    return o;
}

// Returns the process's exit code: 2 for a bad command line, 1 when the data folder cannot be
// claimed, otherwise what the chosen job returns. `window` may be empty in a build without one.
// argc must be at least 1, as the program name is skipped unconditionally.
int runMain(int argc, char** argv, WindowRunner window) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = parseOptions(args, std::cerr);
    if (!parsed) return 2;
    Options o = *parsed;
    if (o.help) {
        std::cout << helpText();
        return 0;
    }
    if (o.helpMan) {
        // The manual page is made from the help text, so a new row in kOptions reaches it too.
        std::cout << manPage(helpText(), DRUMROLL_VERSION, "");
        return 0;
    }
    if (o.version) {
        std::cout << "drumroll " << DRUMROLL_VERSION << "\n";
        return 0;
    }
    // Must come before the jobs below, as they read the folder from the options.
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    // This job and the monkey return before the lock below is taken.
    if (o.printSave) return printSave(o.dataDir, std::cout, std::cerr);
    if (o.monkey) return runMonkeyJob(o, std::cout, std::cerr);
    // One game per data folder, held until the game ends (a simulation claims its own).
    DataFolderLock lock;
    std::string why;
    // `lock` is a local of runMain, so it covers both the window and a headless run that replaces
    // it. The reason for a refusal goes through printable before it is shown.
    if (!o.simulate && !claimDataFolder(lock, o.dataDir, why)) {
        std::cerr << "drumroll: " << printable(why) << "\n";
        return 1;
    }
    if (!o.headless && window) {
        std::string why;
        int rc = window(o, why);
        // A negative result means the window could not be opened, and `why` says so; zero or more
        // is the finished game's exit code.
        if (rc >= 0) return rc;
        std::cerr << "drumroll: no display (" << why << "), playing a headless run instead\n";
    } else if (!o.headless) {
        std::cerr << "drumroll: built without a window, playing a headless run instead\n";
    }
    // Reached by --headless and simulate, and as the fallback when there is no window. In the
    // fallback o.headless is still false.
    return runHeadless(o, std::cout, std::cerr);
}

}  // namespace dr::app
