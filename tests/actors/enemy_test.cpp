// Zombies: distance bands, lane clamp, hits and their cooldown, death and its rewards.
#include "actors/actors_fixture.hpp"
#include "actors/enemy.hpp"
#include "vehicle/bullet.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace actortest;

namespace {

// Checks zombies against a roller that stays at the origin unless a test moves it. zombie() spawns
// and starts one, the test then runs physics steps or calls a contact handler by hand, and the
// outcome is read from the zombie, the HUD, the score counter and the shared sounds. A zombie made
// with health 0 outlives its start-up and dies in the next physics step, which is how the death
// tests work. Tests of the promo scene call makeScene() first, because it replaces the engine and
// the objects that lived in it.
class Zombies : public ActorTest {
protected:
    Enemy& zombie(dr::Vec3 position, int id = 0, int health = 1, bool body = true) {
        dr::GameObject& o = engine->spawn("Zombie", [&](dr::GameObject& g) {
            g.tag = "Enemy";
            if (body) {
                auto& rb = g.addComponent<dr::Rigidbody>();
                rb.isKinematic = true;
                rb.useGravity = false;
                g.addComponent<dr::BoxCollider>().size = dr::Vec3{0.8f, 2, 0.8f};
            }
            g.addComponent<dr::GroundFitter>();
            g.addComponent<dr::Animator>();
            g.addComponent<dr::AudioSource>();
            Enemy& e = g.addComponent<Enemy3>();
            e.enemyID = id;
            e.health = health;
            e.coinTemplate = coin;
            e.brokenTemplate = remains;
        }, position);
        // A frame of zero length runs the start-ups without a physics step, so the caller gets a
        // zombie that is ready but has not yet walked or died. The returned reference is good only
        // until the zombie is destroyed; tests that expect its end hold a dr::Ref.
        engine->frame(0);
        return *o.getComponent<Enemy>();
    }
    void step() { engine->frame(0.02); }  // exactly one physics step

    // Adds up the true band parameters, so a result of 1 shows that the chosen band was set and
    // the other three were cleared.
    static int trueBands(const dr::Animator& a) {
        int n = 0;
        for (const char* p : {"noAnimation", "isIdle", "isWalking", "isAttacking"}) n += a.getBool(p);
        return n;
    }

