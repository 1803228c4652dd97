// The headless figures of the performance budget that need a look inside a run, printed as
// one JSON object (scripts/bench reads it):
//   tiles: autopiloted runs, every frame timed in thread CPU time; the frames that placed a
//          ground tile against the run's median frame, and likewise the frames that carry
//          work spread out of them ("spread" frames: rows of the next tiles' fields written
//          ahead of time, a tile's roadside planted over the frames after it); the worst
//          of all runs. Spread work waits for frames that ran no physics step; how many
//          spread frames still ran one is counted, and how many frames before its take each
//          tile's field was ready (the least of them; a field written at its take counts
//          apart).
//          With several seeds (--tile-seeds 3,5,11,21) each run is measured against its own
//          median. With --repeat K each seed is played K times and every frame counts at the
//          least it cost.
//   line:  runs in a row on one line (death screen and restart between them): what a run
//          costs per second of game, first runs against the last ones.
// Usage: sim_figures [--seed N] [--tile-seeds N,N,...] [--repeat K] [--seconds S] [--line-runs N]
#include "app/autopilot.hpp"
#include "app/cli.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "platform/headless/headless_backend.hpp"
#include "platform/terrain_stock.hpp"
#include "world/ground.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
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

// Frames of one kind: their worst and mean cost, and the worst against its run's median.
struct FrameKind {
    std::size_t count = 0;
    double worstUs = 0, sumUs = 0, worstOverMedian = 0;
    void add(const std::vector<double>& frames, double median) {
        for (double t : frames) {
            ++count;
            sumUs += t;
            worstUs = std::max(worstUs, t);
            if (median > 0) worstOverMedian = std::max(worstOverMedian, t / median);
        }
    }
    double meanUs() const { return count ? sumUs / double(count) : 0; }
};

// Objects below a tile: its children and theirs.
std::size_t objectsUnder(const GameObject& tile) {
    std::size_t n = 0;
    for (const Transform* child : tile.transform.children()) n += 1 + child->children().size();
    return n;
}

struct TileRun {
    double played = 0;
    std::size_t frames = 0;
    double median = 0, p95 = 0;
    // The median of the frames that ran a physics step, as every tile frame does (a frame
    // of 1/60 s runs none one time in six, and those cost a tenth of the others).
    double stepMedian = 0;
    std::vector<double> tiles, spread;
    std::size_t steppingSpread = 0;
    long leastFieldLead = -1;  // -1: no tile taken a ready field
    std::size_t fieldsWrittenAtTake = 0;
};

// Every frame of one run from its start: its cost and what it was.
enum FrameFlag : std::uint8_t { kTileFrame = 1, kSpreadFrame = 2, kStepFrame = 4 };
struct RunFrames {
    double played = 0;
    std::vector<double> cost;
    std::vector<std::uint8_t> flags;
    long leastFieldLead = -1;
    std::size_t fieldsWrittenAtTake = 0;
};

