// `drumroll simulate`: runs in a row, shopping in the garage between them like a player,
// with a report for balancing the scene data.
#include "app/autopilot.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "app/progress.hpp"
#include "core/player_data.hpp"
#include "garage/garage_manager.hpp"
#include "menus/main_menu_manager.hpp"
#include "platform/headless/headless_backend.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iomanip>
#include <random>
#include <vector>

namespace dr::app {

namespace {
// A run that the drain cannot end stops here, so a simulation always finishes.
constexpr double kDefaultRunLimit = 900;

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

std::string scratchDataDir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("drumroll-sim-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir.string();
}
}  // namespace

int runSimulation(const Options& options, std::ostream& out, std::ostream& err) {
    Options o = options;
    // A simulation never plays with the player's own progress unless told to.
    bool scratch = o.dataDir.empty() || !o.dataDirGiven;
    if (scratch) o.dataDir = scratchDataDir();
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
    if (o.startLevel > 1) {
        // Every line starts at the requested level, as for a player who bought them earlier.
        e.frame(backend.frameTime);
        if (auto* pd = e.findComponent<PlayerData>("PlayerData")) {
            pd->mainoRollerLevel = pd->rotatingEdgesLevel = pd->boosterLevel = pd->mainWeaponLevel = o.startLevel;
            for (float* price : {&pd->MRPrice, &pd->REPrice, &pd->boosterPrice, &pd->mainWeaponPrice})
                for (int l = 1; l < o.startLevel; ++l) *price = *price * GarageManager::kPriceMultiplier;
        }
    }

    std::map<std::string, Stat> stats;
    std::map<std::string, int> endings;
    double simulated = 0, unlockAt = -1;
    const double limit = o.seconds > 0 ? o.seconds : kDefaultRunLimit;
    // Runs done and time left, on the terminal only: never in JSON or in a redirected report.
    ProgressBar progress(err, o.runs, !o.json && &err == &std::cerr && isTerminal(2));
    progress.update(0);
    for (int run = 0; run < o.runs; ++run) {
        auto s = playOneRun(e, backend, observer, limit, err);
        if (!s) break;
        progress.update(run + 1);
        stats["duration"].add(s->duration);
        stats["distance"].add(s->distance);
        stats["score"].add(s->score);
        stats["bestScore"].add(s->bestScore);
        stats["kills"].add(s->kills);
        stats["coinsCollected"].add(s->coinsCollected);
        stats["coinsCredited"].add(double(s->coinsCredited));
        for (auto& [k, v] : s->tiles) stats["tiles." + k].add(double(v));
        for (auto& [k, v] : s->spawned) stats["spawned." + k].add(double(v));
        ++endings[s->ended];
        simulated += s->duration;
        if (unlockAt < 0 && s->bestScore >= MainMenuManager::kDesertUnlockScore && s->level == "forest") unlockAt = simulated;
        if (o.json) {
            out << "{\"run\": " << run + 1 << ", \"summary\": ";
            printSummary(*s, out, true);
            out << "}\n";
        }
        if (e.quitting()) break;
        // Leave the death screen: the autopilot restarts or goes shopping.
        observer.reset();
        if (s->ended == "time limit" && run + 1 < o.runs) {
            e.loadScene(o.upgrades > 0 ? "Garage" : levelSceneName(o.level));
            e.frame(backend.frameTime);
        }
    }
    progress.finish();
    out << std::fixed << std::setprecision(2);
    if (o.json) {
        out << "{\"runs\": " << stats["duration"].n << ", \"level\": \"" << o.level << "\", \"startLevel\": " << o.startLevel << ", \"upgrades\": " << o.upgrades
            << ", \"stats\": {";
        bool first = true;
        for (auto& [k, st] : stats) {
            out << (first ? "" : ", ") << "\"" << k << "\": {\"total\": " << st.sum << ", \"mean\": " << st.mean()
                << ", \"min\": " << st.min << ", \"max\": " << st.max << "}";
            first = false;
        }
        out << "}, \"ended\": {";
        first = true;
        for (auto& [k, n] : endings) {
            out << (first ? "" : ", ") << "\"" << k << "\": " << n;
            first = false;
        }
        out << "}, \"desertUnlockedAfter\": " << (unlockAt < 0 ? std::string("null") : std::to_string(unlockAt)) << "}\n";
    } else {
        out << "runs " << stats["duration"].n << " on " << o.level << ", lines starting at level " << o.startLevel
            << ", shopping up to level " << o.upgrades << "\n";
        out << std::left << std::setw(22) << "figure" << std::right << std::setw(12) << "mean" << std::setw(12) << "min"
            << std::setw(12) << "max" << "\n";
        for (auto& [k, st] : stats)
            out << std::left << std::setw(22) << k << std::right << std::setw(12) << st.mean() << std::setw(12) << st.min
                << std::setw(12) << st.max << "\n";
        for (auto& [k, n] : endings) out << "ended " << k << ": " << n << "\n";
        if (unlockAt < 0)
            out << "desert unlocked: not within these runs\n";
        else
            out << "desert unlocked after " << unlockAt << " s of play\n";
    }
    if (scratch) {
        std::error_code ec;
        std::filesystem::remove_all(o.dataDir, ec);
    }
    return 0;
}

}  // namespace dr::app
