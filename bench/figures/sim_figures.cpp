// The headless figures of the performance budget that need a look inside a run, printed as
// one JSON object (scripts/bench reads it):
//   tiles: an autopiloted run, every frame timed; the frames that made a ground tile
//          against the median frame.
//   line:  runs in a row on one line (death screen and restart between them): what a run
//          costs per second of game, first runs against the last ones.
// Usage: sim_figures [--seed N] [--seconds S] [--line-runs N]
#include "app/autopilot.hpp"
#include "app/cli.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "platform/headless/headless_backend.hpp"
#include "world/ground.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

using namespace dr;
using namespace dr::app;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of this thread: a frame's cost without the time other processes took the core.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Scratch {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("drumroll_figures_" + std::to_string(::getpid()));
    Scratch() { std::filesystem::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

struct Game {
    Engine e;
    Autopilot autopilot{"InfiniteRoll"};
    RunObserver observer;
    HeadlessBackend backend;
    Game(const std::string& dataDir, std::uint64_t seed, bool restart) {
        Options o;
        o.dataDir = dataDir;
        o.seed = seed;
        configureEngine(e, o);
        e.log.setEcho([](const LogEntry&) {});
        autopilot.restartAfterDeath = restart;
        autopilot.install(e);
        observer.install(e);
        e.loadSceneNow("MainMenu");
    }
};

void tileFigures(std::uint64_t seed, double limit, std::ostream& out) {
    Scratch scratch;
    Game g(scratch.dir.string(), seed, false);
    bool madeTile = false;
    g.e.instantiateHooks.push_back([&](GameObject& o, const Template&) {
        if (o.getComponent<Ground>()) madeTile = true;
    });
    std::vector<double> all, tiles;
    double played = 0;
    const auto start = Clock::now();
    for (long f = 0; f < long(4 * 3600 * 60); ++f) {
        madeTile = false;
        const double a = threadCpuSeconds();
        g.e.frame(g.backend.frameTime);
        const double t = (threadCpuSeconds() - a) * 1e6;
        g.observer.update(g.e);
        if (g.observer.runStarted()) {
            all.push_back(t);
            if (madeTile) tiles.push_back(t);
        }
        played = g.observer.runSeconds(g.e);
        if ((g.observer.dead() && g.observer.creditFinished(g.e)) || played >= limit || g.e.quitting()) break;
    }
    const double wall = seconds(Clock::now() - start);
    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    double worstTile = 0, sumTile = 0;
    for (double t : tiles) {
        worstTile = std::max(worstTile, t);
        sumTile += t;
    }
    out << "\"tiles\": {\"gameSeconds\": " << played << ", \"wallSeconds\": " << wall
        << ", \"frames\": " << all.size() << ", \"medianFrameUs\": " << median
        << ", \"tileFrames\": " << tiles.size() << ", \"worstTileFrameUs\": " << worstTile
        << ", \"meanTileFrameUs\": " << (tiles.empty() ? 0 : sumTile / double(tiles.size()))
        << ", \"worstTileOverMedian\": " << (median > 0 ? worstTile / median : 0) << "}";
}

void lineFigures(std::uint64_t seed, int runs, std::ostream& out) {
    Scratch scratch;
    Game g(scratch.dir.string(), seed, true);
    std::vector<double> cost;  // wall seconds per game second, run by run
    std::ostringstream discard;
    for (int r = 0; r < runs; ++r) {
        const auto a = Clock::now();
        auto s = playOneRun(g.e, g.backend, g.observer, 900, discard);
        const double wall = seconds(Clock::now() - a);
        if (!s || s->duration <= 0) break;
        cost.push_back(wall / s->duration);
        g.observer.reset();
    }
    const std::size_t k = std::min<std::size_t>(3, cost.size() / 2);
    double first = 0, last = 0;
    for (std::size_t i = 0; i < k; ++i) {
        first += cost[i] / double(k);
        last += cost[cost.size() - 1 - i] / double(k);
    }
    out << "\"line\": {\"runs\": " << cost.size() << ", \"firstRunsUsPerGameSecond\": " << first * 1e6
        << ", \"lastRunsUsPerGameSecond\": " << last * 1e6 << ", \"lastOverFirst\": " << (first > 0 ? last / first : 0)
        << "}";
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 3;
    double limit = 300;
    int lineRuns = 12;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--seconds") limit = std::atof(argv[i + 1]);
        else if (a == "--line-runs") lineRuns = std::atoi(argv[i + 1]);
        else {
            std::cerr << "sim_figures: unknown option " << a << "\n";
            return 2;
        }
    }
    std::cout << "{";
    tileFigures(seed, limit, std::cout);
    if (lineRuns > 1) {
        std::cout << ", ";
        lineFigures(seed, lineRuns, std::cout);
    }
    std::cout << "}\n";
    return 0;
}
