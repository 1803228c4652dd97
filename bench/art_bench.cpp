// Costs of the procedural art: posing a zombie (every zombie, every drawn frame) and
// building meshes, textures and sounds the first time a scene asks for them.
#include "art/art_library.hpp"
#include "art/creatures.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_PoseFigureWalking(benchmark::State& state) {
    // Kept outside the loop so that storage grown in one iteration can serve the next.
    std::vector<dr::Mat4> pose;
    float t = 0;
    for (auto _ : state) {
        // Time moves on by 0.016 s an iteration, about one frame at 60 a second, so the walk is
        // posed at a new moment each time and not at one repeated instant.
        dr::art::poseFigure(3, "isWalking", t += 0.016f, pose);
        benchmark::DoNotOptimize(pose.data());
    }
}
BENCHMARK(BM_PoseFigureWalking);

void BM_MakeMesh(benchmark::State& state, const char* name) {
    // The result is a temporary that ends with the statement, so releasing it is timed along with
    // making it.
    for (auto _ : state) benchmark::DoNotOptimize(dr::art::makeMesh(name));
}
BENCHMARK_CAPTURE(BM_MakeMesh, zombie6, "zombie6")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MakeMesh, outerTyreMesh10, "outerTyreMesh10")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MakeMesh, mountain0, "mountain0")->Unit(benchmark::kMicrosecond);

void BM_MakeTexturePixels(benchmark::State& state, const char* name) {
    for (auto _ : state) {
        auto t = dr::art::makeTexture(name);
        // The pixels are asked for inside the loop, so any work pixels() does counts too.
        benchmark::DoNotOptimize(t->pixels().data());
    }
}
BENCHMARK_CAPTURE(BM_MakeTexturePixels, wood01, "wood01")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakeTexturePixels, forestGrass, "forestGrass")->Unit(benchmark::kMillisecond);

void BM_MakeSound(benchmark::State& state, const char* name) {
    for (auto _ : state) benchmark::DoNotOptimize(dr::art::makeSound(name));
}
BENCHMARK_CAPTURE(BM_MakeSound, mainMusic, "mainMusic")->Unit(benchmark::kMillisecond);

}  // namespace
