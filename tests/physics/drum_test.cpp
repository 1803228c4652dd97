// The roller's drum on terrain: rolling down a slope, cruising on the road under the level-1
// forward force, and crossing the seam between two tiles.
#include "physics/physics_fixture.hpp"

#include <algorithm>
#include <cmath>

using namespace drtest;

namespace {

constexpr float kDt = 0.02f;
constexpr float kLevelOneForce = 18000;  // the roller's forward force at level 1

// Pushes its body along +x every physics step, as the roller does.
class Pusher : public dr::Component {
public:
    float force = kLevelOneForce;
    void onPhysicsStep() override {
        gameObject().getComponent<dr::Rigidbody>()->addForce({force * kDt, 0, 0}, dr::ForceMode::Force);
    }
};

// Speed of a drum rolling without slipping under a steady force F: each step the force's
// impulse F dt makes up for what linear drag takes from m v and what angular drag takes
// from the spin, which the contact passes on as I / r^2 v.
float cruiseSpeed(const DrumBuild& d, float force) {
    const float linearLoss = 1 - 1 / (1 + d.drag * kDt);
    const float angularLoss = 1 - 1 / (1 + d.angularDrag * kDt);
    const float inertiaOverR2 = 0.5f * d.mass;  // solid cylinder
    return force * kDt / (d.mass * linearLoss + inertiaOverR2 * angularLoss);
}

// Two 2000-unit tiles end to end along x, joined as neighbours; the road band (rows 125
// to 131) is at `road(x)` in world x, everything else 30 units up.
struct TwoTiles {
    dr::GameObject* a;
    dr::GameObject* b;
};

TwoTiles twoTiles(dr::Engine& e, const std::function<float(float)>& road) {
    const Vec3 size{2000, 100, 2000};
    auto shape = [&](float offsetX) {
        return [=](float x, float z) {
            const bool onRoad = std::fabs(z - 1000) <= 3.5f * 2000 / 256;
            return onRoad ? road(x + offsetX) : 30.0f;
        };
    };
    TwoTiles t;
    t.a = &terrainTile(e, "TileA", {0, 0, -1000}, size, shape(0));
    t.b = &terrainTile(e, "TileB", {2000, 0, -1000}, size, shape(2000));
    auto* ta = t.a->getComponent<dr::Terrain>();
    auto* tb = t.b->getComponent<dr::Terrain>();
    ta->setNeighbors(nullptr, nullptr, tb, nullptr);
    tb->setNeighbors(ta, nullptr, nullptr, nullptr);
    return t;
}

}  // namespace

TEST(Drum, RollsDownASlopeAndStaysOnTheSurface) {
    dr::Engine e;
    DrumBuild build;
    // A 10 % slope falling towards +x.
    terrainTile(e, "Slope", {0, 0, -100}, {400, 100, 200}, [](float x, float) { return 60 - 0.1f * x; }, 65);
    auto& d = drum(e, {50, 60 - 5 + build.radius + 0.2f, 0}, build);
    steps(e, 400);
    auto* rb = d.getComponent<dr::Rigidbody>();
    const Vec3 p = d.transform.position();
    EXPECT_GT(p.x, 60);
    EXPECT_GT(rb->velocity().x, 2);
    // Rolling, not sliding: spin about z matches the speed.
    EXPECT_NEAR(-rb->angularVelocity().z * build.radius, glm::length(rb->velocity()), 0.1f * glm::length(rb->velocity()));
    // On the surface: the centre sits a radius from the slope along its normal.
    const float surface = 60 - 0.1f * p.x;
    EXPECT_NEAR((p.y - surface) * std::cos(std::atan(0.1f)), build.radius, 0.05f);
    EXPECT_NEAR(p.z, 0, 0.01f);
}

TEST(Drum, TheLevelOneForceBringsItToASteadyCruise) {
    dr::Engine e;
    DrumBuild build;  // mass 100, drag 0.2, angular drag 0.05
    twoTiles(e, [](float) { return 0.0f; });
    auto& d = drum(e, {20, build.radius, 0}, build);
    d.addComponent<Pusher>();
    auto* rb = d.getComponent<dr::Rigidbody>();
    e.seconds(60, kDt);
    const float v60 = rb->velocity().x;
    e.seconds(10, kDt);
    const float v70 = rb->velocity().x;
    const float expected = cruiseSpeed(build, kLevelOneForce * kDt);
    RecordProperty("cruise_speed", std::to_string(v70));
    std::printf("drum cruise: %.2f units/s (mass %.0f, drag %.2f, angular drag %.2f; expected %.2f)\n", v70, build.mass,
                build.drag, build.angularDrag, expected);
    EXPECT_NEAR(v70, v60, 0.01f * v70);
    EXPECT_NEAR(v70, expected, 0.03f * expected);
    EXPECT_NEAR(d.transform.position().y, build.radius, 0.05f);
    EXPECT_NEAR(d.transform.position().z, 0, 0.01f);
}

// The drum crosses from tile A to tile B at cruise speed: no jump, no catch.
TEST(Drum, CrossesTheSeamBetweenTwoTilesWithoutABumpOrACatch) {
    struct Case {
        const char* name;
        std::function<float(float)> road;
    };
    const Case cases[] = {
        {"flat", [](float) { return 0.0f; }},
        {"uphill", [](float x) { return 0.02f * (x - 1500); }},
        {"downhill", [](float x) { return 20 - 0.01f * (x - 1500); }},
    };
    const float lane = 4.5f;  // the outer lane runs nearest the edge of the road band
    for (const Case& c : cases) {
        {
            dr::Engine e;
            DrumBuild build;
            twoTiles(e, c.road);
            auto& d = drum(e, {1950, c.road(1950) + build.radius + 0.05f, lane}, build);
            d.addComponent<Pusher>();
            auto* rb = d.getComponent<dr::Rigidbody>();
            steps(e, 20);  // settle on the road
            const float cruise = cruiseSpeed(build, kLevelOneForce * kDt);
            rb->setVelocity({cruise, 0, 0});
            rb->setAngularVelocity({0, 0, -cruise / build.radius});  // rolling, not skidding
            steps(e, 2);
            float maxVy = 0, minVx = 1e9f, maxVx = 0, maxLift = 0;
            while (d.transform.position().x < 2050) {
                const float x0 = d.transform.position().x;
                steps(e, 1);
                const Vec3 v = rb->velocity();
                const Vec3 p = d.transform.position();
                // Vertical speed beyond what the road's slope gives.
                const float slopeVy = (c.road(p.x) - c.road(x0)) / kDt;
                maxVy = std::max(maxVy, std::fabs(v.y - slopeVy));
                minVx = std::min(minVx, v.x);
                maxVx = std::max(maxVx, v.x);
                maxLift = std::max(maxLift, std::fabs(p.y - c.road(p.x) - build.radius));
                ASSERT_LT(e.time.time(), 30) << c.name << ": stuck at x " << p.x;
            }
            EXPECT_LT(maxVy, 0.05f) << c.name;
            EXPECT_LT(maxLift, 0.01f) << c.name;
            EXPECT_GT(minVx, 0.95f * maxVx) << c.name;
            EXPECT_NEAR(d.transform.position().z, lane, 0.01f) << c.name;
        }
    }
}
