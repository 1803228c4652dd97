// The scenery effects around the roller, and the ground destroyer.
#include "world/day_night_circle.hpp"
#include "world/enviroment_effects.hpp"
#include "world/flicker_light.hpp"
#include "world/ground_child_deactivator.hpp"
#include "world/ground_destroyer.hpp"
#include "world/side_stopper.hpp"
#include "world/skull_chair_screen_booster_holder.hpp"
#include "world/under_roller_effect.hpp"
#include "world/uv_offset.hpp"
#include "world/world_fixture.hpp"

#include "platform/physics.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace worldtest;

namespace {

using Scenery = WorldTest;

TEST_F(Scenery, ChildrenSwitchOffAtTheirDistanceAlongXAndBackOnWhenNear) {
    MainRoller& roller = standInRoller(dr::Vec3{1000, 50, 30});
    dr::GameObject& parent = engine->spawn("SceneryRoot", [](dr::GameObject& g) {
        auto& d = g.addComponent<GroundChildDeactivator>();
        d.mountainDeactiveDitasnce = 500;
        d.othersDeactiveDitasnce = 100;
    });
    struct Child {
        const char* name;
        const char* tag;
        float x;
        bool on;
    };
    // The roller stands at x = 1000. A distance equal to the limit already switches off: 1500 and
    // 500 are both 500 away, and 900 is 100 away. Just inside, 499.9 and 99.9, stays on, so the
    // comparison must not become inclusive.
    const Child children[] = {
        {"MountainAtLimit", "mount", 1500, false}, {"MountainJustIn", "mount", 1499.9f, true},
        {"MountainBehind", "mount", 500, false},   {"TreeAtLimit", "Untagged", 900, false},
        {"TreeJustIn", "Untagged", 1099.9f, true}, {"TreeFarUpAndAside", "Untagged", 1050, true},
    };
    std::vector<dr::GameObject*> made;
    for (const Child& c : children) {
        dr::GameObject& o = engine->createObject(c.name);
        o.tag = c.tag;
        o.transform.setParent(&parent.transform, false);
        // Every child sits 400 aside, and one tree also 900 up, both far beyond the 100 limit for
        // trees. The near ones must still stay on, which fails if the distance ever takes in y or
        // z.
        o.transform.localPosition = dr::Vec3{c.x, std::string(c.name) == "TreeFarUpAndAside" ? 900.0f : 0.0f, -400};
        engine->finish(o);
        made.push_back(&o);
    }
    // The children are counted at start-up, so all six have to exist before this frame runs.
    engine->frame(1.0 / 60);
    EXPECT_TRUE(engine->log.contains("Number of childs: 6"));
    EXPECT_TRUE(engine->log.contains("ChildNumberMountainAtLimit"));
    EXPECT_TRUE(engine->log.contains("ChildNumberinArrayMountainAtLimit"));
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->activeSelf(), children[i].on) << children[i].name;

    // The roller comes closer: switched-off children come back.
    roller.transform().setPosition(dr::Vec3{1450, 0, 0});
    engine->frame(1.0 / 60);
    // Now 1500 - 1450 = 50 away, well within 500.
    EXPECT_TRUE(made[0]->activeSelf());
    EXPECT_FALSE(made[2]->activeSelf());  // 950 behind
    EXPECT_FALSE(made[4]->activeSelf());  // 350.1 behind
}

TEST_F(Scenery, TheSunTakesAMultipleOfTenBelow360) {
    std::set<int> seen;
    for (std::uint64_t seed = 1; seed <= 600; ++seed) {
        // Seeding comes before the spawn so that the angle drawn for this sun depends on the seed
        // alone.
        engine->random.setSeed(seed);
        dr::GameObject& sun = engine->spawn("Sun", [](dr::GameObject& g) { g.addComponent<dayNightCircle>(); });
        engine->frame(0);
        const float a = sun.getComponent<dayNightCircle>()->xAngle;
        ASSERT_EQ(a, std::floor(a / 10) * 10);
        ASSERT_GE(a, 0.0f);
        ASSERT_LT(a, 360.0f);
        seen.insert(int(a));
        const dr::Quat want = dr::eulerDegrees(a, -73, 40);
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1.
        ASSERT_NEAR(std::fabs(glm::dot(sun.transform.rotation(), want)), 1.0f, 1e-5f);
        engine->destroy(sun);
    }
    // The multiples of ten from 0 to 350 make 36 values, and 600 seeds must hit each of them at
    // least once.
    EXPECT_EQ(seen.size(), 36u);
}

