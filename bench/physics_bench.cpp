// Physics cost at the densest content of a run: two 2000-unit tiles, the roller, and a few
// hundred crates, zombies and pickups; and the cost of reshaping a tile's collider.
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/terrain.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using dr::Vec3;

constexpr float kDt = 0.02f;

class Pusher : public dr::Component {
public:
    void onPhysicsStep() override {
        gameObject().getComponent<dr::Rigidbody>()->addForce({18000 * kDt, 0, 0});
        // Keep the benchmark on its two tiles however long it runs.
        if (transform().position().x > 3800) transform().setPosition(transform().position() - Vec3{3700, 0, 0});
    }
};

// A zombie walking along the road by setting its position, as zombies do.
class Walker : public dr::Component {
public:
    float speed = 2;
    void onPhysicsStep() override {
        Vec3 p = transform().position();
        p.x -= speed * kDt;
        transform().setPosition(p);
    }
};

// Crates, zombies and coins go when the roller hits them; here they come back further
// along the road instead, so the content stays as dense however long the benchmark runs.
class Recycled : public dr::Component {
public:
    void onCollisionEnter(const dr::Collision& c) override {
        if (c.tag() == "Player") moveOn();
    }
    void onTriggerEnter(dr::Collider& c) override {
        if (c.tag() == "Player") moveOn();
    }

private:
    void moveOn() {
        Vec3 p = transform().position();
        p.x = p.x + 1900 > 3900 ? p.x - 1900 : p.x + 1900;
        transform().setPosition(p);
        if (auto* rb = gameObject().getComponent<dr::Rigidbody>()) rb->setVelocity({0, 0, 0});
    }
};

// A volume that follows the roller (the gun's detection volume, the ground destroyer).
class Follow : public dr::Component {
public:
    dr::GameObject* target = nullptr;
    Vec3 offset{0};
    void onPhysicsStep() override { transform().setPosition(target->transform.position() + offset); }
};

// Hills on both sides of a flat road band (rows 125 to 131).
const std::vector<float>& tileHeights() {
    static const std::vector<float> h = [] {
        std::vector<float> v(257 * 257);
        for (int r = 0; r < 257; ++r)
            for (int c = 0; c < 257; ++c)
                v[std::size_t(r * 257 + c)] = (r >= 125 && r <= 131) ? 0 : 0.2f + 0.1f * std::sin(c * 0.3f + r * 0.2f);
        return v;
    }();
    return h;
}

void tile(dr::Engine& e, float x) {
    e.spawn(
        "Ground",
        [](dr::GameObject& o) {
            o.tag = "Ground";
            auto& t = o.addComponent<dr::Terrain>();
            t.terrainData->setSize({2000, 100, 2000});
            t.terrainData->setHeights(0, 0, 257, 257, tileHeights());
            o.addComponent<dr::TerrainCollider>();
        },
        {x, 0, -1000});
}

// The densest run content: `bodies` objects over two tiles ahead of the roller.
struct Run {
    dr::Engine engine;
    dr::GameObject* roller = nullptr;

