// Frames per second of the window build at 1280 x 720. Needs a display; run it as
//   LP_NUM_THREADS=1 xvfb-run -a -s "-screen 0 1280x720x24" build/bench/render/render_bench
// (one raster thread of Mesa's software GL: the phone-sized budget of 60 frames a second).
// The window's headline figure is BM_AutopilotForest/100 (render scale 1):
//   ... render_bench --benchmark_filter='BM_AutopilotForest/100/' --benchmark_format=json
// gives it as JSON (counters "fps" and "cpu_ms"); frames are not held to the display.
// "raster_ms" (the rasterizer's threads' CPU), "game_ms" (the game's thread) and "ms_submit"
// (the frame's drawing calls after the swap, which one raster thread waits through) tell
// which side holds the frame back.
#include "app/autopilot.hpp"
#include "app/cli.hpp"
#include "app/game_setup.hpp"
#include "art/art_library.hpp"
#include "core/player_data.hpp"
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/terrain_mesh.hpp"
#include "platform/terrain.hpp"
#include "scenes/build_list.hpp"
#include "scenes/particle_looks.hpp"
#include "scenes/ui_looks.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using dr::Vec3;

constexpr float kTile = 2000, kWidth = 640;
constexpr int kSamples = 257;

// A run's ground tile: a flat three-lane road along x, hills either side, painted grass,
// stone on the slopes, road in the middle.
dr::GameObject& addTile(dr::Engine& e, float x0) {
    return e.spawn("Tile", [](dr::GameObject& o) {
        auto& t = o.addComponent<dr::Terrain>();
        auto& d = *t.terrainData;
        d.setHeightmapResolution(kSamples);
        d.setSize(Vec3{kTile, 60, kWidth});
        std::vector<float> h(std::size_t(kSamples * kSamples));
        for (int r = 0; r < kSamples; ++r)
            for (int c = 0; c < kSamples; ++c) {
                float z = float(r) / (kSamples - 1) * kWidth - kWidth / 2, x = float(c) / (kSamples - 1) * kTile;
                float side = std::max(0.0f, std::fabs(z) - 18) / 80;
                float hill = std::min(1.0f, side) * (0.35f + 0.15f * std::sin(x * 0.01f + z * 0.03f));
                h[std::size_t(r * kSamples + c)] = 0.02f + hill + 0.01f * std::sin(x * 0.05f);
            }
        d.setHeights(0, 0, kSamples, kSamples, h);
        d.setLayers({{dr::art::texture("forestGrass"), {14, 14}},
                     {dr::art::texture("forestStone"), {20, 20}},
                     {dr::art::texture("road"), {10, 10}}});
        const int ac = 128, ar = 256;
        d.setAlphamapResolution(ac, ar);
        std::vector<float> a(std::size_t(ac * ar * 3), 0.0f);
        for (int r = 0; r < ar; ++r)
            for (int c = 0; c < ac; ++c) {
                float* w = &a[std::size_t((r * ac + c) * 3)];
                float z = std::fabs(float(r) / (ar - 1) * kWidth - kWidth / 2);
                if (z < 7.5f) w[2] = 1;
                else if (z > 60) w[1] = 1;
                else w[0] = 1;
            }
        d.setAlphamaps(0, 0, ac, ar, a);
    }, Vec3{x0, 0, -kWidth / 2});
}

void addMesh(dr::Engine& e, const std::string& mesh, Vec3 p, float yaw = 0, float scale = 1, bool shadow = false) {
    e.spawn(mesh, [&](dr::GameObject& o) {
        auto& r = o.addComponent<dr::MeshRenderer>();
        r.mesh = dr::art::mesh(mesh);
        r.castsBlobShadow = shadow;
        o.transform.localScale = Vec3{scale};
    }, p, dr::eulerDegrees(0, yaw, 0));
}

