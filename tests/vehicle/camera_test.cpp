// The run camera's placements and how it follows the drum in physics steps.
#include "platform/interpolation.hpp"
#include "vehicle/run_fixture.hpp"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

using namespace runtest;

namespace {

struct Placement {
    int id;
    bool placed;  // unknown placements leave the camera where the scene put it
    dr::Vec3 offset;
    bool centreLine;  // stands on z = 0 instead of the roller's z
    dr::Vec3 facing;  // offset of the point it faces; zero: fixed angles
};

dr::Vec3 targetOf(const Placement& c, dr::Vec3 r) {
    return {r.x + c.offset.x, r.y + c.offset.y, c.centreLine ? c.offset.z : r.z + c.offset.z};
}

class CameraPlacement : public RunFixture, public testing::WithParamInterface<Placement> {
protected:
    dr::Transform& camera() const { return engine->find("MainCamera")->transform; }
};

TEST_P(CameraPlacement, IsTakenAtOnceAndFollowedSmoothly) {
    const Placement c = GetParam();
    load();
    const dr::Vec3 scenePlace = camera().position();
    data().cameraLocationID = c.id;
    engine->frame(0);
    const dr::Vec3 r = rollerPosition();
    if (!c.placed) {
        EXPECT_EQ(camera().position(), scenePlace);
        engine->seconds(2);
        EXPECT_EQ(camera().position(), scenePlace);
        return;
    }
    EXPECT_EQ(camera().position(), targetOf(c, r));

    // Each step closes a fifth of the way (10 per second over a 0.02 s step).
    camera().setPosition(camera().position() + dr::Vec3{0, 50, 0});
    const dr::Vec3 from = camera().position();
    const dr::Vec3 roller = rollerPosition();
    steps(1);
    const dr::Vec3 want = glm::mix(from, targetOf(c, roller), 0.2f);
    EXPECT_NEAR(glm::length(camera().position() - want), 0, 1e-3);
    if (c.facing != dr::Vec3{0}) {
        const dr::Vec3 point{roller.x + c.facing.x, roller.y + c.facing.y, c.facing.z};
        EXPECT_GT(glm::dot(camera().forward(), glm::normalize(point - camera().position())), 0.9999f);
    } else {
        const dr::Vec3 e = camera().eulerAngles();
        EXPECT_NEAR(e.x, 3, 1e-3);
        EXPECT_NEAR(e.y, 90, 1e-3);
    }

    // After a lane change only the drum-top view moves across.
    engine->frames(10);
    engine->input.setKey(dr::Key::A, true);
    engine->frame(1.0 / 60);
    engine->input.setKey(dr::Key::A, false);
    engine->seconds(2);
    ASSERT_EQ(rollerPosition().z, 4.5f);
    if (c.centreLine)
        EXPECT_NEAR(camera().position().z, c.offset.z, 1e-4);
    else
        EXPECT_NEAR(camera().position().z, 4.5f, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraPlacement,
                         testing::Values(Placement{0, true, {-15, 6, 0}, true, {1, 2, 0}},
                                         Placement{1, true, {-9, 2, -12}, true, {7, 0, 0}},
                                         Placement{2, true, {1.3f, 3.2f, 0}, false, {0, 0, 0}},
                                         Placement{3, false, {}, false, {}}, Placement{7, false, {}, false, {}}),
                         [](const testing::TestParamInfo<Placement>& i) { return "Id" + std::to_string(i.param.id); });

TEST(CameraFollowPause, StandsStillWithoutPhysicsSteps) {
    // No physics steps at time scale 0: the camera does not move even if the drum is moved.
    dr::Engine e;
    dr::GameObject& drum = e.spawn("MainRoller", {}, dr::Vec3{0, 2, 0});
    dr::GameObject& cam = e.spawn("MainCamera", [&](dr::GameObject& o) { o.addComponent<CameraFollow>().mainRoller = &drum; });
    e.frame(0);
    ASSERT_EQ(cam.transform.position(), (dr::Vec3{-15, 8, 0}));
    e.time.setTimeScale(0);
    drum.transform.setPosition({50, 2, 0});
    e.frames(30);
    EXPECT_EQ(cam.transform.position(), (dr::Vec3{-15, 8, 0}));
    e.time.setTimeScale(0.5f);
    e.frames(30);
    EXPECT_GT(cam.transform.position().x, 0);
}

// The camera is drawn between its last two steps while it follows; a placement (the
// settings' camera choice, the run's start) is a cut, drawn where it puts the camera.
TEST(CameraFollowDrawing, APlacementIsDrawnWhereItIsNotBlendedFromTheFollow) {
    dr::Engine e;
    e.interpolation().setTracking(true);
    dr::GameObject& drum = e.spawn("MainRoller", {}, dr::Vec3{0, 2, 0});
    CameraFollow* follow = nullptr;
    dr::GameObject& cam = e.spawn("MainCamera", [&](dr::GameObject& o) {
        follow = &o.addComponent<CameraFollow>();
        follow->mainRoller = &drum;
    });
    auto drawn = [&] { return e.interpolation().drawnPosition(cam.transform, e.physicsAlpha()); };
    e.frame(0);
    EXPECT_EQ(drawn(), cam.transform.position()) << "the start-up's placement";
    drum.transform.setPosition({40, 2, 0});
    e.frame(0.03);  // one step closes in, half a step waits in the accumulator
    ASSERT_GT(glm::length(drawn() - cam.transform.position()), 0.5f) << "the follow is blended";
    follow->CameraLocationID = 1;
    follow->CameraLocation();
    EXPECT_EQ(drawn(), cam.transform.position());
}

}  // namespace
