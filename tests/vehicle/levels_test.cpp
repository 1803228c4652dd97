// The upgrade levels as the run and the garage apply them, and the two attachments that
// carry levels of their own: the blades and the booster.
#include "vehicle/run_fixture.hpp"

#include "world/skull_chair_screen_booster_holder.hpp"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>

using namespace runtest;

namespace {

struct LevelCase {
    int level;
    float forwardForce, health, fuel;
    const char *tyre, *anchors, *surface;
    float recovery;
    const char *edge, *edgeSurface;
    float boosterForce, storage;
    int ammo;
};

class RunLevels : public RunFixture, public testing::WithParamInterface<LevelCase> {};

std::string nameOf(const std::shared_ptr<dr::Mesh>& m) { return m ? m->name : ""; }
std::string nameOf(const std::shared_ptr<dr::Texture>& t) { return t ? t->name : ""; }

// Every line at the same stored level; checked right after the start-ups, before a physics
// step (a level without a table row leaves the drum with no health, which ends the run).
TEST_P(RunLevels, EveryLineAppliesItsTable) {
    const LevelCase c = GetParam();
    start([&](PlayerData& d) {
        d.mainoRollerLevel = d.rotatingEdgesLevel = d.boosterLevel = d.mainWeaponLevel = c.level;
    });
    const MainRoller& r = roller();
    EXPECT_EQ(r.forwardForce, c.forwardForce);
    EXPECT_EQ(r.health, c.health);
    EXPECT_EQ(r.fuelStorage, c.fuel);
    EXPECT_EQ(nameOf(r.outerTyreMesh->mesh), c.tyre);
    EXPECT_EQ(nameOf(r.anchorsMesh->mesh), c.anchors);
    EXPECT_EQ(nameOf(r.outerTyreMaterial->material->getTexture("_BaseMap")), c.surface);
    EXPECT_TRUE(r.outerTyreMaterial->material->isKeywordEnabled("_TEXTRUEALBEDO"));

    const RotatingEdges& edges = *engine->findComponent<RotatingEdges>("RotatingEdge1");
    EXPECT_FLOAT_EQ(edges.mainRollerHealthRecovery, c.recovery);
    EXPECT_EQ(nameOf(edges.rotatingEdgesMesh->mesh), c.edge);
    EXPECT_EQ(nameOf(edges.rotatingEdgesMaterial->material->getTexture("_BaseMap")), c.edgeSurface);

    EXPECT_EQ(r.boosterForce, c.boosterForce);
    EXPECT_EQ(r.boostingStorage, c.storage);
    EXPECT_EQ(ui().startBoosterStorage, c.storage);
    EXPECT_EQ(weapon().ammo, c.ammo);
    // The HUD starts after the roller and the booster and records what they set.
    EXPECT_EQ(ui().startHealth, c.health);
    EXPECT_EQ(ui().startFuel, c.fuel);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RunLevels,
    testing::Values(
        LevelCase{1, 18000, 100, 100, "outerTyreMesh01", "anchorsMesh01", "wood01", 0.5f, "rotatingEdgesMesh01", "wood01",
                  23000, 40, 10},
        // The blades' "marebel01" is the drum's "marbel01".
        LevelCase{9, 19600, 180, 260, "outerTyreMesh06", "anchorsMesh08", "marbel01", 1.3f, "rotatingEdgesMesh08",
                  "marbel01", 27000, 80, 40},
        LevelCase{15, 20800, 260, 380, "outerTyreMesh10", "anchorsMesh08", "metal02", 1.9f, "rotatingEdgesMesh10",
                  "metal02", 30000, 120, 100},
        // No row: the components' defaults and the scene's own looks stay.
        LevelCase{0, 500, 0, 0, "outerTyreMesh01", "anchorsMesh01", "wood01", 0, "rotatingEdgesMesh01", "wood01", 1000, 0,
                  10},
        LevelCase{16, 500, 0, 0, "outerTyreMesh01", "anchorsMesh01", "wood01", 0, "rotatingEdgesMesh01", "wood01", 1000, 0,
                  10}),
    [](const testing::TestParamInfo<LevelCase>& i) { return "Level" + std::to_string(i.param.level); });

struct GarageCase {
    int level;
    float forwardForce, health;
};

class GarageModel : public RunFixture, public testing::WithParamInterface<GarageCase> {};

TEST_P(GarageModel, HoldsTheGarageForceAtEveryLevel) {
    const GarageCase c = GetParam();
    start([&](PlayerData& d) { d.mainoRollerLevel = c.level; }, "Garage");
    const auto& model = *engine->findComponent<MainRollerGarage>("GarageModel");
    EXPECT_EQ(model.forwardForce, c.forwardForce);
    EXPECT_EQ(model.health, c.health);
    // The garage has no run vehicle and no HUD: the booster writes nothing and says nothing.
    const auto& booster = *engine->findComponent<Booster>("Booster");
    EXPECT_FALSE(booster.uiManager);
    EXPECT_FALSE(booster.mainRollerScript);
    EXPECT_EQ(logCount("UI Manager called"), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, GarageModel,
                         testing::Values(GarageCase{1, 4000, 100}, GarageCase{15, 4000, 260}, GarageCase{0, 500, 0}));

// ---- attachments ----

class Attachments : public RunFixture {
protected:
    // Turn of the blades about their own up axis since `from`, in degrees.
    static float spinSince(const dr::Quat& from, const dr::Quat& now) {
        const dr::Quat d = glm::inverse(from) * now;
        return glm::degrees(2 * std::acos(std::min(1.0f, std::fabs(d.w))));
    }
};

TEST_F(Attachments, TheBladesSpinWithScaledTime) {
    start();
    dr::Transform& blades = engine->find("RotatingEdge1")->transform;
    const float speed = engine->findComponent<RotatingEdges>("RotatingEdge1")->rotatingSpeed;
    for (float scale : {1.0f, 0.5f, 0.0f}) {
        engine->time.setTimeScale(scale);
        const dr::Quat before = blades.localRotation;
        engine->frames(6, 0.1 / 6);  // 0.1 s of real time
        EXPECT_NEAR(spinSince(before, blades.localRotation), speed * 0.1f * scale, 0.5f) << "time scale " << scale;
    }
}

TEST_F(Attachments, TheBoosterRidesBehindTheDrumOnItsLane) {
    start();
    engine->frames(10);
    engine->input.setKey(dr::Key::D, true);
    engine->frame(1.0 / 60);
    engine->input.setKey(dr::Key::D, false);
    for (int i = 0; i < 60; ++i) {
        engine->frame(1.0 / 60);
        // The lane steps run after the frame updates, so mid-move the booster lags one step.
        if (roller().isMoving) continue;
        const dr::Vec3 r = rollerPosition();
        const dr::Vec3 b = engine->find("Booster")->transform.position();
        ASSERT_FLOAT_EQ(b.x, r.x - 3);
        ASSERT_FLOAT_EQ(b.y, r.y + 0.25f);
        ASSERT_FLOAT_EQ(b.z, r.z);
    }
    EXPECT_EQ(engine->find("Booster")->transform.position().z, -4.5f);
    EXPECT_EQ(logCount("UI Manager called"), 1);
}

// The booster holder (arms from the drum's axle to the booster) keeps to the drum's centre,
// through a lane change, without turning with the drum.
TEST_F(Attachments, TheBoosterHolderKeepsToTheDrumsCentre) {
    start();
    const auto holders = engine->allComponents<SkullChairScreenBoosterHolder>();
    ASSERT_EQ(holders.size(), 1u);
    dr::GameObject& holder = holders.front()->gameObject();
    ASSERT_EQ(holders.front()->mainRoller.get(), &rollerObject());
    const dr::MeshRenderer* look = holder.getComponent<dr::MeshRenderer>();
    ASSERT_TRUE(look && look->mesh);
    EXPECT_EQ(look->mesh->name, "boosterHolder");
    engine->frames(10);
    engine->input.setKey(dr::Key::A, true);
    engine->frame(1.0 / 60);
    engine->input.setKey(dr::Key::A, false);
    for (int i = 0; i < 60; ++i) {
        engine->frame(1.0 / 60);
        if (roller().isMoving) continue;  // mid-move it lags the lane step by one frame
        ASSERT_EQ(holder.transform.position(), rollerPosition());
        ASSERT_EQ(holder.transform.rotation(), dr::kIdentity);
    }
    EXPECT_EQ(holder.transform.position().z, 4.5f);
}

}  // namespace