// Two tiles' worth of a run: ~600 objects, the drum and its effects, a camera behind it.
void buildTwoTiles(dr::Engine& e) {
    dr::Random rng(7);
    for (int tile = 0; tile < 2; ++tile) {
        const float x0 = float(tile) * kTile;
        addTile(e, x0);
        const float lanes[] = {-4.5f, 0, 4.5f};
        for (int i = 0; i < 70; ++i) {
            const int kind = i % 7;
            const std::string name = "zombie" + std::to_string(kind);
            e.spawn(name, [&](dr::GameObject& o) {
                o.tag = "Enemy";
                auto& r = o.addComponent<dr::MeshRenderer>();
                r.mesh = dr::art::mesh(name);
                r.castsBlobShadow = true;
                auto& a = looks::zombieFigure(o, kind);
                a.setBool(i % 3 ? "isWalking" : "isIdle", true);
            }, Vec3{x0 + 40 + float(i) * 27, 1.2f, lanes[i % 3]}, dr::eulerDegrees(0, -90, 0));
        }
        for (int i = 0; i < 80; ++i) addMesh(e, "crate", Vec3{x0 + 60 + float(i) * 23, 1.75f, lanes[(i + 1) % 3]}, 0, 1, true);
        for (int i = 0; i < 50; ++i) addMesh(e, "bloodCoin", Vec3{x0 + 30 + float(i) * 37, 2.5f, lanes[(i + 2) % 3]});
        for (int i = 0; i < 18; ++i)
            addMesh(e, "obstacle" + std::to_string(i % 6), Vec3{x0 + 100 + float(i) * 105, 1.2f, lanes[i % 3]}, 0, 1, true);
        for (int i = 0; i < 12; ++i) {
            const char* kinds[] = {"powerAmmo", "powerHealth", "powerBoost"};
            addMesh(e, kinds[i % 3], Vec3{x0 + 150 + float(i) * 150, 2, lanes[(i + 1) % 3]});
        }
        for (int i = 0; i < 70; ++i) {
            float side = i % 2 ? 1.0f : -1.0f;
            addMesh(e, "tree" + std::to_string(i % 3),
                    Vec3{x0 + rng.range(0.0f, kTile), 1.2f, side * rng.range(20.0f, 70.0f)}, rng.range(0.0f, 360.0f),
                    rng.range(0.8f, 1.4f));
        }
        for (int i = 0; i < 20; ++i)
            addMesh(e, "grass", Vec3{x0 + rng.range(0.0f, kTile), 1.2f, rng.range(-16.0f, 16.0f)});
        for (int side : {-1, 1}) addMesh(e, "sideStopper", Vec3{x0 + 30, 1.2f, float(side) * 7.5f});
    }
    // The drum, its booster with the pilot flame, the dust under it, a campfire.
    const Vec3 drum{40, 2.8f, 0};
    e.spawn("MainRoller", [&](dr::GameObject& o) {
        o.tag = "Player";
        auto& r = o.addComponent<dr::MeshRenderer>();
        r.mesh = dr::art::mesh("outerTyreMesh01");
        r.castsBlobShadow = true;
        r.material->enableKeyword("_TEXTRUEALBEDO");
        r.material->setTexture("_BaseMap", dr::art::texture("wood01"));
    }, drum);
    addMesh(e, "anchorsMesh01", drum);
    addMesh(e, "rotatingEdgesMesh01", drum);
    addMesh(e, "booster", drum - Vec3{3, -0.25f, 0});
    addMesh(e, "gun", drum + Vec3{0, 0, -2.33f}, 90);
    auto effect = [&](const char* kind, Vec3 p, float size) {
        e.spawn(kind, [&](dr::GameObject& o) {
            auto& ps = o.addComponent<dr::ParticleSystem>();
            looks::useEffect(ps, kind);
            ps.size = size;
            ps.playOnStart = true;
        }, p);
    };
    effect("flamePilot", drum - Vec3{4.1f, -0.2f, 0}, 0.6f);
    effect("dust", drum - Vec3{0.72f, 2.5f, 0}, 1.5f);
    effect("flameMedium", Vec3{520, 1.2f, 13}, 1);
    e.spawn("Campfire", [](dr::GameObject& o) {
        auto& l = o.addComponent<dr::Light>();
        l.color = dr::Color{1, 0.55f, 0.2f, 1};
        l.range = 28;
    }, Vec3{520, 2, 13});
    e.spawn("Sun", [](dr::GameObject& o) {
        auto& l = o.addComponent<dr::Light>();
        l.type = dr::LightType::Directional;
        l.intensity = 1.1f;
    }, Vec3{0}, dr::eulerDegrees(40, -73, 40));
    e.spawn("Environment", [](dr::GameObject& o) {
        auto& env = o.addComponent<dr::Environment>();
        env.fogStart = 180;
        env.fogEnd = 900;
    });
    e.spawn("MainCamera", [&](dr::GameObject& o) {
        o.tag = "MainCamera";
        auto& c = o.addComponent<dr::Camera>();
        c.farClip = 1500;
    }, drum + Vec3{-15, 6, 0}, dr::lookRotation(Vec3{16, -4, 0}));
}