RunFrames recordRun(std::uint64_t seed, double limit) {
    Scratch scratch;
    Game g(scratch.dir.string(), seed, false);
    bool madeTile = false;
    int tileTemplate = -1;
    // Every tile of the run while it lives, with the objects under it before the frame (none
    // counted for one made in this frame).
    constexpr std::size_t kNew = std::numeric_limits<std::size_t>::max();
    std::vector<std::pair<Ref<GameObject>, std::size_t>> tiles;
    g.e.instantiateHooks.push_back([&](GameObject& o, const Template&) {
        const Ground* ground = o.getComponent<Ground>();
        if (!ground) return;
        madeTile = true;
        tileTemplate = ground->groundID;
        tiles.emplace_back(&o, kNew);
    });
    // The run scene's writer of the next tiles' fields, found again after each scene load.
    Ref<TerrainStockFiller> filler;
    // Per template of the stock: the frame from which its field has been ready, -1 while not.
    std::vector<long> readySince;
    RunFrames run;
    for (long f = 0; f < long(4 * 3600 * 60); ++f) {
        if (!filler) {
            const auto found = g.e.allComponents<TerrainStockFiller>();
            if (!found.empty()) filler = found.front();
            readySince.assign(filler && filler->stock ? std::size_t(filler->stock->sources()) : 0, -1);
        }
        for (std::size_t k = 0; k < readySince.size(); ++k) {
            if (!filler->stock->ready(int(k))) readySince[k] = -1;
            else if (readySince[k] < 0) readySince[k] = f;
        }
        const unsigned long work = filler ? filler->workFrames : 0;
        // A tile that gains objects in a later frame: its roadside planted then, a few
        // pieces a frame.
        std::erase_if(tiles, [](const auto& t) { return !t.first; });
        for (auto& [tile, objects] : tiles) objects = objectsUnder(*tile);
        madeTile = false;
        const double a = threadCpuSeconds();
        g.e.frame(g.backend.frameTime);
        const double t = (threadCpuSeconds() - a) * 1e6;
        g.observer.update(g.e);
        if (g.observer.runStarted()) {
            std::uint8_t flags = 0;
            if (g.e.time.physicsSteps() > 0) flags |= kStepFrame;
            if (madeTile) {
                flags |= kTileFrame;
                // Its field: ready since an earlier frame, or written in this one.
                const std::size_t k = std::size_t(tileTemplate);
                if (k < readySince.size() && readySince[k] >= 0) {
                    const long lead = f - readySince[k];
                    if (run.leastFieldLead < 0 || lead < run.leastFieldLead) run.leastFieldLead = lead;
                } else {
                    ++run.fieldsWrittenAtTake;
                }
            }
            bool planted = false;
            for (const auto& [tile, objects] : tiles)
                planted = planted || (tile && objects != kNew && objectsUnder(*tile) > objects);
            if ((filler && filler->workFrames != work) || planted) flags |= kSpreadFrame;
            run.cost.push_back(t);
            run.flags.push_back(flags);
        }
        run.played = g.observer.runSeconds(g.e);
        if ((g.observer.dead() && g.observer.creditFinished(g.e)) || run.played >= limit || g.e.quitting()) break;
    }
    return run;
}

// A seed's run played `repeat` times: a seeded run plays the same frames every time, so
// each frame is taken at the least it cost (what the machine's other work added to it
// left out).
TileRun tileRun(std::uint64_t seed, double limit, int repeat) {
    RunFrames frames = recordRun(seed, limit);
    for (int r = 1; r < repeat; ++r) {
        const RunFrames again = recordRun(seed, limit);
        if (again.flags != frames.flags) {
            std::cerr << "sim_figures: seed " << seed << " played other frames on a second run\n";
            break;
        }
        for (std::size_t i = 0; i < frames.cost.size(); ++i) frames.cost[i] = std::min(frames.cost[i], again.cost[i]);
    }
    TileRun run;
    run.played = frames.played;
    run.leastFieldLead = frames.leastFieldLead;
    run.fieldsWrittenAtTake = frames.fieldsWrittenAtTake;
    std::vector<double> all, stepped;
    for (std::size_t i = 0; i < frames.cost.size(); ++i) {
        const double t = frames.cost[i];
        all.push_back(t);
        if (frames.flags[i] & kStepFrame) stepped.push_back(t);
        if (frames.flags[i] & kTileFrame) run.tiles.push_back(t);
        if (frames.flags[i] & kSpreadFrame) {
            run.spread.push_back(t);
            if (frames.flags[i] & kStepFrame) ++run.steppingSpread;
        }
    }
    std::sort(all.begin(), all.end());
    run.frames = all.size();
    run.median = all.empty() ? 0 : all[all.size() / 2];
    run.p95 = all.empty() ? 0 : all[all.size() * 95 / 100];
    std::sort(stepped.begin(), stepped.end());
    run.stepMedian = stepped.empty() ? 0 : stepped[stepped.size() / 2];
    return run;
}

