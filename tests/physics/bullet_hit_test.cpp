// A gun's bullet: a small capsule trigger on a kinematic body, moved by code 320 units a
// second, must hit a zombie-sized box in its path at any frame rate.
#include "physics/physics_fixture.hpp"

#include <random>

using namespace drtest;

namespace {

// Flies straight along `direction`, moved by its transform every frame.
class StraightShot : public dr::Component {
public:
    Vec3 direction{1, 0, 0};
    float speed = 320;
    void onFrame() override {
        transform().setPosition(transform().position() + direction * speed * engine().time.deltaTime());
    }
};

dr::GameObject& shot(dr::Engine& e, Vec3 start) {
    return e.spawn(
        "Shot",
        [](dr::GameObject& o) {
            o.tag = "Bullet";
            o.addComponent<dr::Rigidbody>().isKinematic = true;
            auto& c = o.addComponent<dr::CapsuleCollider>();
            c.isTrigger = true;
            c.radius = 0.08f;
            c.height = 0.4f;
            c.direction = 0;
            o.addComponent<StraightShot>();
        },
        start);
}

dr::GameObject& zombie(dr::Engine& e, Vec3 feet, bool kinematic) {
    return e.spawn(
        "Zombie",
        [&](dr::GameObject& o) {
            o.tag = "Enemy";
            auto& rb = o.addComponent<dr::Rigidbody>();
            rb.isKinematic = kinematic;
            rb.useGravity = false;
            auto& box = o.addComponent<dr::BoxCollider>();
            box.size = {1, 2, 1};
            box.center = {0, 1, 0};
        },
        feet);
}

struct Outcome {
    int zombieEnters = 0, shotEnters = 0, exits = 0;
};

// One shot from x = 0 along +x at a zombie `distance` ahead whose box the path crosses
// `offset` from its middle (y and z).
Outcome fire(double frameTime, float distance, dr::Vec2 offset, bool kinematicZombie, float startPhase) {
    dr::Engine e;
    auto& z = zombie(e, {distance, 0, 0}, kinematicZombie);
    auto& zLog = z.addComponent<ContactLog>();
    // Let the frame clock run off a whole step so the shot starts at any phase of it.
    e.frame(startPhase);
    auto& s = shot(e, {0, 1 + offset.x, offset.y});
    auto& sLog = s.addComponent<ContactLog>();
    e.seconds(0.5, frameTime);
    Outcome out;
    out.zombieEnters = zLog.count("trigger-enter Shot");
    out.shotEnters = sLog.count("trigger-enter Zombie");
    out.exits = zLog.count("trigger-exit Shot");
    return out;
}

}  // namespace

TEST(BulletHit, AShotAt320UnitsASecondHitsAZombieInItsPathAtEveryFrameRate) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> distance(8, 120), across(-0.45f, 0.45f), phase(0, 0.02f);
    for (double frameTime : {1.0 / 30, 1.0 / 60, 1.0 / 144, 1.0 / 23}) {
        int misses = 0;
        for (int i = 0; i < 120; ++i) {
            const bool kinematic = i % 2 == 0;
            const Outcome o = fire(frameTime, distance(rng), {across(rng) * 2, across(rng)}, kinematic, phase(rng));
            if (o.zombieEnters != 1 || o.shotEnters != 1 || o.exits != 1) ++misses;
        }
        EXPECT_EQ(misses, 0) << "frame time " << frameTime;
    }
}

TEST(BulletHit, AShotPassingBesideTheZombieReportsNothing) {
    for (double frameTime : {1.0 / 30, 1.0 / 60}) {
        const Outcome beside = fire(frameTime, 40, {0, 0.65f}, true, 0.007f);
        EXPECT_EQ(beside.zombieEnters, 0);
        const Outcome above = fire(frameTime, 40, {1.2f, 0}, false, 0.013f);
        EXPECT_EQ(above.zombieEnters, 0);
    }
}

TEST(BulletHit, AShotMovedAwayWithItsColliderOffHitsNothingOnTheWay) {
    // How a spent bullet is put away: collider off first, then a jump through the zombie.
    dr::Engine e;
    auto& z = zombie(e, {10, 0, 0}, true);
    auto& log = z.addComponent<ContactLog>();
    auto& s = shot(e, {0, 1, 0});
    s.getComponent<StraightShot>()->speed = 0;
    steps(e, 2);
    s.getComponent<dr::Collider>()->enabled = false;
    s.transform.setPosition({20, 1, 0});
    steps(e, 2);
    EXPECT_TRUE(log.lines.empty());
}