struct Window {
    std::unique_ptr<dr::sdl::SdlBackend> backend;
    std::string reason;
    std::string folder;
    Window() {
        dr::sdl::WindowOptions o;
        o.vsync = false;
        o.audio = false;
        o.fixedFrameTime = 1.0 / 60;
        backend = dr::sdl::createSdlBackend(o, &reason);
        folder = (std::filesystem::temp_directory_path() / "drumroll_render_bench").string();
        std::filesystem::create_directories(folder);
    }
};

Window& window() {
    static Window w;
    return w;
}

// CPU seconds of the whole process (the game's thread and the rasterizer's): steadier than
// wall time on a shared machine, and the figure a single core would have to carry.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU time of each of the process's threads so far, from the kernel's scheduler figures
// (nanoseconds), with the thread's name: Mesa's rasterizer threads are "llvmpipe-N".
struct ThreadTimes {
    struct One {
        std::string name;
        double seconds = 0;
    };
    std::map<long, One> byId;
    static ThreadTimes now() {
        ThreadTimes t;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            const std::string dir = entry.path().string();
            std::ifstream comm(dir + "/comm"), sched(dir + "/schedstat");
            One one;
            double ns = 0;
            if (!std::getline(comm, one.name) || !(sched >> ns)) continue;
            one.seconds = ns * 1e-9;
            t.byId[std::atol(entry.path().filename().c_str())] = one;
        }
        return t;
    }
    // Seconds spent since `before` by the threads whose name starts with `prefix`, or by the
    // calling thread when the prefix is empty.
    double since(const ThreadTimes& before, const std::string& prefix) const {
        const long self = long(syscall(SYS_gettid));
        double sum = 0;
        for (const auto& [id, one] : byId) {
            if (prefix.empty() ? id != self : one.name.rfind(prefix, 0) != 0) continue;
            auto it = before.byId.find(id);
            sum += one.seconds - (it == before.byId.end() ? 0 : it->second.seconds);
        }
        return sum;
    }
};

// What a timed loop starts from.
struct Start {
    ThreadTimes threads = ThreadTimes::now();
    double cpu = processSeconds();
    double submit = 0;
    explicit Start(const dr::sdl::SdlBackend& b) : submit(b.submitSeconds()) {}
};

// Per frame: the process's CPU ("cpu_ms"), and of it the game's own thread ("game_ms") and
// Mesa's rasterizer threads ("raster_ms"); the wall time of the frame's drawing calls after
// the swap ("ms_submit"), which the one raster thread waits through: a frame takes about
// raster_ms + ms_submit + the swap.
void report(benchmark::State& state, dr::sdl::SdlBackend& b, dr::Engine& e, const Start& start) {
    const double frames = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_ms"] = (processSeconds() - start.cpu) * 1000.0 / frames;
    const ThreadTimes threads = ThreadTimes::now();
    state.counters["game_ms"] = threads.since(start.threads, "") * 1000.0 / frames;
    state.counters["raster_ms"] = threads.since(start.threads, "llvmpipe") * 1000.0 / frames;
    state.counters["ms_submit"] = (b.submitSeconds() - start.submit) * 1000.0 / frames;
    const auto& s = b.renderStats();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);  // per real second
    state.counters["objects"] = double(e.objectCount());
    state.counters["drawn"] = s.meshInstances;
    state.counters["culled"] = s.culled;
    state.counters["calls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["particles"] = s.particles;
    state.counters["ms_tile_build"] = s.terrainBuildMs;
    if (s.terrainMs > 0) {
        state.counters["ms_prepare"] = s.prepareMs;
        state.counters["ms_meshes"] = s.meshMs;
        state.counters["ms_terrain"] = s.terrainMs;
        state.counters["ms_sky"] = s.skyMs;
        state.counters["ms_effects"] = s.effectsMs;
        state.counters["ms_ui"] = b.uiMilliseconds();
    }
}