void tileFigures(const std::vector<std::uint64_t>& seeds, double limit, int repeat, std::ostream& out) {
    const auto start = Clock::now();
    FrameKind tiles, spread, tilesBySteps;
    double played = 0, median = 0, p95OverMedian = 0, stepMedian = 0;
    std::size_t frames = 0, steppingSpread = 0, writtenAtTake = 0;
    long leastLead = -1;
    for (std::uint64_t seed : seeds) {
        const TileRun run = tileRun(seed, limit, repeat);
        played += run.played;
        frames += run.frames;
        median = std::max(median, run.median);
        if (run.median > 0) p95OverMedian = std::max(p95OverMedian, run.p95 / run.median);
        tiles.add(run.tiles, run.median);
        tilesBySteps.add(run.tiles, run.stepMedian);
        stepMedian = std::max(stepMedian, run.stepMedian);
        spread.add(run.spread, run.median);
        steppingSpread += run.steppingSpread;
        writtenAtTake += run.fieldsWrittenAtTake;
        if (run.leastFieldLead >= 0 && (leastLead < 0 || run.leastFieldLead < leastLead)) leastLead = run.leastFieldLead;
    }
    const double wall = seconds(Clock::now() - start);
    // medianFrameUs: the largest of the runs' medians; p95FrameOverMedian: how far the
    // ordinary frames of a run already spread; worstTileOverStepMedian: the tile frames
    // against the median of the frames that ran a physics step; steppingSpreadFrames: spread
    // frames that also ran a physics step; leastFieldLeadFrames: the fewest frames a tile's
    // field had been ready before the tile took it; fieldsWrittenAtTake: tiles that found
    // theirs missing and wrote it in their own frame.
    out << "\"tiles\": {\"runs\": " << seeds.size() << ", \"repeat\": " << repeat << ", \"gameSeconds\": " << played
        << ", \"wallSeconds\": " << wall << ", \"frames\": " << frames << ", \"medianFrameUs\": " << median
        << ", \"p95FrameOverMedian\": " << p95OverMedian << ", \"tileFrames\": " << tiles.count
        << ", \"worstTileFrameUs\": " << tiles.worstUs << ", \"meanTileFrameUs\": " << tiles.meanUs()
        << ", \"worstTileOverMedian\": " << tiles.worstOverMedian << ", \"medianStepFrameUs\": " << stepMedian
        << ", \"worstTileOverStepMedian\": " << tilesBySteps.worstOverMedian << ", \"spreadFrames\": " << spread.count
        << ", \"worstSpreadFrameUs\": " << spread.worstUs << ", \"meanSpreadFrameUs\": " << spread.meanUs()
        << ", \"worstSpreadOverMedian\": " << spread.worstOverMedian << ", \"steppingSpreadFrames\": " << steppingSpread
        << ", \"leastFieldLeadFrames\": " << leastLead << ", \"fieldsWrittenAtTake\": " << writtenAtTake << "}";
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
    std::vector<std::uint64_t> tileSeeds;
    double limit = 300;
    int lineRuns = 12;
    int repeat = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--tile-seeds") {
            std::istringstream list(argv[i + 1]);
            for (std::string s; std::getline(list, s, ',');) tileSeeds.push_back(std::strtoull(s.c_str(), nullptr, 10));
        }
        else if (a == "--seconds") limit = std::atof(argv[i + 1]);
        else if (a == "--line-runs") lineRuns = std::atoi(argv[i + 1]);
        else if (a == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::cerr << "sim_figures: unknown option " << a << "\n";
            return 2;
        }
    }
    std::cout << "{";
    if (tileSeeds.empty()) tileSeeds.push_back(seed);
    tileFigures(tileSeeds, limit, repeat, std::cout);
    if (lineRuns > 1) {
        std::cout << ", ";
        lineFigures(seed, lineRuns, std::cout);
    }
    std::cout << "}\n";
    return 0;
}
