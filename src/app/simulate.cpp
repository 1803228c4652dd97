// `drumroll simulate`: autopiloted runs for balancing the scene data, with a report.
//
// The runs are played on lines: a line is one player's progress, in an engine and a save
// folder of its own, playing its runs in a row (shopping in the garage between them like a
// player when asked to). Line k of a simulation plays with seed `--seed + k`, so a
// simulation is a slice of a seed range, and lines are played side by side (`--jobs`)
// without changing a figure. The report is built from the run lines as printed, so reports
// of slices merged (`--merge`) give the report of the whole range.
#include "app/autopilot.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "app/json.hpp"
#include "app/progress.hpp"
#include "core/player_data.hpp"
#include "garage/garage_manager.hpp"
#include "menus/main_menu_manager.hpp"
#include "platform/headless/headless_backend.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

namespace dr::app {

namespace {
// A run that the drain cannot end stops here, so a simulation always finishes.
constexpr double kDefaultRunLimit = 900;
// A report to merge is text we wrote; anything far larger is not one.
constexpr std::uintmax_t kMaxReportBytes = std::uintmax_t(1) << 30;
// Line seeds are written as JSON numbers, exact up to 2^53.
constexpr std::uint64_t kLargestSeed = std::uint64_t(1) << 53;

struct Stat {
    double sum = 0, min = 1e300, max = -1e300;
    int n = 0;
    void add(double v) {
        sum += v;
        min = std::min(min, v);
        max = std::max(max, v);
        ++n;
    }
    double mean() const { return n ? sum / n : 0; }
};

// What makes runs of two simulations comparable: a merge refuses to mix them.
struct Settings {
    std::string level = "forest";
    int startLevel = 1;
    int upgrades = 0;
    int lineRuns = 1;
    double runLimit = kDefaultRunLimit;
    bool operator==(const Settings&) const = default;
};

// One run as its report line holds it.
struct RunRecord {
    std::uint64_t seed = 0;  // its line's
    int run = 0;             // in its line, from 1
    std::string text;        // the line as printed
    JsonValue summary;
};

bool recordLess(const RunRecord& a, const RunRecord& b) { return std::tie(a.seed, a.run) < std::tie(b.seed, b.run); }


std::string numberText(double v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << v;
    return s.str();
}

// Reads a run line back; the report counts what the line says, to the printed digit.
std::optional<RunRecord> readRecord(const std::string& text, std::string& error) {
    auto v = parseJson(text, error);
    if (!v) return std::nullopt;
    const JsonValue* seed = v->find("seed");
    const JsonValue* run = v->find("run");
    const JsonValue* summary = v->find("summary");
    if (!seed || !seed->isNumber() || !run || !run->isNumber() || !summary || !summary->isObject() || seed->number < 0 ||
        seed->number > double(kLargestSeed) || run->number < 1) {
        error = "a run line needs a seed, a run and a summary";
        return std::nullopt;
    }
    RunRecord r;
    r.seed = std::uint64_t(seed->number);
    r.run = int(run->number);
    r.text = text;
    r.summary = *summary;
    return r;
}

// Plays one line: `runs` runs in a row in a fresh game with its own save folder.
// A line on the player's own save whose level is locked there plays nothing and says why in
// `refused`; a scratch line of the desert starts with the desert open, as a study of it needs.
std::vector<RunRecord> playLine(const Options& options, const Settings& settings, std::uint64_t seed, int runs,
                                const std::function<void()>& runDone, std::string& refused) {
    Options o = options;
    o.seed = seed;
    // A simulation never plays with the player's own progress unless told to.
    const bool scratch = o.dataDir.empty() || !o.dataDirGiven;
    std::vector<RunRecord> records;
    std::string why;
    // The simulation made sure at its start that scratch folders can be had.
    if (scratch && (o.dataDir = makeScratchFolder("drumroll-sim", why)).empty()) return records;
    {
        Engine e;
        configureEngine(e, o);
        Autopilot autopilot(levelSceneName(o.level));
        autopilot.upgradeTo = o.upgrades;
        autopilot.restartAfterDeath = true;
        autopilot.install(e);
        RunObserver observer;
        observer.install(e);
        HeadlessBackend backend;
        e.loadSceneNow("MainMenu");
        if (o.level != "forest") {
            e.frame(backend.frameTime);
            if (!levelOpen(e, o.level)) {
                if (!scratch) {
                    refused = lockedLevelReason(o.level);
                    runs = 0;
                } else if (auto* pd = e.findComponent<PlayerData>("PlayerData")) {
                    pd->LV2Unllocked = true;
                    e.loadSceneNow("MainMenu");  // the menu shows the level's card open
                }
            }
        }
        if (o.startLevel > 1) {
            // The line starts at the requested level, as for a player who bought them earlier.
            e.frame(backend.frameTime);
            if (auto* pd = e.findComponent<PlayerData>("PlayerData")) {
                pd->mainoRollerLevel = pd->rotatingEdgesLevel = pd->boosterLevel = pd->mainWeaponLevel = o.startLevel;
                for (float* price : {&pd->MRPrice, &pd->REPrice, &pd->boosterPrice, &pd->mainWeaponPrice})
                    for (int l = 1; l < o.startLevel; ++l) *price = *price * GarageManager::kPriceMultiplier;
            }
        }
        std::ostringstream discard;
        for (int run = 1; run <= runs; ++run) {
            auto s = playOneRun(e, backend, observer, settings.runLimit, discard);
            std::ostringstream line;
            line << "{\"seed\": " << seed << ", \"run\": " << run << ", \"summary\": ";
            printSummary(*s, line, true);
            line << "}";
            std::string error;
            if (auto r = readRecord(line.str(), error)) records.push_back(std::move(*r));
            runDone();
            if (e.quitting()) break;
            // Leave the death screen: the autopilot restarts or goes shopping.
            observer.reset();
            if (s->ended == "time limit" && run < runs) {
                e.loadScene(o.upgrades > 0 ? "Garage" : levelSceneName(o.level));
                e.frame(backend.frameTime);
            }
        }
    }
    if (scratch) {
        std::error_code ec;
        std::filesystem::remove_all(o.dataDir, ec);
    }
    return records;
}

double memberNumber(const JsonValue& o, const char* name) {
    const JsonValue* v = o.find(name);
    return v && v->isNumber() ? v->number : 0;
}

std::string memberText(const JsonValue& o, const char* name) {
    const JsonValue* v = o.find(name);
    return v && v->isString() ? v->text : std::string();
}

// The report of a set of runs, sorted by line and run.
void printReport(const Settings& settings, const std::vector<RunRecord>& records, bool json, std::ostream& out) {
    std::map<std::string, Stat> stats;
    std::map<std::string, int> endings;
    Stat unlockedAfter;  // play time of a line before its forest best unlocked the desert
    std::set<std::uint64_t> lines;
    double linePlayed = 0;
    bool lineUnlocked = false;
    for (const RunRecord& r : records) {
        if (lines.insert(r.seed).second) {
            linePlayed = 0;
            lineUnlocked = false;
        }
        const JsonValue& s = r.summary;
        for (const char* k : {"duration", "distance", "score", "bestScore", "kills", "coinsCollected", "coinsCredited"})
            stats[k].add(memberNumber(s, k));
        for (const char* group : {"tiles", "spawned"})
            if (const JsonValue* m = s.find(group))
                for (auto& [k, v] : m->members) stats[std::string(group) + "." + k].add(v.number);
        ++endings[memberText(s, "ended")];
        linePlayed += memberNumber(s, "duration");
        if (!lineUnlocked && memberNumber(s, "bestScore") >= MainMenuManager::kDesertUnlockScore &&
            memberText(s, "level") == "forest") {
            lineUnlocked = true;
            unlockedAfter.add(linePlayed);
        }
    }
    const int runs = int(records.size());
    if (json) {
        for (const RunRecord& r : records) out << r.text << "\n";
        out << "{\"runs\": " << runs << ", \"lines\": " << lines.size() << ", \"level\": \"" << settings.level
            << "\", \"startLevel\": " << settings.startLevel << ", \"upgrades\": " << settings.upgrades
            << ", \"lineRuns\": " << settings.lineRuns << ", \"runLimit\": " << numberText(settings.runLimit)
            << ", \"stats\": {";
        bool first = true;
        for (auto& [k, st] : stats) {
            out << (first ? "" : ", ") << "\"" << k << "\": {\"total\": " << numberText(st.sum)
                << ", \"mean\": " << numberText(st.mean()) << ", \"min\": " << numberText(st.min)
                << ", \"max\": " << numberText(st.max) << "}";
            first = false;
        }
        out << "}, \"ended\": {";
        first = true;
        for (auto& [k, n] : endings) {
            out << (first ? "" : ", ") << "\"" << k << "\": " << n;
            first = false;
        }
        out << "}, \"desertUnlockedAfter\": {\"lines\": " << unlockedAfter.n;
        if (unlockedAfter.n > 0)
            out << ", \"mean\": " << numberText(unlockedAfter.mean()) << ", \"min\": " << numberText(unlockedAfter.min)
                << ", \"max\": " << numberText(unlockedAfter.max);
        out << "}}\n";
        return;
    }
    out << std::fixed << std::setprecision(2);
    out << "runs " << runs << " on " << lines.size() << " line" << (lines.size() == 1 ? "" : "s") << " of "
        << settings.lineRuns << ", " << settings.level << ", lines starting at level " << settings.startLevel
        << ", shopping up to level " << settings.upgrades << "\n";
    out << std::left << std::setw(22) << "figure" << std::right << std::setw(12) << "mean" << std::setw(12) << "min"
        << std::setw(12) << "max" << "\n";
    for (auto& [k, st] : stats)
        out << std::left << std::setw(22) << k << std::right << std::setw(12) << st.mean() << std::setw(12) << st.min
            << std::setw(12) << st.max << "\n";
    for (auto& [k, n] : endings) out << "ended " << k << ": " << n << "\n";
    if (unlockedAfter.n == 0)
        out << "desert unlocked: on no line within these runs\n";
    else
        out << "desert unlocked on " << unlockedAfter.n << " of " << lines.size() << " lines, after "
            << unlockedAfter.mean() << " s of play (" << unlockedAfter.min << " to " << unlockedAfter.max << ")\n";
}

std::optional<Settings> readSettings(const JsonValue& report) {
    const JsonValue* level = report.find("level");
    if (!level || !level->isString()) return std::nullopt;
    Settings s;
    s.level = level->text;
    s.startLevel = int(memberNumber(report, "startLevel"));
    s.upgrades = int(memberNumber(report, "upgrades"));
    s.lineRuns = int(memberNumber(report, "lineRuns"));
    s.runLimit = memberNumber(report, "runLimit");
    return s;
}

int mergeReports(const Options& o, std::ostream& out, std::ostream& err) {
    std::optional<Settings> settings;
    std::vector<RunRecord> records;
    for (const std::string& path : o.merge) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || size > kMaxReportBytes) {
            err << "drumroll: cannot read the report " << path << (ec ? ": " + ec.message() : ": too large") << "\n";
            return 2;
        }
        std::ifstream in(path);
        if (!in) {
            err << "drumroll: cannot open the report " << path << "\n";
            return 2;
        }
        std::optional<Settings> own;
        int lineNo = 0;
        for (std::string line; std::getline(in, line);) {
            ++lineNo;
            if (line.empty()) continue;
            std::string error;
            auto v = parseJson(line, error);
            if (!v || !v->isObject()) {
                err << "drumroll: " << path << " line " << lineNo << " is not a report line"
                    << (error.empty() ? "" : ": " + error) << "\n";
                return 2;
            }
            if (v->find("summary")) {
                auto r = readRecord(line, error);
                if (!r) {
                    err << "drumroll: " << path << " line " << lineNo << ": " << error << "\n";
                    return 2;
                }
                records.push_back(std::move(*r));
            } else if (v->find("stats")) {
                own = readSettings(*v);
            }
        }
        if (!own) {
            err << "drumroll: " << path << " holds no simulation report (simulate --json writes one)\n";
            return 2;
        }
        if (settings && !(*settings == *own)) {
            err << "drumroll: " << path << " comes from a simulation with other settings (level, start level, upgrades, "
                   "runs per line or run limit)\n";
            return 2;
        }
        settings = own;
    }
    std::sort(records.begin(), records.end(), recordLess);
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i].seed == records[i - 1].seed && records[i].run == records[i - 1].run) {
            err << "drumroll: run " << records[i].run << " of the line with seed " << records[i].seed
                << " is in more than one report\n";
            return 2;
        }
    printReport(*settings, records, o.json, out);
    return 0;
}

}  // namespace