TEST_F(Scenery, TextureOffsetFollowsGameTimeAndStopsWithIt) {
    dr::GameObject& water = engine->spawn("Water", [](dr::GameObject& g) {
        g.addComponent<dr::MeshRenderer>();
        auto& uv = g.addComponent<UVOffset>();
        uv.scrollY = false;
    });
    auto& material = *water.getComponent<dr::MeshRenderer>()->material;
    engine->seconds(10);
    // 10 s of game time at 0.5 per second gives 5.
    EXPECT_NEAR(material.getTextureOffset("_MainTex").x, 5.0f, 1e-4f);
    EXPECT_EQ(material.getTextureOffset("_MainTex").y, 0.0f);
    engine->time.setTimeScale(0);
    engine->seconds(3);
    EXPECT_NEAR(material.getTextureOffset("_MainTex").x, 5.0f, 1e-4f);

    // Time is still stopped, yet y jumps straight to 5 and x falls to 0. The offset is therefore
    // worked out from the total game time in each frame, not added up frame by frame.
    water.getComponent<UVOffset>()->scrollY = true;
    engine->frame(1.0 / 60);
    EXPECT_EQ(material.getTextureOffset("_MainTex").x, 0.0f);
    EXPECT_NEAR(material.getTextureOffset("_MainTex").y, 5.0f, 1e-4f);
}

TEST_F(Scenery, FlickerBetweenEqualBoundsHoldsTheLightSteady) {
    dr::GameObject& o = engine->spawn("Torch", [](dr::GameObject& g) {
        g.addComponent<dr::Light>().intensity = 1;
        auto& f = g.addComponent<FlickerLight>();
        f.MinLightIntensity = f.MaxLightIntensity = 1;
    });
    // Two seconds cover several ramps, so newly picked targets are tested as well as the first
    // one. The comparison is exact: a ramp from 1 to 1 may not add any rounding error.
    for (int i = 0; i < 120; ++i) {
        engine->frame(1.0 / 60);
        ASSERT_EQ(o.getComponent<dr::Light>()->intensity, 1.0f);
    }
}

TEST_F(Scenery, FlickerReachesEachTargetAfterItsRampAndPicksTheNext) {
    dr::GameObject& o = engine->spawn("Torch", [](dr::GameObject& g) {
        g.addComponent<dr::Light>().intensity = 0.5f;
        g.addComponent<FlickerLight>();
    });
    auto& f = *o.getComponent<FlickerLight>();
    auto& light = *o.getComponent<dr::Light>();
    engine->frame(0);  // start-up: one update of 0.02 s towards the target 1
    // The ramp lasts 0.15 s, so one step covers 0.02 / 0.15 of the way from 0.5 to 1, about 0.567.
    EXPECT_FLOAT_EQ(light.intensity, 0.5f + 0.5f * (0.02f / 0.15f));
    // 0.16 s of steps in all: the ramp has arrived and a new target is set.
    for (int i = 0; i < 7; ++i) engine->frame(0.02);
    // After seven steps (0.14 s) the ramp is still under way; the eighth passes 0.15 s. The target
    // just reached becomes the start of the next ramp.
    EXPECT_EQ(f._lastIntensity, 1.0f);
    // The clock restarts at zero; the 0.01 s of overshoot is not carried over.
    EXPECT_EQ(f._timePassed, 0.0f);
    EXPECT_GE(f._targetIntensity, 0.5f);
    EXPECT_LE(f._targetIntensity, 2.3f);
}