void profile(dr::sdl::SdlBackend& b, bool on) {
    b.renderer().setProfiling(on);
    b.setProfileUi(on);
}

// The 3D scene of two full tiles with the (empty) frame loop around it. With argument 1
// every pass is waited for and timed: slower in all, but it shows where the time goes.
void BM_RenderTwoTiles(benchmark::State& state) {
    Window& w = window();
    if (!w.backend) {
        state.SkipWithError(("no window: " + w.reason).c_str());
        return;
    }
    dr::Engine e;
    buildTwoTiles(e);
    e.setBackend(w.backend.get());
    profile(*w.backend, state.range(0) != 0);
    for (int i = 0; i < 10; ++i) w.backend->frame(e);
    const Start start(*w.backend);
    for (auto _ : state) w.backend->frame(e);
    report(state, *w.backend, e, start);
    profile(*w.backend, false);
    e.setBackend(nullptr);
}
BENCHMARK(BM_RenderTwoTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The real forest run, HUD included, a few seconds past the countdown: game logic,
// physics and drawing of every frame.
void BM_ForestRunFrame(benchmark::State& state) {
    Window& w = window();
    if (!w.backend) {
        state.SkipWithError(("no window: " + w.reason).c_str());
        return;
    }
    dr::Engine e;
    e.persistentDataPath = w.folder;
    std::filesystem::remove(w.folder + "/playerData.data");
    e.setBuildList(gameBuildList());
    e.setBackend(w.backend.get());
    e.loadSceneNow("InfiniteRoll");
    if (auto* pd = e.findComponent<PlayerData>("PlayerData")) pd->activateTutorial = false;
    for (int i = 0; i < 600 && !(e.time.frameCount() > 10 && e.time.timeScale() == 1.0f); ++i) w.backend->frame(e);
    for (int i = 0; i < 120; ++i) w.backend->frame(e);
    profile(*w.backend, state.range(0) != 0);
    const Start start(*w.backend);
    for (auto _ : state) w.backend->frame(e);
    report(state, *w.backend, e, start);
    profile(*w.backend, false);
    e.setBackend(nullptr);
}
BENCHMARK(BM_ForestRunFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The frames that bring a new ground tile: every 50 frames the far tile of the two-tile
// scene gets fresh data (a copy made beforehand, so the frame holds only the drawing side:
// building the tile's drawing data and uploading it), as when the run lays the next tile a
// little past the far clip. Each frame is timed alone, in wall time and in CPU time of the
// drawing thread (which a loaded machine disturbs less; the rasterizer's threads are not in
// it). Counters, both ways: the median frame, the worst of the 25 frames from each new tile
// on, the worst of the other frames (the machine's noise alone), and worst over median.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_TileFrames(benchmark::State& state) {
    Window& w = window();
    if (!w.backend) {
        state.SkipWithError(("no window: " + w.reason).c_str());
        return;
    }
    dr::Engine e;
    buildTwoTiles(e);
    dr::Terrain* far = nullptr;
    for (dr::Terrain* t : e.allComponents<dr::Terrain>())
        if (t->transform().position().x > kTile / 2) far = t;
    if (!far) {
        state.SkipWithError("no far tile");
        return;
    }
    const dr::TerrainData prototype = *far->terrainData;
    e.setBackend(w.backend.get());
    for (int i = 0; i < 10; ++i) w.backend->frame(e);
    constexpr int kEvery = 50, kTileFrames = 25;
    struct Times {
        std::vector<double> all, tile, other;
        void add(double ms, bool tileFrame) {
            all.push_back(ms);
            (tileFrame ? tile : other).push_back(ms);
        }
        void report(benchmark::State& st, const std::string& prefix) {
            auto worst = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
            std::sort(all.begin(), all.end());
            const double median = all.empty() ? 0 : all[all.size() / 2];
            st.counters[prefix + "frame_median"] = median;
            st.counters[prefix + "tile_frame_worst"] = worst(tile);
            st.counters[prefix + "other_frame_worst"] = worst(other);
            st.counters[prefix + "tile_worst_vs_median"] = median > 0 ? worst(tile) / median : 0;
        }
    } wall, cpu;
    std::shared_ptr<dr::TerrainData> next = std::make_shared<dr::TerrainData>(prototype);
    long frame = 0;
    for (auto _ : state) {
        const bool fresh = frame % kEvery == 0;
        if (fresh) far->terrainData = next;
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = threadSeconds();
        w.backend->frame(e);
        cpu.add((threadSeconds() - cpu0) * 1000.0, frame % kEvery < kTileFrames);
        wall.add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                 frame % kEvery < kTileFrames);
        state.PauseTiming();
        if (fresh) next = std::make_shared<dr::TerrainData>(prototype);
        state.ResumeTiming();
        ++frame;
    }
    wall.report(state, "ms_");
    cpu.report(state, "cpu_ms_");
    state.counters["tiles"] = double((frame + kEvery - 1) / kEvery);
    e.setBackend(nullptr);
}
BENCHMARK(BM_TileFrames)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