int runSimulation(const Options& options, std::ostream& out, std::ostream& err) {
    if (!options.merge.empty()) return mergeReports(options, out, err);
    Settings settings;
    settings.level = options.level;
    settings.startLevel = options.startLevel;
    settings.upgrades = options.upgrades;
    if (options.seconds > 0) settings.runLimit = options.seconds;
    // Shopping needs runs in a row, and the player's own save is one player's progress.
    const bool oneLineByDefault = options.upgrades > 0 || options.dataDirGiven;
    settings.lineRuns = options.lineRuns > 0 ? options.lineRuns : oneLineByDefault ? options.runs : 1;

    const std::uint64_t firstSeed =
        options.seed ? *options.seed
                     : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) % kLargestSeed;
    const int lineCount = (options.runs + settings.lineRuns - 1) / settings.lineRuns;
    if (firstSeed > kLargestSeed - std::uint64_t(lineCount)) {
        err << "drumroll: a simulation's seeds go up to " << kLargestSeed << " (the report keeps them as numbers)\n";
        return 2;
    }
    // The player's folder is this simulation's alone while it plays; scratch folders need a
    // temporary folder to be made in, which is checked once here rather than in every line.
    DataFolderLock lock;
    std::string why;
    if (options.dataDirGiven) {
        if (!claimDataFolder(lock, options.dataDir, why)) {
            err << "drumroll: " << printable(why) << "\n";
            return 1;
        }
    } else {
        const std::string probe = makeScratchFolder("drumroll-sim", why);
        if (probe.empty()) {
            err << "drumroll: " << why << "\n";
            return 1;
        }
        std::error_code ec;
        std::filesystem::remove(probe, ec);
    }
    int jobs = options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    // One save folder can hold one player's progress at a time.
    if (options.dataDirGiven) jobs = 1;
    jobs = std::min(jobs, lineCount);

    // Lines are handed out in order; the report waits for every line, so it does not
    // depend on which engine played which line, nor when.
    std::vector<std::vector<RunRecord>> played{std::size_t(lineCount)};
    std::atomic<int> nextLine{0};
    std::vector<std::string> refusals{std::size_t(lineCount)};
    // Runs done and time left, on the terminal only: never in JSON or in a redirected report.
    ProgressBar progress(err, options.runs, !options.json && &err == &std::cerr && isTerminal(2));
    progress.update(0);
    std::mutex progressLock;
    int runsDone = 0;
    auto runDone = [&] {
        std::lock_guard guard(progressLock);
        progress.update(++runsDone);
    };
    auto work = [&] {
        for (int k = nextLine++; k < lineCount; k = nextLine++) {
            const int runs = std::min(settings.lineRuns, options.runs - k * settings.lineRuns);
            played[std::size_t(k)] =
                playLine(options, settings, firstSeed + std::uint64_t(k), runs, runDone, refusals[std::size_t(k)]);
        }
    };
    if (jobs <= 1) {
        work();
    } else {
        std::vector<std::thread> threads;
        for (int j = 0; j < jobs; ++j) threads.emplace_back(work);
        for (auto& t : threads) t.join();
    }
    progress.finish();
    for (auto& why : refusals)
        if (!why.empty()) {
            err << "drumroll: " << why << "\n";
            return 1;
        }
    std::vector<RunRecord> records;
    for (auto& line : played)
        for (auto& r : line) records.push_back(std::move(r));
    printReport(settings, records, options.json, out);
    return 0;
}

}  // namespace dr::app
