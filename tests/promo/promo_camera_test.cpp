// The promotional camera rigs: shot keys, the capped speed ramp, moving and aiming, and the
// "Promo" scene they film in.
#include "menus/scene_fixture.hpp"
#include "platform/engine.hpp"
#include "promo/images_capture_camera.hpp"
#include "promo/promo_camera.hpp"
#include "promo/promo_camera1.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>

namespace {

// Drives three camera rigs on a bare engine in steps of a tenth of a second, then loads the scene
// itself to see which rig films there. RigTest sets out the objects and gives the rig its offsets;
// a test then sets the shot, speed or pose, or presses a key, runs frames and reads the rig back.
// The speed ramp adds 8 a second, so one step of 0.1 adds 0.8, the amount that recurs in the
// expected speeds.
constexpr double kFrame = 0.1;

// The roller, four overlays, the zombie group and one rig of type Rig, on a bare engine.
template <class Rig>
class RigTest : public testing::Test {
public:
    void SetUp() override {
        e.log.setEcho([](const dr::LogEntry&) {});
        roller = &e.spawn("MainRoller", nullptr, {100, 2, 4.5f});
        enemies = &e.spawn("enemies", nullptr, {160, 1, -4.5f});
        // Loops over the addresses of the members because it fills them in. The overlays start
        // hidden, so one that shows later was switched on by the rig.
        for (auto* o : {&canvas, &canvas1, &canvas2, &canvas3}) {
            *o = &e.spawn("overlay", nullptr);
            (*o)->setActive(false);
        }
        rig = e.spawn("rig", [&](dr::GameObject& o) {
                     auto& r = o.addComponent<Rig>();
                     r.mainRoller = roller;
                     r.desiredOffestX = -10;
                     r.desiredOffestY = 4;
                     r.desiredOffestZ = 6;
                     // Compiled only for a Rig that declares canvas, so one fixture can serve rigs
                     // with and without overlays. A rig that has canvas must have the other three
                     // as well. The enemies line below works the same way.
                     if constexpr (requires { r.canvas; }) {
                         r.canvas = canvas;
                         r.canvas1 = canvas1;
                         r.canvas2 = canvas2;
                         r.canvas3 = canvas3;
                     }
                     if constexpr (requires { r.enemies; }) r.enemies = enemies;
                 })
                   .template getComponent<Rig>();
    }
    // Holds the keys down for one frame of kFrame seconds.
    void pressKeys(std::initializer_list<dr::Key> keys) {
        // All the keys go down before the frame runs, so the rig meets them together and has to
        // choose.
        for (dr::Key k : keys) e.input.setKey(k, true);
        e.frame(kFrame);
        for (dr::Key k : keys) e.input.setKey(k, false);
    }
    int overlaysShown() const {
        int n = 0;
        for (auto* o : {canvas, canvas1, canvas2, canvas3}) n += o->activeSelf();
        return n;
    }
    dr::Vec3 position() const { return rig->transform().position(); }
    dr::Vec3 forward() const { return rig->transform().forward(); }
    // Unit direction between two points, which must differ: a zero length cannot be normalised. A
    // dot product of 1 between two such directions means they point the same way.
    static dr::Vec3 towards(dr::Vec3 from, dr::Vec3 to) { return glm::normalize(to - from); }

