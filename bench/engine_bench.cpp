// One headless frame of the engine itself: many idle components, many running sequences.
#include "platform/engine.hpp"

#include <benchmark/benchmark.h>

using namespace dr;

namespace {
// Overrides nothing, so the timed frames show what the engine itself spends on a component that
// does no work.
struct Idle : Component {};

struct Blinker : Component {
    Sequence run() {
        for (;;) {
            // 0.05 s is three frames of 1/60 s; with the one-frame wait after it, both ways of
            // resuming a sequence are exercised.
            co_await waitGameSeconds(0.05);
            co_await nextFrame();
        }
    }
    void onStart() override { startSequence(run()); }
};
}  // namespace

static void BM_FrameWithIdleComponents(benchmark::State& state) {
    Engine e;
    const int n = int(state.range(0));
    // Four components go on each object, so 2000 makes 500 objects; keep the argument a multiple
    // of four or the label overstates the count.
    for (int i = 0; i < n / 4; ++i)
        e.spawn("idle", [](GameObject& o) {
            for (int k = 0; k < 4; ++k) o.addComponent<Idle>();
        });
    e.frame(1.0 / 60);
    for (auto _ : state) e.frame(1.0 / 60);
    state.SetLabel(std::to_string(n) + " components");
}
BENCHMARK(BM_FrameWithIdleComponents)->Arg(2000)->Unit(benchmark::kMicrosecond);

static void BM_FrameWithRunningSequences(benchmark::State& state) {
    Engine e;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) e.spawn("seq", [](GameObject& o) { o.addComponent<Blinker>(); });
    // An untimed frame first, which keeps one-off work on new objects out of the figure.
    e.frame(1.0 / 60);
    for (auto _ : state) e.frame(1.0 / 60);
    state.SetLabel(std::to_string(n) + " sequences");
}
BENCHMARK(BM_FrameWithRunningSequences)->Arg(200)->Unit(benchmark::kMicrosecond);
