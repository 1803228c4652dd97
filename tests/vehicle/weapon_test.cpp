// The gun: targets from its detection volume, aim, auto and manual fire, the empty-ammo
// dialog, and bullets that chase their target and go when it goes.
#include "vehicle/run_fixture.hpp"

#include "vehicle/bullet.hpp"

#include <glm/geometric.hpp>

#include <vector>

using namespace runtest;

namespace {

class WeaponTest : public RunFixture {
protected:
    // The drum stands still so a target stays in the volume.
    void startStill() {
        start();
        // start() has run no physics step yet, so with the force at zero from here on the drum
        // never picks up speed.
        roller().forwardForce = 0;
        steps(5);
    }
    // A zombie stand-in as the zombie templates make them: tagged "Enemy", a dynamic body
    // held up without gravity, a box collider whose centre is 1 above its feet.
    dr::GameObject& zombie(float ahead, float z = 0) {
        const dr::Vec3 r = rollerPosition();
        return engine->spawn(
            "Zombie",
            [](dr::GameObject& o) {
                o.tag = "Enemy";
                auto& rb = o.addComponent<dr::Rigidbody>();
                rb.useGravity = false;
                rb.constraints.freezeRotationX = rb.constraints.freezeRotationY = rb.constraints.freezeRotationZ = true;
                auto& box = o.addComponent<dr::BoxCollider>();
                box.size = {1, 2, 1};
                box.center = {0, 1, 0};
            },
            dr::Vec3{r.x + ahead, 0, z});
    }
    std::vector<dr::GameObject*> bullets() const { return engine->findAllWithTag("Bullet"); }
    void pressFire() {
        engine->input.setButton("ManualFiring", true);
        engine->frame(1.0 / 60);
        engine->input.setButton("ManualFiring", false);
        engine->frame(1.0 / 60);
    }
    // Game times at which shots left during `seconds` of 60 fps frames.
    std::vector<float> shotTimes(double seconds, bool pressEveryOtherFrame) {
        std::vector<float> times;
        int ammo = weapon().ammo;
        for (int f = 0; f < int(seconds * 60); ++f) {
            if (pressEveryOtherFrame) engine->input.setButton("ManualFiring", f % 2 == 0);
            engine->frame(1.0 / 60);
            // A shot is recognised by the ammo count falling across one frame, so the recorded
            // time is that of the frame, and a refill during the loop would hide a shot.
            if (weapon().ammo < ammo) times.push_back(engine->time.time());
            ammo = weapon().ammo;
        }
        engine->input.setButton("ManualFiring", false);
        return times;
    }
};

TEST_F(WeaponTest, WithNoZombieInsideNothingIsFiredAndTheGunPointsAlongTheRoad) {
    startStill();
    weapon().AutoFiring();
    zombie(80);  // beyond the volume
    engine->seconds(2);
    pressFire();
    // A full count shows that neither the two seconds in auto mode nor the press let a shot go.
    EXPECT_EQ(weapon().ammo, 10);
    EXPECT_FALSE(weapon().weaponTarget);
    const dr::Vec3 forward = engine->find("MainWeapon01")->transform.forward();
    EXPECT_NEAR(forward.x, 1, 1e-4);
}

TEST_F(WeaponTest, TheGunRidesOnTheDrumsRightAndAimsAtItsTargetsCentre) {
    startStill();
    dr::GameObject& z = zombie(25, 4.5f);
    steps(2);
    ASSERT_EQ(weapon().weaponTarget.get(), &z);
    const dr::Transform& gun = engine->find("MainWeapon01")->transform;
    const dr::Vec3 r = rollerPosition();
    EXPECT_FLOAT_EQ(gun.position().z, r.z - 2.33f);
    const dr::Vec3 want = glm::normalize(z.transform.position() + dr::Vec3{0, 1, 0} - gun.position());
    // A dot product of 0.9999 allows the aim to be off by about 0.8 degrees.
    EXPECT_GT(glm::dot(gun.forward(), want), 0.9999f);
}

TEST_F(WeaponTest, AutoModeFiresOncePerSecondOfGameTime) {
    startStill();
    zombie(25);
    steps(2);
    weapon().AutoFiring();
    EXPECT_EQ(weapon().fireRate, 1);
    const auto times = shotTimes(3.5, false);
    ASSERT_GE(times.size(), 3u);
    // Shots can leave only on a frame, so a gap may miss the full second by up to one frame.
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0f, 1.0f / 60 + 1e-4);
    EXPECT_TRUE(weapon().autoFiringAnimation->getBool("AutoFiring"));
}

