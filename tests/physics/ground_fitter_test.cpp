// GroundFitter: a walking character kept on the tile under it, facing its yaw.
#include "physics/physics_fixture.hpp"

#include <cmath>

using namespace drtest;

namespace {

dr::GroundFitter& walker(dr::Engine& e, Vec3 at, float heightOffset, bool dynamicBody = false) {
    auto& o = e.spawn(
        "Walker",
        [&](dr::GameObject& g) {
            if (dynamicBody) {
                g.addComponent<dr::Rigidbody>();
                g.addComponent<dr::BoxCollider>().size = {1, 2, 1};
            }
            g.addComponent<dr::GroundFitter>().heightOffset = heightOffset;
        },
        at);
    return *o.getComponent<dr::GroundFitter>();
}

}  // namespace

TEST(GroundFitter, StandsOnTheTileUnderItAndFollowsItAcrossTheSeam) {
    dr::Engine e;
    // Tile A slopes up along x; tile B, joined to it, is flat 5 units higher than A's base.
    terrainTile(e, "A", {0, 0, -100}, {200, 50, 200}, [](float x, float) { return 0.05f * x; }, 33);
    terrainTile(e, "B", {200, 5, -100}, {200, 50, 200}, [](float, float) { return 10.0f; }, 33);
    auto& fitter = walker(e, {50, 40, 3}, 0.25f);
    auto& t = fitter.transform();
    steps(e, 1);
    EXPECT_NEAR(t.position().y, 2.5f + 0.25f, 1e-4f);
    EXPECT_EQ(t.position().x, 50);
    EXPECT_EQ(t.position().z, 3);

    // Walking along x (as a zombie does, by setting its position) keeps it on the ground.
    for (float x : {120.0f, 199.0f, 201.0f, 390.0f}) {
        t.setPosition({x, t.position().y, 3});
        steps(e, 1);
        const float ground = x < 200 ? 0.05f * x : 15.0f;
        EXPECT_NEAR(t.position().y, ground + 0.25f, 1e-3f) << x;
    }
    // Beyond every tile it keeps its height.
    t.setPosition({500, 7, 3});
    steps(e, 1);
    EXPECT_EQ(t.position().y, 7);
}

TEST(GroundFitter, HoldsTheYawItIsGiven) {
    dr::Engine e;
    terrainTile(e, "A", {0, 0, -100}, {200, 50, 200}, {}, 17);
    auto& fitter = walker(e, {50, 3, 0}, 0);
    steps(e, 1);
    EXPECT_EQ(fitter.yaw(), 0);
    fitter.setYaw(-90);
    EXPECT_EQ(fitter.yaw(), -90);
    // Facing back along the road (-x), whatever else turned it meanwhile.
    fitter.transform().setRotation(dr::eulerDegrees(30, 10, 0));
    steps(e, 1);
    const Vec3 f = fitter.transform().forward();
    EXPECT_NEAR(f.x, -1, 1e-5f);
    EXPECT_NEAR(f.y, 0, 1e-5f);
    fitter.setYaw(90);
    EXPECT_NEAR(fitter.transform().forward().x, 1, 1e-5f);
}

TEST(GroundFitter, ABodyItCarriesDoesNotGatherAFall) {
    dr::Engine e;
    terrainTile(e, "A", {0, 0, -100}, {200, 50, 200}, [](float, float) { return 2.0f; }, 17);
    // A 2-unit box centred on its origin, held half a unit clear of the ground.
    auto& fitter = walker(e, {50, 10, 0}, 1.5f, true);
    auto* rb = fitter.gameObject().getComponent<dr::Rigidbody>();
    steps(e, 100);
    EXPECT_NEAR(fitter.transform().position().y, 3.5f, 0.05f);
    EXPECT_GT(rb->velocity().y, -0.5f);
}
