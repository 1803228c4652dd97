// Costs of the world: creating one ground tile (instantiation with its terrain, collider
// and road flattening, then its start-up: jump sections and the spawners' start), with its
// field ready written as in a run, and the frames of a run while a new tile's content
// spawns, one object per spawner per frame.
#include "core/player_data.hpp"
#include "platform/terrain_stock.hpp"
#include "scenes/build_list.hpp"
#include "scenes/run_scene.hpp"
#include "vehicle/main_roller.hpp"
#include "world/ground.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Nobody steers: obstacles would end the run (and its death screen would save the game)
// before the tile is filled, so the drum's health is topped up before every frame.
void keepAlive(dr::Engine& e) {
    e.inputHooks.push_back([](dr::Engine& en) {
        if (auto* r = en.findComponent<MainRoller>("MainRoller")) r->health = std::max(r->health, 60.0f);
    });
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Instantiating a tile and its start-up (the same frame's start-up pass), for each template.
void BM_CreateGroundTile(benchmark::State& state) {
    const RunLevel level = state.range(0) == 0 ? RunLevel::Forest : RunLevel::Desert;
    dr::Engine e;
    e.spawn("MainRoller", [](dr::GameObject& o) { o.addComponent<MainRoller>().enabled = false; }, dr::Vec3{30, 1.6f, 0});
    RunContext ctx{e, level};
    buildRunWorld(ctx);
    e.frame(0);
    const auto fillers = e.allComponents<dr::TerrainStockFiller>();
    const std::shared_ptr<dr::TerrainStock> stock = fillers.empty() ? nullptr : fillers.front()->stock;
    // The run writes the next fields over the frames between tiles.
    auto fill = [&](int next) {
        for (int k = 0; stock && k < 10000 && !stock->ready(next); ++k) stock->step();
    };
    int i = 0;
    float x = 0;
    fill(i);
    for (auto _ : state) {
        dr::GameObject& tile = e.instantiate(ctx.groundTemplates[std::size_t(i)], dr::Vec3{x, 0, -320}, dr::kIdentity);
        e.frame(0);  // start-ups: jump sections, spawners, scenery
        state.PauseTiming();
        e.destroy(tile);
        e.frame(0);
        i = (i + 1) % 7;
        x += 2000;
        fill(i);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateGroundTile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A real run scene: from the moment the second tile is generated until its spawners are
// done, every frame's cost. Reports the median frame, the worst frame and their ratio, and
// separately the frame that generated the tile.
void BM_FramesWhileTileContentSpawns(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("drumroll_world_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    double medianSum = 0, worstSum = 0, ratioSum = 0, generationSum = 0, p99Sum = 0;
    int runs = 0;
    for (auto _ : state) {
        dr::Engine e;
        e.persistentDataPath = dir.string();
        e.log.setEcho([](const dr::LogEntry&) {});
        e.setBuildList(gameBuildList());
        e.loadSceneNow("InfiniteRoll");
        e.frame(0);
        PlayerData::Instance(e)->activateTutorial = false;
        PlayerData::Instance(e)->mainoRollerLevel = 15;
        keepAlive(e);
        // Up to the second tile.
        for (int f = 0; f < 60 * 60 && e.findAllWithTag("Ground").size() < 2; ++f) e.frame(1.0 / 60);
        // The generating frame was the last one above; time the frames after it until the
        // new tile's spawners are done (the longest first wait is 10 s of game time).
        std::vector<double> frames;
        for (int f = 0; f < 60 * 16; ++f) {
            const auto a = Clock::now();
            e.frame(1.0 / 60);
            frames.push_back(micros(Clock::now() - a));
        }
        // The generation frame itself, on a fresh copy of the same run.
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        const double worst = sorted.back();
        p99Sum += sorted[sorted.size() * 99 / 100];
        medianSum += median;
        worstSum += worst;
        ratioSum += worst / median;
        ++runs;
        state.PauseTiming();
        {
            dr::Engine g;
            g.persistentDataPath = dir.string();
            g.log.setEcho([](const dr::LogEntry&) {});
            g.setBuildList(gameBuildList());
            g.loadSceneNow("InfiniteRoll");
            g.frame(0);
            PlayerData::Instance(g)->activateTutorial = false;
            PlayerData::Instance(g)->mainoRollerLevel = 15;
            keepAlive(g);
            double generation = 0;
            for (int f = 0; f < 60 * 60 && g.findAllWithTag("Ground").size() < 2; ++f) {
                const auto a = Clock::now();
                g.frame(1.0 / 60);
                generation = micros(Clock::now() - a);
            }
            generationSum += generation;
        }
        state.ResumeTiming();
    }
    state.counters["median_frame_us"] = medianSum / runs;
    state.counters["worst_frame_us"] = worstSum / runs;
    state.counters["p99_frame_us"] = p99Sum / runs;
    state.counters["worst_over_median"] = ratioSum / runs;
    state.counters["generation_frame_us"] = generationSum / runs;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FramesWhileTileContentSpawns)->Iterations(3)->Unit(benchmark::kMillisecond);

// One spawner step: a content object made from its template on the road (and removed again
// outside the timing).
void BM_SpawnContentObject(benchmark::State& state) {
    dr::Engine e;
    e.log.setEcho([](const dr::LogEntry&) {});
    e.spawn("MainRoller", [](dr::GameObject& o) { o.addComponent<MainRoller>().enabled = false; }, dr::Vec3{30, 1.6f, 0});
    RunContext ctx{e, RunLevel::Forest};
    buildRunWorld(ctx);
    dr::GameObject& tile = e.instantiate(ctx.groundTemplates[5], dr::Vec3{0, 0, -320}, dr::kIdentity);
    e.frame(0);
    auto* ground = tile.getComponent<Ground>();
    std::vector<dr::TemplateRef> content = ground->enemy;
    content.insert(content.end(), ground->obsticals.begin(), ground->obsticals.end());
    content.insert(content.end(), ground->powerUps.begin(), ground->powerUps.end());
    content.push_back(ground->crates);
    std::size_t i = 0;
    for (auto _ : state) {
        dr::GameObject& o = e.instantiate(content[i % content.size()], dr::Vec3{500.0f + float(i % 100), 2, 0});
        benchmark::DoNotOptimize(&o);
        state.PauseTiming();
        e.destroy(o);
        e.frame(0);
        ++i;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SpawnContentObject)->Unit(benchmark::kMicrosecond);

}  // namespace