TEST_F(Scenery, FollowersKeepTheirPlaceAroundTheRoller) {
    MainRoller& roller = standInRoller(dr::Vec3{100, 3, 4.5f});
    // The stopper is handed no roller, yet it has to follow. It takes over x only and keeps the y
    // and z it was spawned with.
    dr::GameObject& stopper = engine->spawn("SideStopper", [](dr::GameObject& g) { g.addComponent<SideStopper>(); },
                                            dr::Vec3{0, -1, 7.5f});
    dr::GameObject& effects = engine->spawn("Effects", [](dr::GameObject& g) { g.addComponent<EnviromentEffects>(); },
                                            dr::Vec3{5, 5, 5});
    dr::GameObject& dust = engine->spawn("Dust", [](dr::GameObject& g) { g.addComponent<UnderRollerEffect>(); });
    dr::GameObject& holder = engine->spawn("Holder", [](dr::GameObject& g) { g.addComponent<SkullChairScreenBoosterHolder>(); });
    engine->frame(1.0 / 60);
    EXPECT_EQ(stopper.transform.position(), (dr::Vec3{100, -1, 7.5f}));
    EXPECT_EQ(effects.transform.position(), (dr::Vec3{5, 5, 5}));  // no roller set: it stays

    // Set after the first frame on purpose: the components must pick the reference up in a later
    // frame, not just at start-up.
    effects.getComponent<EnviromentEffects>()->mainRoller = &roller.gameObject();
    dust.getComponent<UnderRollerEffect>()->mainRoller = &roller.gameObject();
    holder.getComponent<SkullChairScreenBoosterHolder>()->mainRoller = &roller.gameObject();
    roller.transform().setPosition(dr::Vec3{200, 10, -4.5f});
    engine->frame(1.0 / 60);
    EXPECT_EQ(stopper.transform.position(), (dr::Vec3{200, -1, 7.5f}));
    // 30 ahead of the roller and 8 above it, with z at 0 although the roller is at -4.5.
    EXPECT_EQ(effects.transform.position(), (dr::Vec3{230, 18, 0}));
    EXPECT_EQ(dust.transform.position(), (dr::Vec3{200 - 0.72f, 10 - 2.5f, -4.5f}));
    EXPECT_EQ(holder.transform.position(), (dr::Vec3{200, 10, -4.5f}));
}

// The destroyer, moved along at height 0.5 on z = 0 as the roller does, removes the tile it
// reaches 0.3 s later and lets a zombie pass through.
TEST_F(Scenery, DestroyerRemovesTilesItReachesAndNothingElse) {
    dr::GameObject& tile = engine->spawn("Tile", [](dr::GameObject& g) {
        g.tag = "Ground";
        g.addComponent<dr::Terrain>().terrainData = tileData();
        g.addComponent<dr::TerrainCollider>();
    }, dr::Vec3{0, 0, -kTileWidth / 2});
    // The zombie stands where the destroyer will land, so it survives in spite of an overlap and
    // not for lack of one.
    dr::GameObject& zombie = engine->spawn("Zombie", [](dr::GameObject& g) {
        g.tag = "Enemy";
        g.addComponent<dr::Rigidbody>().isKinematic = true;
        g.addComponent<dr::BoxCollider>().size = dr::Vec3{1, 2, 1};
    }, dr::Vec3{10, 1, 0});
    // The box is 4 long in x, so at x = -10 it spans -12 to -8 and stays clear of the tile, which
    // begins at x = 0. The first five frames rely on that gap.
    dr::GameObject& destroyer = engine->spawn("GroundDestroyer", [](dr::GameObject& g) {
        auto& box = g.addComponent<dr::BoxCollider>();
        box.isTrigger = true;
        box.size = dr::Vec3{4, 8, 24};
        g.addComponent<GroundDestroyer>();
    }, dr::Vec3{-10, 0.5f, 0});
    // The plain references dangle once their objects are removed, so the later checks go through
    // these, which turn false instead.
    dr::Ref<dr::GameObject> tileRef = &tile, zombieRef = &zombie;
    engine->frames(5, 0.02);
    EXPECT_FALSE(tile.isMarkedForDestroy());
    destroyer.transform.setPosition(dr::Vec3{10, 0.5f, 0});  // onto the tile and the zombie
    engine->frames(15, 0.02);                                 // 0.3 s less the step of contact
    EXPECT_TRUE(tileRef);
    engine->frames(2, 0.02);
    EXPECT_FALSE(tileRef);
    EXPECT_TRUE(zombieRef);
}

}  // namespace