// A ground tile's drawing data (257 x 257 samples, three painted layers), built on the CPU
// whole, all its pieces in a row (the window spreads them over frames); needs no window.
void BM_TerrainMeshBuild(benchmark::State& state) {
    dr::Engine e;
    addTile(e, 0);
    auto* terrain = e.findComponent<dr::Terrain>("Tile");
    if (!terrain) {
        state.SkipWithError("no tile");
        return;
    }
    const dr::TerrainData& d = *terrain->terrainData;
    std::vector<dr::sdl::LayerLook> looks;
    for (const dr::TerrainLayer& l : d.layers) looks.push_back(dr::sdl::LayerLook::of(l.texture.get()));
    std::vector<const dr::sdl::LayerLook*> lk;
    for (const auto& l : looks) lk.push_back(&l);
    std::size_t vertices = 0, indices = 0;
    // One builder and mesh kept, as the renderer keeps its builder.
    dr::sdl::TerrainMeshBuilder builder;
    dr::sdl::TerrainMesh m;
    for (auto _ : state) {
        dr::sdl::buildTerrainMesh(d, -kWidth / 2, lk, builder, m);
        vertices = m.vertices.size();
        indices = m.indices.size();
    }
    state.counters["vertices"] = double(vertices);
    state.counters["indices"] = double(indices);
}
BENCHMARK(BM_TerrainMeshBuild)->Unit(benchmark::kMillisecond);

// A forest run as the player sees it, driven by the autopilot from the main menu (it picks
// the forest level, plays, and restarts after death), HUD and all. The argument is the
// render scale in percent.
void BM_AutopilotForest(benchmark::State& state) {
    Window& w = window();
    if (!w.backend) {
        state.SkipWithError(("no window: " + w.reason).c_str());
        return;
    }
    dr::app::Options o;
    o.dataDir = w.folder;
    o.seed = 3;
    std::filesystem::remove(w.folder + "/playerData.data");
    dr::Engine e;
    dr::app::configureEngine(e, o);
    dr::app::Autopilot pilot(dr::app::levelSceneName("forest"));
    pilot.restartAfterDeath = true;
    pilot.install(e);
    e.setBackend(w.backend.get());
    w.backend->setRenderScale(float(state.range(0)) / 100.0f, false);
    e.loadSceneNow("MainMenu");
    auto running = [&] { return e.activeSceneName() == pilot.levelScene && e.time.timeScale() == 1.0f; };
    for (int i = 0; i < 4000 && !running(); ++i) w.backend->frame(e);
    if (!running()) {
        state.SkipWithError("the autopilot did not reach a running forest level");
        e.setBackend(nullptr);
        return;
    }
    for (int i = 0; i < 120; ++i) w.backend->frame(e);
    const Start start(*w.backend);
    for (auto _ : state) w.backend->frame(e);
    report(state, *w.backend, e, start);
    w.backend->setRenderScale(1, false);
    e.setBackend(nullptr);
}
BENCHMARK(BM_AutopilotForest)->Arg(100)->Arg(75)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();

}  // namespace
