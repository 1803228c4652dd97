// One whole headless frame of a run: the forest scene with its tiles, zombies, crates,
// obstacles and power-ups, the vehicle and the HUD. A small script changes lanes, fires and
// boosts now and then; the drum is kept alive so the run goes on for as many frames as the
// benchmark wants.
#include "core/player_data.hpp"
#include "hud/ui_manager.hpp"
#include "platform/engine.hpp"
#include "scenes/build_list.hpp"
#include "vehicle/main_roller.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

void BM_RunFrame(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drumroll_run_frame_bench";
    std::filesystem::create_directories(dir);
    dr::Engine e;
    e.persistentDataPath = dir.string();
    e.log.setEcho([](const dr::LogEntry&) {});
    e.random.setSeed(7);
    e.setBuildList(gameBuildList());
    e.inputHooks.push_back([](dr::Engine& en) {
        const long f = en.time.frameCount();
        en.input.setKey(f % 90 < 45 ? dr::Key::A : dr::Key::D, f % 45 == 0);
        en.input.setKey(dr::Key::Space, f % 20 == 0);
        en.input.setButton("BoostButton", f % 600 < 120);
    });
    e.loadSceneNow("InfiniteRoll");
    if (PlayerData::Instance(e)) PlayerData::Instance(e)->activateTutorial = false;
    e.seconds(12);  // the countdown, then a few seconds of driving
    MainRoller* roller = e.findComponent<MainRoller>("MainRoller");
    UIManager* ui = e.findComponent<UIManager>("UIManager");
    if (!roller || !ui) {
        state.SkipWithError("no run scene");
        return;
    }
    long objects = 0;
    for (auto _ : state) {
        roller->health = ui->startHealth;
        e.frame(1.0 / 60);
        objects += long(e.objectCount());
    }
    state.counters["objects"] = benchmark::Counter(double(objects), benchmark::Counter::kAvgIterations);
    state.counters["x"] = roller->transform().position().x;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