    // Both templates build bare objects with nothing on them to move them, so a test can still
    // read the position they were dropped at.
    dr::TemplateRef coin = plainTemplate("Coin");
    dr::TemplateRef remains = plainTemplate("Remains");
};

TEST_F(Zombies, CreationTakesTheRecoveryAndTheSceneObjects) {
    Enemy& z = zombie(dr::Vec3{50, 0, 0});
    // makeScene() wrote kRecovery to the edges, and the zombie has to end up with the same value.
    EXPECT_EQ(z.mainRollerHealthRecovery, kRecovery);
    EXPECT_EQ(z.rotatingEdge.get(), edges);
    EXPECT_EQ(z.mainrollerScript.get(), roller);
    EXPECT_EQ(z.mainRoller.get(), rollerObject);
    EXPECT_TRUE(z.rb && z.fgroundFitter && z.enemyAnimator);
    EXPECT_EQ(z.soundsEffects.size(), 5u);
}

TEST_F(Zombies, DistanceBandsChooseMovementAndAnimation) {
    struct Case {
        float d;
        const char* band;
        bool walks;
    };
    // The values sit on the band limits: 8 still attacks and 8.01 walks, 99.99 walks and 100
    // idles, 249.9 idles and 250 has no animation. Each limit from 100 up therefore belongs to the
    // farther band, while 8 belongs to the nearer one.
    const Case cases[] = {
        {8, "isAttacking", false},      {8.01f, "isWalking", true},  {99.99f, "isWalking", true},
        {100, "isIdle", false},         {249.9f, "isIdle", false},  {250, "noAnimation", false},
        {400, "noAnimation", false},    {3, "isAttacking", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Enemy& z = zombie(dr::Vec3{c.d, 0, 0});
        z.speed = 2;
        step();
        // The distance is the one before the move. The zombie at 8.01 ends its step at 7.97,
        // inside attack range, yet must still report 8.01 and the walking band.
        EXPECT_EQ(z.distanceFromMainRoller, c.d);
        EXPECT_TRUE(z.enemyAnimator->getBool(c.band));
        EXPECT_EQ(trueBands(*z.enemyAnimator), 1);
        const float x = z.transform().position().x;
        if (c.walks) {
            EXPECT_FLOAT_EQ(x, c.d - 2 * 0.02f);
            EXPECT_TRUE(z.zombieGroun && z.zombieGroun->isPlaying());
        } else {
            EXPECT_EQ(x, c.d);
        }
        engine->destroy(z.gameObject());
    }
}

TEST_F(Zombies, WalkingNeverPassesTheRoller) {
    Enemy& z = zombie(dr::Vec3{8.5f, 0, 4.5f});
    z.speed = 1000;  // 20 units in one step
    step();
    // The step of 20 units is longer than the 8.5 left, so x has to stop at the roller's 0 instead
    // of going on to -11.5. z stays at 4.5 because walking in a run goes along x alone.
    EXPECT_EQ(z.transform().position(), (dr::Vec3{0, 0, 4.5f}));
}

TEST_F(Zombies, BandParametersChangeOnlyWhenTheBandChanges) {
    Enemy& z = zombie(dr::Vec3{150, 0, 0});
    step();
    // 150 lies well inside the idle band, so five more steps give no reason for a change and the
    // recorded time must stay that of the first step.
    const double first = z.enemyAnimator->lastChange("isIdle");
    engine->frames(5, 0.02);
    EXPECT_EQ(z.enemyAnimator->lastChange("isIdle"), first);
}

TEST_F(Zombies, LaneClampKeepsZombiesOnTheRoad) {
    struct Case {
        float z, expected;
    };
    for (const Case& c : {Case{5.2f, 4.5f}, Case{-5.2f, -4.5f}, Case{-4.5f, -4.5f}, Case{4.4f, 4.4f}}) {
        // At 300 units the zombie does not walk, which shows that the clamp to 4.5 either side
        // works on standing zombies too. Values already within the limits, such as 4.4, pass
        // unchanged.
        Enemy& z = zombie(dr::Vec3{300, 0, c.z});
        step();
        EXPECT_EQ(z.transform().position().z, c.expected) << c.z;
        engine->destroy(z.gameObject());
    }
}

TEST_F(Zombies, TwoDrumHitsWithinTheCooldownCountOnce) {
    Enemy& z = zombie(dr::Vec3{300, 0, 0}, 0, 2);
    z.onCollisionEnter(rollerContact());
    // The second hit comes 0.05 s after the first and must be ignored: no damage, no health for
    // the roller, no second sound. By 0.15 s the zombie can be hit again, so the cooldown ends
    // between those two times.
    engine->seconds(0.05);
    z.onCollisionEnter(rollerContact());
    EXPECT_EQ(z.health, 1);
    EXPECT_FLOAT_EQ(roller->health, 50 + kRecovery);
    EXPECT_EQ(sounds[0]->playCount(), 1);
    EXPECT_FALSE(z.canDamage);
    engine->seconds(0.1);
    EXPECT_TRUE(z.canDamage);
    z.onCollisionEnter(rollerContact());
    // Health is read straight after the handler, before a physics step can remove the zombie that
    // has just reached 0.
    EXPECT_EQ(z.health, 0);
    EXPECT_FLOAT_EQ(roller->health, 50 + 2 * kRecovery);
}

TEST_F(Zombies, OnlyTheRollerAndBulletsHit) {
    Enemy& z = zombie(dr::Vec3{300, 0, 0}, 0, 3);
    dr::GameObject& crate = engine->spawn("Crate", {});
    z.onCollisionEnter(dr::Collision{nullptr, &crate});
    EXPECT_EQ(z.health, 3);
    // A contact that does not count must not start the cooldown either, or touching a crate would
    // shield the zombie from the next real hit.
    EXPECT_TRUE(z.canDamage);
}

TEST_F(Zombies, BulletHitsDestroyTheBulletAndLateBulletsPassUntouched) {
    Enemy& z = zombie(dr::Vec3{300, 0, 0}, 0, 3);
    auto makeBullet = [&](dr::Vec3 p) -> dr::GameObject& {
        return engine->spawn("Bullet", [](dr::GameObject& g) {
            g.tag = "Bullet";
            g.addComponent<dr::CapsuleCollider>().isTrigger = true;
            g.addComponent<Bullet>();
        }, p);
    };
    dr::GameObject& first = makeBullet(dr::Vec3{300, 1, 0});
    dr::GameObject& second = makeBullet(dr::Vec3{300, 1, 0});
    // Both calls come with no time between them, so the first bullet counts and the second falls
    // into the cooldown. The spent bullet is stopped and its collider switched off, while the late
    // one keeps its collider and can still hit something else.
    z.onTriggerEnter(*first.getComponent<dr::CapsuleCollider>());
    z.onTriggerEnter(*second.getComponent<dr::CapsuleCollider>());
    EXPECT_EQ(z.health, 2);
    EXPECT_FLOAT_EQ(roller->health, 50 + kRecovery);
    EXPECT_EQ(first.getComponent<Bullet>()->bulletSpeed, 0.0f);
    EXPECT_FALSE(first.getComponent<dr::CapsuleCollider>()->enabled);
    EXPECT_EQ(second.transform.position(), (dr::Vec3{300, 1, 0}));
    EXPECT_TRUE(second.getComponent<dr::CapsuleCollider>()->enabled);
}

TEST_F(Zombies, DeathDropsCoinsLeavesRemainsCountsAKillAndScores) {
    Enemy& z = zombie(dr::Vec3{300, 0, 0}, 2, 0);
    // The Ref turns empty when the zombie is destroyed; z itself must not be used after the step.
    dr::Ref<dr::GameObject> self = &z.gameObject();
    step();
    EXPECT_FALSE(self);
    EXPECT_EQ(ui->currentGameKills, 1);
    EXPECT_EQ(score->scoreFromoOthers, 20.0f);
    ASSERT_EQ(named("Remains").size(), 1u);
    EXPECT_EQ(named("Remains")[0]->transform.position(), (dr::Vec3{300, 0, 0}));
    EXPECT_GE(named("Coin").size(), 1u);
    // Remains are still there after 2.9 s and gone after 3.1 s, which brackets a life of 3 s.
    engine->seconds(2.9);
    EXPECT_EQ(named("Remains").size(), 1u);
    engine->seconds(0.2);
    EXPECT_TRUE(named("Remains").empty());
}

// A frame long enough for two physics steps must not kill the same zombie twice.
TEST_F(Zombies, ADeadZombieDiesOnceEvenWithTwoStepsInItsLastFrame) {
    zombie(dr::Vec3{300, 0, 0}, 6, 0);
    // 0.045 s holds two steps of 0.02 s with 0.005 s left over. A second death would show as 2
    // kills, 40 points and two sets of remains.
    engine->frame(0.045);
    EXPECT_EQ(ui->currentGameKills, 1);
    EXPECT_EQ(score->scoreFromoOthers, 20.0f);
    EXPECT_LE(named("Coin").size(), 6u);
    EXPECT_EQ(named("Remains").size(), 1u);
}

// The coin count by kind, over many deaths: N is drawn afresh before each coin.
TEST_F(Zombies, CoinCountsFollowTheKindsTables) {
    struct Case {
        int id;
        float dxMax;
        std::map<int, double> share;  // count -> probability
    };
    // Kind 4 draws N from 2 to 4 before each coin and stops once the coins dropped reach N. Two
    // coins are certain; a third needs N of 3 or 4, chance 2/3, and a fourth needs N of 4, chance
    // 1/3. That gives 1/3 for two coins, 2/3 * 2/3 = 4/9 for three and 2/3 * 1/3 = 2/9 for four.
    // Kinds 0 and 3 work the same way with 1 to 2, kinds 6 and 7 with 3 to 6.
    const Case cases[] = {
        {0, 2, {{1, 0.5}, {2, 0.5}}},
        {3, 2, {{1, 0.5}, {2, 0.5}}},
        {4, 2, {{2, 1.0 / 3}, {3, 4.0 / 9}, {4, 2.0 / 9}}},
        {5, 2, {{2, 1.0 / 3}, {3, 4.0 / 9}, {4, 2.0 / 9}}},
        {6, 3, {{3, 0.25}, {4, 0.375}, {5, 9.0 / 32}, {6, 3.0 / 32}}},
        {7, 3, {{3, 0.25}, {4, 0.375}, {5, 9.0 / 32}, {6, 3.0 / 32}}},
    };
    constexpr int kDeaths = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::map<int, int> seen;
        float maxDx = 0;
        for (int i = 0; i < kDeaths; ++i) {
            // Height and lane are not zero, so the offsets below are proved to start from the
            // zombie and not from the origin.
            const dr::Vec3 at{300, 5, 1};
            zombie(at, c.id, 0);
            step();
            auto coins = named("Coin");
            ++seen[int(coins.size())];
            for (auto* coinObject : coins) {
                const dr::Vec3 d = coinObject->transform.position() - at;
                ASSERT_GE(d.x, 0.0f);
                ASSERT_LE(d.x, c.dxMax);
                ASSERT_GE(d.y, 2.0f);
                ASSERT_LE(d.y, 4.0f);
                ASSERT_EQ(d.z, 0.0f);
                maxDx = std::max(maxDx, d.x);
                // Coins left lying would be added to the next death's count.
                engine->destroy(*coinObject);
            }
            engine->frame(0);
        }
        for (auto& [count, n] : seen) {
            ASSERT_TRUE(c.share.count(count)) << "unexpected count " << count;
            // For a share of 0.5 over 500 deaths the standard deviation is about 0.022, so 0.07
            // allows roughly three of them.
            EXPECT_NEAR(double(n) / kDeaths, c.share.at(count), 0.07) << count;
        }
        // The limits above would also hold if every coin fell on one spot; this asks that the
        // offsets reach close to the far end.
        EXPECT_GT(maxDx, c.dxMax - 0.5f);
    }
}

TEST_F(Zombies, PromoDeathsDropNoCoins) {
    makeScene("Promo");
    // Kind 6 would drop at least three coins in a run, so finding none here is down to the scene.
    zombie(dr::Vec3{300, 0, 0}, 6, 0);
    step();
    EXPECT_TRUE(named("Coin").empty());
    EXPECT_EQ(ui->currentGameKills, 1);
}

TEST_F(Zombies, LeftBehindZombiesGoWithoutReward) {
    Enemy& near = zombie(dr::Vec3{0.1f, 0, 0});
    Enemy& far = zombie(dr::Vec3{0, 0, 0});
    dr::Ref<dr::GameObject> nearRef = &near.gameObject(), farRef = &far.gameObject();
    // Moving the roller puts the zombies 149.9 and 150 units behind it. The one at exactly 150 is
    // removed, with no coin, kill or score.
    rollerObject->transform.setPosition(dr::Vec3{150, 0, 0});
    step();
    EXPECT_FALSE(farRef);
    EXPECT_TRUE(nearRef);
    EXPECT_TRUE(named("Coin").empty());
    EXPECT_EQ(ui->currentGameKills, 0);
    EXPECT_EQ(score->scoreFromoOthers, 0.0f);
}

// The yaw depends on which side of the roller the zombie is along x: -90 from ahead, 90 from
// behind. With equal x there is no side to choose, so the yaw of 33 has to survive the step.
TEST_F(Zombies, ZombiesFaceTheRollerAndKeepTheirYawWhenLevelWithIt) {
    Enemy& ahead = zombie(dr::Vec3{120, 0, 0});
    Enemy& behind = zombie(dr::Vec3{-120, 0, 0});
    Enemy& level = zombie(dr::Vec3{0, 0, 4.5f});
    level.fgroundFitter->setYaw(33);
    step();
    EXPECT_EQ(ahead.fgroundFitter->yaw(), -90.0f);
    EXPECT_EQ(behind.fgroundFitter->yaw(), 90.0f);
    EXPECT_EQ(level.fgroundFitter->yaw(), 33.0f);
}

TEST_F(Zombies, WithoutABodyAZombieStandsLogsEveryStepAndStillDies) {
    Enemy& z = zombie(dr::Vec3{50, 0, 0}, 4, 1, /*body=*/false);
    engine->frames(3, 0.02);
    // At 50 units it would normally walk. Without a body it stays put and logs once in each of the
    // three steps, and the missing body must not keep it from dying at health 0.
    EXPECT_EQ(engine->log.count("Enemy 4 physics body is missing"), 3);
    EXPECT_EQ(z.transform().position(), (dr::Vec3{50, 0, 0}));
    EXPECT_FALSE(z.enemyAnimator->getBool("isWalking"));
    z.health = 0;
    dr::Ref<dr::GameObject> self = &z.gameObject();
    step();
    EXPECT_FALSE(self);
    EXPECT_EQ(ui->currentGameKills, 1);
}

TEST_F(Zombies, PromoZombiesWalkStraightAtTheRoller) {
    makeScene("Promo");
    Enemy& z = zombie(dr::Vec3{30, 0, 4});
    z.speed = 5;
    step();
    EXPECT_TRUE(z.enemyAnimator->getBool("promoWalk"));
    EXPECT_FALSE(z.enemyAnimator->getBool("isAttacking"));
    // One step covers 5 * 0.02 = 0.1 units, taken off the straight-line distance. Unlike the walk
    // in a run, this one closes in along z as well.
    EXPECT_NEAR(glm::distance(z.transform().position(), dr::Vec3{0}), glm::length(dr::Vec3{30, 0, 4}) - 0.1f, 1e-4f);
    z.transform().setPosition(dr::Vec3{4, 0, 0});
    step();
    EXPECT_TRUE(z.enemyAnimator->getBool("isAttacking"));
}

}  // namespace