    // Holds the objects that the pointers below refer to, so those are good only as long as this
    // engine lives.
    dr::Engine e;
    dr::GameObject *roller = nullptr, *enemies = nullptr;
    dr::GameObject *canvas = nullptr, *canvas1 = nullptr, *canvas2 = nullptr, *canvas3 = nullptr;
    Rig* rig = nullptr;
};

using PromoCameraTest = RigTest<PromoCamera>;
using PromoCamera1Test = RigTest<PromoCamera1>;
using ImagesCaptureCameraTest = RigTest<ImagesCaptureCamera>;

struct KeyCase {
    dr::Key key;
    int shot;
    float speed;       // set by the key, before this frame's ramp
    bool ramps;        // the shot has a cap (all caps are above the speeds keys set)
    int overlay;       // 0..3 for canvas..canvas3, -1 for none
};

// Presses each key for one frame and checks the shot, speed and overlay it leaves. For G the key
// sets 15 and the same frame's ramp makes it 15.8; an F shot has no ramp, so its speed stays
// exact.
template <class Rig>
void checkKeys(RigTest<Rig>& t, std::initializer_list<KeyCase> cases) {
    for (const KeyCase& c : cases) {
        SCOPED_TRACE("shot " + std::to_string(c.shot));
        // Cleared for each case, or the overlay of the case before would be counted too.
        for (auto* o : {t.canvas, t.canvas1, t.canvas2, t.canvas3}) o->setActive(false);
        // A known starting speed, which shows whether a key sets its own: PromoCamera's F turns 10
        // into 12, while PromoCamera1's F leaves 10.
        t.rig->smoothSpeed = 10;
        t.pressKeys({c.key});
        EXPECT_EQ(t.rig->CameraLocationID, c.shot);
        EXPECT_FLOAT_EQ(t.rig->smoothSpeed, c.speed + (c.ramps ? 8 * float(kFrame) : 0));
        dr::GameObject* overlays[] = {t.canvas, t.canvas1, t.canvas2, t.canvas3};
        EXPECT_EQ(t.overlaysShown(), c.overlay < 0 ? 0 : 1);
        if (c.overlay >= 0) {
            EXPECT_TRUE(overlays[c.overlay]->activeSelf());
        }
    }
}

TEST_F(PromoCameraTest, EachKeyPicksItsShotSpeedAndOverlay) {
    using dr::Key;
    checkKeys(*this, {{Key::F, 1, 12, false, 3},
                      {Key::G, 2, 15, true, -1},
                      {Key::H, 3, 25, true, 0},
                      {Key::J, 4, 25, true, -1},
                      {Key::K, 5, 25, true, 1},
                      {Key::L, 6, 15, true, 2}});
}

// Differs from PromoCamera's table in two places: F picks shot 7, and the first overlay comes with
// G instead of H.
TEST_F(PromoCamera1Test, EachKeyPicksItsShotSpeedAndOverlay) {
    using dr::Key;
    checkKeys(*this, {{Key::F, 7, 10, false, 3},  // the speed stays as it was
                      {Key::G, 2, 15, true, 0},
                      {Key::H, 3, 25, true, -1},
                      {Key::J, 4, 25, true, -1},
                      {Key::K, 5, 25, true, 1},
                      {Key::L, 6, 15, true, 2}});
}

TEST_F(PromoCameraTest, TwoKeysInOneFrameTakeTheFirstInOrderOnly) {
    // H is listed first here, yet G wins: the rig's own order of checking decides, not the order
    // in which the keys went down.
    pressKeys({dr::Key::H, dr::Key::G});
    EXPECT_EQ(rig->CameraLocationID, 2);
    EXPECT_FLOAT_EQ(rig->smoothSpeed, 15 + 0.8f);
    EXPECT_EQ(overlaysShown(), 0);  // H's overlay was not shown
    e.frame(kFrame);  // a held key is no new press
    EXPECT_EQ(rig->CameraLocationID, 2);
}

TEST_F(PromoCameraTest, TheSpeedRampPassesTheCapByOneStepThenStops) {
    rig->CameraLocationID = 2;
    // The cap is tested before the step is added. 29.9 is still below it and becomes 30.7; the
    // next frame finds the speed above the cap and adds nothing.
    rig->smoothSpeed = 29.9f;
    e.frame(kFrame);
    EXPECT_NEAR(rig->smoothSpeed, 30.7f, 1e-5);
    e.frame(kFrame);
    EXPECT_NEAR(rig->smoothSpeed, 30.7f, 1e-5);
    rig->CameraLocationID = 1;  // no cap: the speed stands
    rig->smoothSpeed = 10;
    e.frame(kFrame);
    EXPECT_EQ(rig->smoothSpeed, 10);
}

TEST_F(PromoCameraTest, TheCameraMovesStraightAtItsCappedSpeedAndAims) {
    rig->transform().setPosition({0, 0, 0});
    rig->CameraLocationID = 4;  // target (130, 6, -22)
    rig->smoothSpeed = 20;
    e.frame(kFrame);
    const dr::Vec3 target{130, 6, -22};
    // The ramp comes before the move, so the first step already uses 20.8 and covers 2.08 units.
    // The target is about 132 units away, so the step is not cut short.
    const float step = (20 + 0.8f) * float(kFrame);
    EXPECT_NEAR(glm::length(position()), step, 1e-4);
    EXPECT_NEAR(glm::dot(towards({0, 0, 0}, position()), towards({0, 0, 0}, target)), 1, 1e-5);
    // The aim is measured from the place reached after the move, towards a point 1 beyond the
    // roller in x.
    EXPECT_NEAR(glm::dot(forward(), towards(position(), {101, 2, 0})), 1, 1e-4);
}

TEST_F(PromoCameraTest, ACameraAtItsTargetStaysAndKeepsAiming) {
    const dr::Vec3 target{96, 4, -20};  // shot 3 with the roller at (100, 2, 4.5)
    rig->CameraLocationID = 3;
    rig->transform().setPosition(target);
    // Starts with no turn, so the aim checked below must come from the rig even though it has no
    // distance to cover.
    rig->transform().setEulerAngles({0, 0, 0});
    e.frames(3, kFrame);
    EXPECT_EQ(position(), target);
    EXPECT_NEAR(glm::dot(forward(), towards(target, {101, 2, 0})), 1, 1e-4);
}

TEST_F(PromoCameraTest, AnUnknownShotLeavesTheCameraWhereItIs) {
    // None of the shots the keys pick has this number. The position must come back exactly, with
    // no drift over the frames.
    rig->CameraLocationID = 9;
    rig->transform().setPosition({1, 2, 3});
    e.frames(3, kFrame);
    EXPECT_EQ(position(), dr::Vec3(1, 2, 3));
}

TEST_F(PromoCamera1Test, ShotOneFollowsTheZombieGroupWithoutTurning) {
    // The group at (160, 1, -4.5) plus the offsets (-10, 4, 6). No key is pressed, so this is the
    // shot the rig starts in, and five seconds of frames must not move it away.
    rig->transform().setPosition({150, 5, 1.5f});
    const dr::Quat before = rig->transform().rotation();
    e.frames(50, kFrame);
    EXPECT_NEAR(glm::length(position() - dr::Vec3{150, 5, 1.5f}), 0, 1e-4);  // E + offsets
    EXPECT_EQ(rig->transform().rotation(), before);
}

TEST_F(PromoCamera1Test, ShotTwoAimsAtTheZombieGroup) {
    pressKeys({dr::Key::G});
    // The aim point lies 1 beyond the group's x of 160, where PromoCamera's aim follows the
    // roller.
    EXPECT_NEAR(glm::dot(forward(), towards(position(), {161, 1, 0})), 1, 1e-4);
}

TEST_F(ImagesCaptureCameraTest, FollowsTheRollerAtItsOffsetAndLooksBehindIt) {
    // The roller at (100, 2, 4.5) plus the offsets (-10, 4, 6). The aim point checked at the end,
    // (99, 1, 0), is 1 less than the roller in both x and y.
    rig->transform().setPosition({90, 6, 10.5f});
    rig->smoothSpeed = 24.9f;
    e.frame(kFrame);
    EXPECT_NEAR(rig->smoothSpeed, 25.7f, 1e-5);
    e.frame(kFrame);
    EXPECT_NEAR(rig->smoothSpeed, 25.7f, 1e-5);
    EXPECT_EQ(position(), dr::Vec3(90, 6, 10.5f));  // R + offsets: already there
    EXPECT_NEAR(glm::dot(forward(), towards(position(), {99, 1, 0})), 1, 1e-4);
}

class PromoSceneTest : public scenetest::SceneTest {};

TEST_F(PromoSceneTest, TheSceneFilmsTheRollerOnItsOwnGroundWithTheChosenRig) {
    load("Promo");
    engine->frames(30);
    EXPECT_EQ(engine->activeSceneName(), "Promo");
    EXPECT_FALSE(engine->findAllWithTag("Ground").empty());
    dr::GameObject* camera = engine->findWithTag("MainCamera");
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->name, "PromoCamera");
    EXPECT_EQ(engine->find("PromoCamera1"), nullptr);
    EXPECT_EQ(engine->time.timeScale(), 1);  // no start freeze here
    // A hidden overlay is not found by name, so this turns non-null only once H, the key for shot
    // 3, has switched it on.
    EXPECT_EQ(engine->find("canvas"), nullptr);

    engine->input.setKey(dr::Key::H, true);
    engine->frames(1);
    engine->input.setKey(dr::Key::H, false);
    EXPECT_NE(engine->find("canvas"), nullptr);
    EXPECT_EQ(camera->getComponent<PromoCamera>()->CameraLocationID, 3);
}

TEST_F(PromoSceneTest, ASettingPicksTheRigThatFilms) {
    // Set before the scene is loaded, because the load is what puts the chosen rig in place.
    engine->setSetting("promoCamera", "PromoCamera1");
    load("Promo");
    dr::GameObject* camera = engine->findWithTag("MainCamera");
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->name, "PromoCamera1");
    EXPECT_EQ(engine->find("PromoCamera"), nullptr);
}

}  // namespace
