// A whole autopiloted run, headless: simulated seconds per wall second, and the worst frame.
#include "app/autopilot.hpp"
#include "app/game_setup.hpp"
#include "platform/headless/headless_backend.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace dr;

// Builds a fresh engine with the benchmark's timer paused, then steps it at a fixed 1/60 s and
// times each frame itself. The totals and the maximum carry across iterations and become the
// counters.
static void BM_AutopilotedRun(benchmark::State& state) {
    const double simulated = double(state.range(0));
    double worstFrame = 0, wall = 0, sim = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::filesystem::temp_directory_path() / "drumroll-bench-run";
        // Clears what an earlier run left in the folder, so each run starts from the same state.
        std::filesystem::remove_all(dir);
        app::Options o;
        o.dataDir = dir.string();
        o.seed = 3;
        Engine e;
        configureEngine(e, o);
        e.log.setEchoLevel(LogLevel::Error);
        app::Autopilot autopilot("InfiniteRoll");
        autopilot.restartAfterDeath = true;
        autopilot.install(e);
        e.loadSceneNow("MainMenu");
        state.ResumeTiming();
        // The registered argument of 120 gives 7200 frames.
        const long frames = long(simulated * 60);
        for (long f = 0; f < frames; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            e.frame(1.0 / 60);
            double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            worstFrame = std::max(worstFrame, dt);
            // Unlike the library's own time, this sum leaves out the engine's teardown at the end
            // of the iteration.
            wall += dt;
        }
        sim += simulated;
    }
    state.counters["simulated_per_wall_s"] = sim / wall;
    state.counters["worst_frame_ms"] = worstFrame * 1e3;
    state.counters["mean_frame_us"] = wall / (sim * 60) * 1e6;
}
// The fixed count stops the library from choosing its own number of repeats.
BENCHMARK(BM_AutopilotedRun)->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);