    explicit Run(int bodies) {
        dr::Engine& e = engine;
        tile(e, 0);
        tile(e, 2000);
        roller = &e.spawn(
            "MainRoller",
            [](dr::GameObject& o) {
                o.tag = "Player";
                auto& rb = o.addComponent<dr::Rigidbody>();
                rb.mass = 100;
                rb.drag = 0.2f;
                rb.constraints.freezeRotationX = rb.constraints.freezeRotationY = true;
                auto& c = o.addComponent<dr::CylinderCollider>();
                c.radius = 1.5f;
                c.height = 3;
                c.direction = 2;
                o.addComponent<Pusher>();
            },
            {100, 1.5f, 0});
        auto follower = [&](const char* name, Vec3 size, Vec3 offset) {
            auto& o = e.spawn(name, [&](dr::GameObject& g) {
                auto& b = g.addComponent<dr::BoxCollider>();
                b.size = size;
                b.isTrigger = true;
                auto& f = g.addComponent<Follow>();
                f.target = roller;
                f.offset = offset;
            });
            (void)o;
        };
        follower("MainWeapon01", {60, 6, 12}, {30, 0, -2.33f});
        follower("GroundDestroyer", {1, 1, 40}, {-2250, 0.5f, 0});

        std::mt19937 rng(5);
        std::uniform_real_distribution<float> along(150, 3900);
        std::uniform_int_distribution<int> laneOf(-1, 1);
        const int crates = bodies * 4 / 10, zombies = bodies * 3 / 10, pickups = bodies - crates - zombies;
        for (int i = 0; i < crates; i += 3) {
            const float x = along(rng), z = 4.5f * float(laneOf(rng));
            for (int k = 0; k < 3 && i + k < crates; ++k)
                e.spawn("Crate", [](dr::GameObject& o) {
                    auto& rb = o.addComponent<dr::Rigidbody>();
                    rb.mass = 10;
                    o.addComponent<dr::BoxCollider>();
                    o.addComponent<Recycled>();
                }, {x, 0.5f + float(k), z});
        }
        for (int i = 0; i < zombies; ++i)
            e.spawn("Zombie", [&](dr::GameObject& o) {
                o.tag = "Enemy";
                o.addComponent<dr::Rigidbody>().isKinematic = true;
                auto& b = o.addComponent<dr::BoxCollider>();
                b.size = {1, 2, 1};
                b.center = {0, 1, 0};
                o.addComponent<dr::GroundFitter>();
                o.addComponent<Recycled>();
                if (i % 2 == 0) o.addComponent<Walker>();
            }, {along(rng), 0, 4.5f * float(laneOf(rng))});
        for (int i = 0; i < pickups; ++i)
            e.spawn("Coin", [](dr::GameObject& o) {
                auto& s = o.addComponent<dr::SphereCollider>();
                s.radius = 0.5f;
                s.isTrigger = true;
                o.addComponent<Recycled>();
            }, {along(rng), 1, 4.5f * float(laneOf(rng))});
        e.seconds(3, kDt);  // crates settle and fall asleep
    }
};

// One frame holding one physics step, with the components above as the game logic.
void BM_FrameWithOneStep(benchmark::State& state) {
    Run run(int(state.range(0)));
    for (auto _ : state) run.engine.frame(kDt);
    state.counters["bodies"] = double(run.engine.physics().bodyCount());
    int moving = 0;
    for (auto* rb : run.engine.allComponents<dr::Rigidbody>()) moving += glm::length(rb->velocity()) > 0.01f ? 1 : 0;
    state.counters["moving"] = moving;
    state.counters["roller_speed"] = double(run.roller->getComponent<dr::Rigidbody>()->velocity().x);
}
BENCHMARK(BM_FrameWithOneStep)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

// The physics step and its contact dispatch alone.
void BM_PhysicsStep(benchmark::State& state) {
    Run run(int(state.range(0)));
    dr::PhysicsWorld& w = run.engine.physics();
    for (auto _ : state) {
        w.step(kDt);
        w.dispatchContacts();
    }
}
BENCHMARK(BM_PhysicsStep)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

// Reshaping the road of a live tile (seven rows, as the jump sections do) and the step
// that takes the new heights in, waking and re-touching every body on the tile.
void BM_HeightWriteAndStep(benchmark::State& state) {
    Run run(300);
    auto* t = run.engine.physics().terrains()[1];
    std::vector<float> band(7 * 257);
    float h = 0;
    for (auto _ : state) {
        h = h > 0.05f ? 0 : h + 0.01f;
        std::fill(band.begin(), band.end(), h);
        t->terrainData->setHeights(0, 125, 257, 7, band);
        run.engine.physics().step(kDt);
        run.engine.physics().dispatchContacts();
    }
}
BENCHMARK(BM_HeightWriteAndStep)->Unit(benchmark::kMicrosecond);

// A new tile: its terrain and heights written, its collider built by the next step (the
// step's own cost, BM_PhysicsStep/300, is included); then the tile goes.
void BM_NewTileCollider(benchmark::State& state) {
    Run run(300);
    dr::Engine& e = run.engine;
    for (auto _ : state) {
        tile(e, 4000);
        e.physics().step(kDt);
        e.physics().dispatchContacts();
        state.PauseTiming();
        e.destroy(e.objects().back().get());
        e.frame(0);  // removal happens at the end of a frame
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewTileCollider)->Unit(benchmark::kMicrosecond);

}  // namespace