TEST_F(WeaponTest, ManualModeFiresOnPressesAtMostTenASecond) {
    startStill();
    zombie(25);
    steps(2);
    const auto times = shotTimes(1.0, true);  // 30 presses
    // Presses come every second frame. If a gap of six frames (0.1 s) is enough, ten shots fit
    // into the second; if rounding makes the gun wait for the next press, after eight frames, only
    // eight do.
    EXPECT_GE(times.size(), 8u);
    EXPECT_LE(times.size(), 10u);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.1f - 1e-4);
}

TEST_F(WeaponTest, SwitchingToManualKeepsTheReadyTimeOfTheLastAutoShot) {
    startStill();
    zombie(25);
    steps(2);
    weapon().AutoFiring();
    engine->frame(1.0 / 60);
    ASSERT_EQ(weapon().ammo, 9);
    // The auto shot has set this about one second ahead. The press below is refused because the
    // change of mode leaves it alone, although manual fire by itself needs only 0.1 s.
    const float ready = weapon().canFire;
    weapon().ManualFiring();
    EXPECT_FALSE(weapon().autoFire);
    EXPECT_TRUE(weapon().autoFiringAnimation->getBool("ManualFiring"));
    pressFire();  // lost: not ready yet
    EXPECT_EQ(weapon().ammo, 9);
    while (engine->time.time() <= ready) engine->frame(1.0 / 60);
    pressFire();
    EXPECT_EQ(weapon().ammo, 8);
}

TEST_F(WeaponTest, TheLastShotShowsNoAmmoInTheNextFrameOnce) {
    startStill();
    zombie(25);
    steps(2);
    weapon().ammo = 1;
    engine->input.setKey(dr::Key::Space, true);
    engine->frame(1.0 / 60);
    engine->input.setKey(dr::Key::Space, false);
    ASSERT_EQ(weapon().ammo, 0);
    EXPECT_FALSE(weapon().EmptyPanel->activeSelf());
    engine->frame(1.0 / 60);
    EXPECT_TRUE(weapon().EmptyPanel->activeSelf());
    EXPECT_EQ(weapon().emptyDialogText->text, "No Ammo");
    engine->frames(30);
    EXPECT_EQ(weapon().EmptyPanelAnm->triggerCount("Trigger"), 1);
    // An ammo power-up re-arms it for the next emptying.
    weapon().ammo += 10;
    // No frame runs between the refill and the return to 0, so the weapon never sees the ten
    // rounds. It is this flag that brings the second trigger.
    weapon().showEmptyAmmoDailog = true;
    weapon().ammo = 0;
    engine->frame(1.0 / 60);
    EXPECT_EQ(weapon().EmptyPanelAnm->triggerCount("Trigger"), 2);
}

TEST_F(WeaponTest, BulletsChaseTheirTargetAndGoWhenItGoes) {
    startStill();
    dr::GameObject& z = zombie(40);
    steps(2);
    pressFire();
    ASSERT_EQ(bullets().size(), 1u);
    dr::GameObject& b = *bullets()[0];
    const float before = glm::length(b.transform.position() - (z.transform.position() + dr::Vec3{0, 1, 0}));
    engine->frame(1.0 / 60);
    const float after = glm::length(b.transform.position() - (z.transform.position() + dr::Vec3{0, 1, 0}));
    // At 320 units a second a bullet covers 5.33 units in one frame, all of it straight towards
    // the centre of the standing zombie.
    EXPECT_NEAR(before - after, 320.0f / 60, 1e-2);

    engine->destroy(z);  // the drum got it first
    engine->frame(1.0 / 60);
    engine->frame(1.0 / 60);
    // The bullet outlives its target for a while, stopped, without a collider and far below the
    // road. It has to be read before the wait below, which ends with its removal.
    const Bullet& bullet = *b.getComponent<Bullet>();
    EXPECT_EQ(bullet.bulletSpeed, 0);
    EXPECT_FALSE(b.getComponent<dr::CapsuleCollider>()->enabled);
    EXPECT_LT(b.transform.position().y, -90);
    engine->seconds(1.6);  // the first scheduled removal, 1.5 s of game time after the first call
    EXPECT_TRUE(bullets().empty());
}

TEST_F(WeaponTest, PauseStopsBulletsInMidAirAndTheAutoFire) {
    startStill();
    zombie(50);
    steps(2);
    weapon().AutoFiring();
    engine->frame(1.0 / 60);
    ASSERT_EQ(bullets().size(), 1u);
    engine->time.setTimeScale(0);
    const dr::Vec3 p = bullets()[0]->transform.position();
    // These are real seconds: unpaused, they would carry the bullet 640 units and let the auto
    // fire shoot again.
    engine->seconds(2);
    EXPECT_EQ(bullets()[0]->transform.position(), p);
    EXPECT_EQ(weapon().ammo, 9);
}

}  // namespace
