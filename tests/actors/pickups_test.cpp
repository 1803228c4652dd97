// Blood coins, crates, power-ups, obstacles and rolling bombs.
#include "actors/actors_fixture.hpp"
#include "actors/coin.hpp"
#include "actors/crates.hpp"
#include "actors/obsticals.hpp"
#include "actors/power_up.hpp"
#include "actors/rolling_bomb.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

using namespace actortest;

namespace {

// Puts single pickups and hazards into the run scene and checks what they do to the roller, the
// weapon, the HUD, the balance and the sounds. thing() spawns an object with its settings; the
// test then calls its contact handler by hand or runs frames to see it move, expire or fall
// behind. Effects are read after a frame where removal matters, since a destroyed object is
// expected to be gone by then. Limits are tested in pairs, one object exactly on the limit and one
// just inside it.
class Pickups : public ActorTest {
protected:
    // The component is added before setUp runs, so setUp can fill its fields and add further
    // components such as colliders. Unlike zombie(), this runs no frame, so a handler called right
    // afterwards works with what the object got when it was spawned.
    template <class T>
    T& thing(const std::string& name, dr::Vec3 p, const std::function<void(dr::GameObject&, T&)>& setUp = {}) {
        dr::GameObject& o = engine->spawn(name, [&](dr::GameObject& g) {
            T& c = g.addComponent<T>();
            if (setUp) setUp(g, c);
        }, p);
        return *o.getComponent<T>();
    }
    dr::Collider& rollerCollider() {
        // Added on first use and then kept, so repeated calls do not pile up colliders on the
        // roller. The pointer belongs to the current scene and must not be used after another
        // makeScene().
        if (!rollerCollider_) rollerCollider_ = &rollerObject->addComponent<dr::SphereCollider>();
        return *rollerCollider_;
    }
    // The gain flashes of the HUD, so tests can see which one fired.
    dr::Animator& gainAnimators() {
        dr::GameObject& o = engine->spawn("Gains", [](dr::GameObject& g) {
            g.addComponent<dr::Animator>();
            g.addComponent<dr::Animator>();
            g.addComponent<dr::Animator>();
        });
        // The three animators sit on one object and are told apart by the order they were added
        // in. The health one is returned because the obstacle test watches it for damage too; the
        // others are reached through ui.
        auto all = o.getComponents<dr::Animator>();
        ui->healthGainAnimator = all[0];
        ui->boosterGainAnimator = all[1];
        ui->ammoGainAnimator = all[2];
        return *all[0];
    }
    dr::Collider* rollerCollider_ = nullptr;
};

// ---- coins ----

TEST_F(Pickups, CoinsAreDrawnInBelow4Point5UnitsOnly) {
    // The pull is 0.6 units a frame: 4.4 becomes 3.8, then 3.2. The other coin is exactly at the
    // limit and stays, and it lies along z to show that the distance is not taken from x alone.
    Coin& nearCoin = thing<Coin>("Coin", dr::Vec3{4.4f, 0, 0});
    Coin& farCoin = thing<Coin>("Coin", dr::Vec3{0, 0, 4.5f});
    engine->frame(1.0 / 60);
    EXPECT_NEAR(nearCoin.transform().position().x, 3.8f, 1e-5f);
    EXPECT_EQ(farCoin.transform().position(), (dr::Vec3{0, 0, 4.5f}));
    engine->frame(1.0 / 30);  // the pull is per frame, whatever its length
    EXPECT_NEAR(nearCoin.transform().position().x, 3.2f, 1e-5f);
}

TEST_F(Pickups, CoinsSpinAboutTheirOwnZ) {
    Coin& c = thing<Coin>("Coin", dr::Vec3{50, 0, 0});
    engine->frames(6, 0.1);  // 0.6 s: 90 degrees
    // A quarter turn about z carries the coin's right side from x to y, so its y part goes from 0
    // to 1. At 50 units the roller's pull does not disturb the coin.
    const dr::Vec3 right = c.transform().right();
    EXPECT_NEAR(right.y, 1.0f, 1e-4f);
}

TEST_F(Pickups, ATouchedCoinFliesToTheIconAndIsCreditedExactlyOnce) {
    // The fixture has neither a camera nor the blood drop icon. Both must exist before the coin is
    // spawned, because a coin looks for its icon on creation.
    dr::GameObject& cam = engine->spawn("RunCamera", [](dr::GameObject& g) {
        g.tag = "MainCamera";
        g.addComponent<dr::Camera>();
    }, dr::Vec3{-12, 6, 0}, dr::lookRotation(dr::Vec3{1, -0.3f, 0}));
    (void)cam;
    dr::Animator* icon = engine->spawn("BloodDropImage", [](dr::GameObject& g) {
        g.addComponent<dr::Canvas>();
        auto& r = g.addComponent<dr::RectTransform>();
        r.anchor = dr::Vec2{0, 1};
        r.position = dr::Vec2{120, -80};
        g.addComponent<dr::Animator>();
    }).getComponent<dr::Animator>();
    Coin& c = thing<Coin>("Coin", dr::Vec3{20, 2, 1}, [](dr::GameObject& g, Coin&) {
        g.addComponent<dr::SphereCollider>().isTrigger = true;
    });
    dr::Ref<dr::GameObject> coinRef = &c.gameObject();
    const int balance = playerData->totalCoinsValue;
    c.onTriggerEnter(rollerCollider());
    EXPECT_TRUE(c.movesToBloodDropImage);
    // With its collider off, the flying coin cannot be touched a second time.
    EXPECT_FALSE(c.gameObject().getComponent<dr::Collider>()->enabled);
    EXPECT_EQ(sounds[1]->playCount(), 1);

    int frames = 0;
    // The balance is checked before each frame while the coin still exists, so the credit may come
    // only in the frame that removes it. The cap of 200 frames makes a coin that never arrives
    // fail the test instead of hanging it.
    while (coinRef && frames < 200) {
        EXPECT_EQ(playerData->totalCoinsValue, balance) << "credited before arriving";
        engine->frame(1.0 / 60);
        ++frames;
    }
    EXPECT_FALSE(coinRef);
    // More than two frames shows that the coin really travels and does not jump to the icon.
    EXPECT_GT(frames, 2);
    EXPECT_EQ(playerData->totalCoinsValue, balance + 1);
    EXPECT_EQ(ui->currentGameCoinsValue, 1.0f);
    EXPECT_GE(icon->triggerCount("Trigger"), 1);
    // Ten more frames give a repeated credit the chance to show.
    engine->frames(10);
    EXPECT_EQ(playerData->totalCoinsValue, balance + 1);
}

TEST_F(Pickups, CoinsLeftBehindGoUncredited) {
    dr::Ref<dr::GameObject> behind = &thing<Coin>("Coin", dr::Vec3{-100, 0, 0}).gameObject();
    dr::Ref<dr::GameObject> justIn = &thing<Coin>("Coin", dr::Vec3{-99.9f, 0, 0}).gameObject();
    // A coin exactly 100 units behind the roller is removed, one at 99.9 stays, and the removal
    // adds nothing to the run's coins.
    engine->frame(1.0 / 60);
    EXPECT_FALSE(behind);
    EXPECT_TRUE(justIn);
    EXPECT_EQ(ui->currentGameCoinsValue, 0.0f);
}

TEST_F(Pickups, ACoinNamesWhatItCannotFind) {
    // An engine with none of the scene's objects makes all four lookups fail. No frame is run, so
    // the messages have to come from the spawn itself, and the fixture's own log must stay free of
    // them.
    dr::Engine bare;
    bare.log.setCapture(true);
    bare.log.setEcho([](const dr::LogEntry&) {});
    bare.spawn("Coin", [](dr::GameObject& g) { g.addComponent<Coin>(); });
    for (const char* text : {"uiManagr is null", "mainRoller is null", "playerData is null", "bloodDropImage is null"})
        EXPECT_EQ(bare.log.count(text), 1) << text;
    EXPECT_FALSE(engine->log.contains("uiManagr is null"));
}

// ---- crates ----

TEST_F(Pickups, CratesBreakIntoCrackedRemainsAndMaybeACoin) {
    // The second pass leaves coinTemplate unset, which has to mean a crate without a coin and not
    // an error.
    for (bool withCoin : {true, false}) {
        SCOPED_TRACE(withCoin);
        Crates& crate = thing<Crates>("Crate", dr::Vec3{30, 1, 4.5f}, [&](dr::GameObject&, Crates& c) {
            c.crackedCrateTemplate = plainTemplate("Cracked");
            if (withCoin) c.coinTemplate = plainTemplate("Coin");
        });
        // The crate is turned so that the check for an unrotated cracked crate means something; an
        // unturned one would pass even if the rotation were passed on.
        crate.transform().setRotation(dr::eulerDegrees(0, 30, 0));
        dr::Ref<dr::GameObject> crateRef = &crate.gameObject();
        crate.onCollisionEnter(rollerContact());
        crate.onCollisionEnter(rollerContact());  // a second report in the same frame
        engine->frame(1.0 / 60);
        EXPECT_FALSE(crateRef);
        // Two contacts were reported, yet only one set of cracked pieces may appear.
        ASSERT_EQ(named("Cracked").size(), 1u);
        EXPECT_EQ(named("Cracked")[0]->transform.position(), (dr::Vec3{30, 1, 4.5f}));
        EXPECT_EQ(named("Cracked")[0]->transform.rotation(), dr::kIdentity);
        if (withCoin) {
            ASSERT_EQ(named("Coin").size(), 1u);
            // The coin appears 2 units further along x and 2 units up from the crate: 30 becomes
            // 32 and 1 becomes 3.
            EXPECT_EQ(named("Coin")[0]->transform.position(), (dr::Vec3{32, 3, 4.5f}));
        } else {
            EXPECT_TRUE(named("Coin").empty());
        }
        // Still there at 9.9 s and gone at 10.1 s, which brackets a life of 10 s.
        engine->seconds(9.9);
        EXPECT_EQ(named("Cracked").size(), 1u);
        engine->seconds(0.2);
        EXPECT_TRUE(named("Cracked").empty());
        // Coins do not expire with the cracked pieces, and one left over would fail the second
        // pass, which expects none.
        for (auto* o : named("Coin")) engine->destroy(*o);
        engine->frame(0);
    }
}

TEST_F(Pickups, CratesFallingOffTheWorldGo) {
    // Height -10 is already off the world, -9.9 is not. Neither crate has a body, so they do not
    // fall during the frame.
    dr::Ref<dr::GameObject> gone = &thing<Crates>("Crate", dr::Vec3{0, -10, 0}).gameObject();
    dr::Ref<dr::GameObject> kept = &thing<Crates>("Crate", dr::Vec3{0, -9.9f, 0}).gameObject();
    engine->frame(1.0 / 60);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(kept);
}

// ---- power-ups ----

TEST_F(Pickups, PowerUpsRefillByType) {
    // This has to come before the table below, which reads the animators from ui.
    dr::Animator& health = gainAnimators();
    struct Case {
        const char* type;
        std::size_t sound;
        dr::Animator* flash;
    };
    const Case cases[] = {{"Ammo", 2, ui->ammoGainAnimator.get()},
                          {"Health", 3, &health},
                          {"Boost", 4, ui->boosterGainAnimator.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Every value is reset for each type, so a change can only come from the power-up under
        // test: 10 rounds (3 to 13), 20 health (50 to 70) or 20 boost (5 to 25). Ammo and boost
        // also set the flag of their own empty dialog.
        weapon->ammo = 3;
        weapon->showEmptyAmmoDailog = false;
        roller->health = 50;
        roller->boostingStorage = 5;
        roller->showEmptyBoosterDialog = false;
        const std::string type = c.type;
        PowerUp& p = thing<PowerUp>("PowerUp", dr::Vec3{10, 0.6f, 0}, [&](dr::GameObject&, PowerUp& pu) { pu.powerUpType = type; });
        dr::Ref<dr::GameObject> ref = &p.gameObject();
        p.onTriggerEnter(rollerCollider());
        engine->frame(0);
        EXPECT_FALSE(ref);
        EXPECT_EQ(sounds[c.sound]->playCount(), 1);
        EXPECT_EQ(c.flash->triggerCount("Trigger"), 1);
        EXPECT_EQ(weapon->ammo, type == "Ammo" ? 13 : 3);
        EXPECT_EQ(weapon->showEmptyAmmoDailog, type == "Ammo");
        EXPECT_FLOAT_EQ(roller->health, type == "Health" ? 70.0f : 50.0f);
        EXPECT_FLOAT_EQ(roller->boostingStorage, type == "Boost" ? 25.0f : 5.0f);
        EXPECT_EQ(roller->showEmptyBoosterDialog, type == "Boost");
    }
}

TEST_F(Pickups, UnknownPowerUpsStayInert) {
    // The type is matched with its capital letter, so "health" is unknown. Such a power-up is not
    // used up, plays no sound and gives nothing.
    PowerUp& p = thing<PowerUp>("PowerUp", dr::Vec3{10, 0.6f, 0}, [](dr::GameObject&, PowerUp& pu) { pu.powerUpType = "health"; });
    dr::Ref<dr::GameObject> ref = &p.gameObject();
    p.onTriggerEnter(rollerCollider());
    engine->frame(0);
    EXPECT_TRUE(ref);
    EXPECT_FLOAT_EQ(roller->health, 50.0f);
    for (auto* s : sounds) EXPECT_EQ(s->playCount(), 0);
}

TEST_F(Pickups, TwoHealthPowerUpsAtFullHealthLeaveItFull) {
    roller->enabled = true;  // its physics step keeps health within the start value
    roller->health = 100;
    for (int i = 0; i < 2; ++i)
        thing<PowerUp>("PowerUp", dr::Vec3{10, 0.6f, 0}, [](dr::GameObject&, PowerUp& pu) { pu.powerUpType = "Health"; })
            .onTriggerEnter(rollerCollider());
    // The limit is applied in the roller's physics step, not necessarily at the pickup, so health
    // is compared only after one step has run.
    engine->frame(0.02);
    EXPECT_EQ(roller->health, 100.0f);
}

// ---- obstacles ----

TEST_F(Pickups, ObstaclesReactByKind) {
    dr::Animator& health = gainAnimators();
    struct Case {
        int id;
        bool explosion;
        float healthAfter;
        double removedAfter;  // 0 at once, -1 never
        bool explodes;
    };
    // Kinds 0, 1, 2 and 4 cost 50 health and go at once; of these, the ones with an explosion
    // template explode. Kind 3 without a template hurts and stays for 5 s, but with one it does no
    // harm and stays for good, as kinds 5 and 9 do. healthAfter is not used for the row that
    // lingers, where the second hit counts as well.
    const Case cases[] = {
        {0, true, 0, 0, true},     {1, false, 0, 0, false},  {2, true, 0, 0, true},   {4, true, 0, 0, true},
        {3, false, 0, 5, false},   {3, true, 50, -1, false}, {5, true, 50, -1, false}, {9, false, 50, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.explosion ? " with explosion" : ""));
        roller->health = 50;
        // The animator keeps counting across the cases, so each case compares with the count it
        // started from.
        const int flashes = health.triggerCount("DamageTrigger");
        Obsticals& o = thing<Obsticals>("Obstacle", dr::Vec3{60, 0.5f, -4.5f}, [&](dr::GameObject&, Obsticals& ob) {
            ob.obsticalID = c.id;
            if (c.explosion) ob.explostionTemplate = plainTemplate("Boom");
        });
        dr::Ref<dr::GameObject> ref = &o.gameObject();
        o.onCollisionEnter(rollerContact());
        o.onCollisionEnter(rollerContact());  // a second report in the same frame
        engine->frame(0);
        // An obstacle that goes at once ignores the second report and flashes once. One that stays
        // flashes for both, even if it does no damage.
        EXPECT_EQ(health.triggerCount("DamageTrigger"), flashes + (c.removedAfter == 0 ? 1 : 2));
        if (c.removedAfter == 5) {
            // 50 - 50 - 50 gives -50. The value can fall below zero because the roller is switched
            // off here and its own step does not limit it.
            EXPECT_FLOAT_EQ(roller->health, -50.0f);  // it hit twice while it lingered
        } else {
            EXPECT_FLOAT_EQ(roller->health, c.healthAfter);
        }
        if (c.removedAfter == 0) {
            EXPECT_FALSE(ref);
        } else if (c.removedAfter > 0) {
            engine->seconds(4.9);
            EXPECT_TRUE(ref);
            engine->seconds(0.2);
            EXPECT_FALSE(ref);
        } else {
            // Six seconds is longer than the 5 s life of the lingering kind, so an obstacle
            // removed on that timer would be noticed.
            engine->seconds(6);
            EXPECT_TRUE(ref);
            engine->destroy(*ref);
        }
        if (c.explodes) {
            ASSERT_EQ(named("Boom").size(), 1u);
            // The explosion is placed 2 units further along x, at 62 instead of 60, with height
            // and lane unchanged.
            EXPECT_EQ(named("Boom")[0]->transform.position(), (dr::Vec3{62, 0.5f, -4.5f}));
            // After 3.1 s the explosion has to be gone, which also leaves the scene clear for the
            // next case.
            engine->seconds(3.1);
        }
        EXPECT_TRUE(named("Boom").empty());
    }
}

TEST_F(Pickups, ObstaclesFarBehindGoWithoutEffect) {
    // Exactly 200 units behind is removed, 199.9 is kept, and neither changes the roller's health.
    dr::Ref<dr::GameObject> gone = &thing<Obsticals>("Obstacle", dr::Vec3{-200, 0, 0}).gameObject();
    dr::Ref<dr::GameObject> kept = &thing<Obsticals>("Obstacle", dr::Vec3{-199.9f, 0, 0}).gameObject();
    engine->frame(1.0 / 60);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(kept);
    EXPECT_FLOAT_EQ(roller->health, 50.0f);
}

TEST_F(Pickups, TwoObstacleHitsFromFullHealthEndTheRun) {
    roller->enabled = true;
    roller->health = 100;
    for (int i = 0; i < 2; ++i) {
        thing<Obsticals>("Obstacle", dr::Vec3{20, 0.5f, 0}, [](dr::GameObject&, Obsticals& o) { o.obsticalID = 1; })
            .onCollisionEnter(rollerContact());
        // Each hit uses a new obstacle, and the step after it lets the roller act on the loss: 100
        // to 50, then 50 to 0. The second step is the one that has to start the death and clear
        // callDeathOnlyOnce.
        engine->frame(0.02);
    }
    EXPECT_EQ(roller->health, 0.0f);
    EXPECT_FALSE(roller->callDeathOnlyOnce);
    EXPECT_EQ(engine->time.timeScale(), 0.5f);  // the death screen's slow motion
}

// ---- rolling bombs ----

TEST_F(Pickups, BombsRollOnceTheRollerIsWithin200) {
    auto bomb = [&](float x) -> RollingBomb& {
        // With gravity off, the spin read below comes from the bomb's own push. The height of 50
        // also shows that range is measured along x: the straight-line distance from x = 200 would
        // be about 206, yet that bomb has to roll.
        return thing<RollingBomb>("Bomb", dr::Vec3{x, 50, 0}, [](dr::GameObject& g, RollingBomb& b) {
            g.addComponent<dr::Rigidbody>().useGravity = false;
            g.addComponent<dr::SphereCollider>().radius = 1;
            b.forceAmount = 500;
        });
    };
    RollingBomb& atRange = bomb(200);
    RollingBomb& beyond = bomb(200.5f);
    RollingBomb& passed = bomb(-40);
    engine->frame(0.02);
    // A positive spin about z rolls a ball towards smaller x, so a bomb ahead comes at the roller.
    // One already passed, at -40, keeps rolling the same way.
    EXPECT_GT(atRange.rb->angularVelocity().z, 0.0f);
    EXPECT_EQ(atRange.rb->angularVelocity().x, 0.0f);
    EXPECT_EQ(beyond.rb->angularVelocity(), dr::Vec3{0});
    EXPECT_GT(passed.rb->angularVelocity().z, 0.0f);
}

}  // namespace
