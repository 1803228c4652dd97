// The step world must step exactly as Bullet's own discrete world: the same scene in both,
// stepped side by side, leaves every body with the same bits after every step.
#include "platform/physics/step_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using dr::physics::StepWorld;

constexpr float kStep = 0.02f;

// One world with its own Bullet parts, and the scene's objects in creation order.
struct Sim {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<bool> inWorld;
    std::vector<std::unique_ptr<btCollisionObject>> statics;

    Sim(bool stepWorld, bool boxAll) {
        if (stepWorld)
            world = std::make_unique<StepWorld>(&dispatcher, &broadphase, &solver, &config);
        else
            world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        // The game re-boxes only active objects; Bullet's default re-boxes all.
        world->setForceUpdateAllAabbs(boxAll);
    }
    ~Sim() {
        for (std::size_t i = 0; i < bodies.size(); ++i)
            if (inWorld[i]) world->removeRigidBody(bodies[i].get());
        for (auto& o : statics) world->removeCollisionObject(o.get());
    }

    int body(std::unique_ptr<btCollisionShape> shape, float mass, btVector3 at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        shapes.push_back(std::move(shape));
        btRigidBody* b = bodies.back().get();
        b->setSleepingThresholds(0.12f, 0.12f);
        inWorld.push_back(true);
        world->addRigidBody(b);
        return int(bodies.size()) - 1;
    }
    int box(btVector3 half, float mass, btVector3 at) { return body(std::make_unique<btBoxShape>(half), mass, at); }
    int sphere(float radius, float mass, btVector3 at) {
        return body(std::make_unique<btSphereShape>(radius), mass, at);
    }
    // Moved by code, like a mover on the road: in the static group, meeting dynamic bodies.
    // Made with no mass, Bullet counts it static too and keeps it out of its moving bodies
    // (it never falls asleep); `moving` clears that, so it counts down to sleep like a body.
    int kinematic(btVector3 half, btVector3 at, bool moving = false) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, nullptr);
        shapes.push_back(std::make_unique<btBoxShape>(half));
        info.m_collisionShape = shapes.back().get();
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* b = bodies.back().get();
        int flags = b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT;
        if (moving) flags &= ~btCollisionObject::CF_STATIC_OBJECT;
        b->setCollisionFlags(flags);
        inWorld.push_back(true);
        world->addRigidBody(b, btBroadphaseProxy::StaticFilter,
                            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        return int(bodies.size()) - 1;
    }
    // A ground piece: a plain collision object, kinematic and asleep, as the game's ground is.
    void ground(btVector3 half, btVector3 at, bool trigger = false) {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        o->setActivationState(ISLAND_SLEEPING);
        world->addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        statics.push_back(std::move(o));
    }
    void remove(int i) {
        world->removeRigidBody(bodies[std::size_t(i)].get());
        inWorld[std::size_t(i)] = false;
    }
    // As the game moves a kinematic body: a teleport that keeps it awake.
    void moveKinematic(int i, btVector3 to) {
        btRigidBody& b = *bodies[std::size_t(i)];
        btTransform t = b.getWorldTransform();
        t.setOrigin(to);
        b.setWorldTransform(t);
        b.setActivationState(ACTIVE_TAG);
        b.setDeactivationTime(0);
    }
    btRigidBody& at(int i) { return *bodies[std::size_t(i)]; }
};

// Crates stacked beside the road, on two ground tiles and a tilted static ramp.
std::vector<int> stacks(Sim& s, int stackCount, int height) {
    s.ground({20, 0.5f, 10}, {0, -0.5f, 0});
    s.ground({20, 0.5f, 10}, {40, -0.5f, 0});
    {
        auto ramp = std::make_unique<btBoxShape>(btVector3(3, 0.2f, 3));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, ramp.get());
        info.m_startWorldTransform = btTransform(btQuaternion(btVector3(0, 0, 1), 0.3f), btVector3(0, 0.5f, 6));
        s.bodies.push_back(std::make_unique<btRigidBody>(info));
        s.shapes.push_back(std::move(ramp));
        s.inWorld.push_back(true);
        s.world->addRigidBody(s.bodies.back().get());
    }
    std::vector<int> tops;
    for (int k = 0; k < stackCount; ++k) {
        const float x = -9.0f + 4.5f * float(k);
        int top = -1;
        for (int h = 0; h < height; ++h)
            top = s.box({0.5f, 0.5f, 0.5f}, 1.0f, {x + 0.02f * float(h % 2), 0.5f + 1.01f * float(h), 0});
        tops.push_back(top);
    }
    s.sphere(0.4f, 2.0f, {0.5f, 3.0f, 6});  // rolls down the ramp and comes to rest
    s.ground({1, 2, 1}, {9, 2, 4}, true);    // a trigger some crates stand in
    return tops;
}

struct Scene {
    const char* name;
    int steps;
    bool wakes;   // something asleep must be woken in it
    bool boxAll;  // every object re-boxed every step (Bullet's default), or only active ones
    std::function<void(Sim&)> build;
    std::function<void(Sim&, int)> beforeStep;
};

// The bodies' state, bit for bit.
std::string differs(Sim& a, Sim& b) {
    auto same = [](const void* x, const void* y, std::size_t n) { return std::memcmp(x, y, n) == 0; };
    if (a.bodies.size() != b.bodies.size()) return "body count";
    if (a.dispatcher.getNumManifolds() != b.dispatcher.getNumManifolds()) return "manifold count";
    if (a.world->getPairCache()->getNumOverlappingPairs() != b.world->getPairCache()->getNumOverlappingPairs())
        return "pair count";
    for (std::size_t i = 0; i < a.bodies.size(); ++i) {
        const btRigidBody& x = *a.bodies[i];
        const btRigidBody& y = *b.bodies[i];
        const std::string at = " of body " + std::to_string(i);
        if (!same(&x.getWorldTransform(), &y.getWorldTransform(), sizeof(btTransform))) return "transform" + at;
        if (!same(&x.getInterpolationWorldTransform(), &y.getInterpolationWorldTransform(), sizeof(btTransform)))
            return "interpolation transform" + at;
        if (!same(&x.getLinearVelocity(), &y.getLinearVelocity(), sizeof(btVector3))) return "velocity" + at;
        if (!same(&x.getAngularVelocity(), &y.getAngularVelocity(), sizeof(btVector3))) return "spin" + at;
        if (!same(&x.getInterpolationLinearVelocity(), &y.getInterpolationLinearVelocity(), sizeof(btVector3)) ||
            !same(&x.getInterpolationAngularVelocity(), &y.getInterpolationAngularVelocity(), sizeof(btVector3)))
            return "interpolation velocity" + at;
        if (!same(&x.getTotalForce(), &y.getTotalForce(), sizeof(btVector3)) ||
            !same(&x.getTotalTorque(), &y.getTotalTorque(), sizeof(btVector3)))
            return "force" + at;
        if (x.getActivationState() != y.getActivationState()) return "activation state" + at;
        const float tx = x.getDeactivationTime(), ty = y.getDeactivationTime();
        if (!same(&tx, &ty, sizeof tx)) return "deactivation time" + at;
        const float hx = x.getHitFraction(), hy = y.getHitFraction();
        if (!same(&hx, &hy, sizeof hx)) return "hit fraction" + at;
        if (a.inWorld[i] != b.inWorld[i]) return "membership" + at;
        if (a.inWorld[i]) {
            const btBroadphaseProxy* px = x.getBroadphaseHandle();
            const btBroadphaseProxy* py = y.getBroadphaseHandle();
            if (!same(&px->m_aabbMin, &py->m_aabbMin, sizeof(btVector3)) ||
                !same(&px->m_aabbMax, &py->m_aabbMax, sizeof(btVector3)))
                return "box" + at;
        }
    }
    return {};
}

void noEvents(Sim&, int) {}

const Scene kScenes[] = {
    {"stacks fall asleep", 400, false, true, [](Sim& s) { stacks(s, 4, 4); }, noEvents},
    {"a sleeper is pushed, given a push unawares, and things come and go", 520, true, false,
     [](Sim& s) { stacks(s, 4, 4); },
     [](Sim& s, int step) {
         // bodies 0 is the ramp; 1..16 the stacks, bottom up; 17 the ball
         if (step == 240) {
             s.at(16).activate();
             s.at(16).setLinearVelocity({6, 1, 0});  // the top of the last stack flies off
             s.at(8).activate();
             s.at(8).setLinearVelocity({3.5f, 0, 0});  // topples into the next stack: islands merge
         }
         if (step == 250) {
             s.at(4).applyCentralForce({0, 50, 0});  // asleep and not woken: the step drops it
             s.at(3).setLinearVelocity({0, 0, 1});   // asleep and not woken: the step zeroes it
         }
         if (step == 300) s.sphere(0.3f, 1.0f, {-9, 8, 0});  // dropped onto the first stack
         if (step == 330) s.remove(2);                        // taken from the middle of the list
         if (step == 360) s.box({0.5f, 0.5f, 0.5f}, 1.0f, {30, 0.5f, 0});
     }},
    {"kinematic movers sweep through sleeping stacks", 640, true, false, [](Sim& s) {
         stacks(s, 4, 3);
         s.kinematic({0.5f, 0.5f, 3}, {-14, 0.6f, 0});
         s.kinematic({0.5f, 0.5f, 0.5f}, {-14, 2.6f, 0}, true);
     },
     [](Sim& s, int step) {
         const int mover = int(s.bodies.size()) - 2;
         if (step >= 200 && step < 400) s.moveKinematic(mover, {-14 + 0.14f * float(step - 200), 0.6f, 0});
         // the second one goes through the stacks' tops, stops, and falls asleep
         if (step >= 250 && step < 380) s.moveKinematic(mover + 1, {-14 + 0.2f * float(step - 250), 2.6f, 0});
     }},
    {"islands join and part", 480, true, true, [](Sim& s) {
         stacks(s, 2, 2);
         for (int k = 0; k < 5; ++k) s.box({0.5f, 0.5f, 0.5f}, 1.0f, {6.0f + 1.05f * float(k), 0.5f, 0});
     },
     [](Sim& s, int step) {
         if (step == 220) {  // the first of the row is pushed along it: one island of five
             s.at(5).activate();
             s.at(5).setLinearVelocity({5, 0, 0});
         }
         if (step == 300) {  // the last one is thrown off the row
             s.at(9).activate();
             s.at(9).setLinearVelocity({0, 6, 3});
         }
     }},
    {"a fast ball meets a sleeping wall", 420, true, false, [](Sim& s) {
         stacks(s, 3, 3);
         for (int k = 0; k < 4; ++k) s.box({0.2f, 1.0f, 1.0f}, 2.0f, {12, 1.0f, -3.0f + 2.01f * float(k)});
         const int ball = s.sphere(0.1f, 0.5f, {-30, 0.6f, 0});
         s.at(ball).setCcdMotionThreshold(0.05f);
         s.at(ball).setCcdSweptSphereRadius(0.05f);
         s.at(ball).setActivationState(ISLAND_SLEEPING);
     },
     [](Sim& s, int step) {
         if (step == 230) {
             btRigidBody& ball = s.at(int(s.bodies.size()) - 1);
             ball.activate();
             ball.setLinearVelocity({90, 0, 0});
         }
     }},
};

class StepWorldMatchesBullet : public testing::TestWithParam<Scene> {};

TEST_P(StepWorldMatchesBullet, EveryStepBitForBit) {
    const Scene& scene = GetParam();
    Sim bullet(false, scene.boxAll), ours(true, scene.boxAll);
    scene.build(bullet);
    scene.build(ours);
    int mostAsleep = 0, wakes = 0;
    std::vector<int> lastState(bullet.bodies.size(), ACTIVE_TAG);
    for (int step = 0; step < scene.steps; ++step) {
        scene.beforeStep(bullet, step);
        scene.beforeStep(ours, step);
        bullet.world->stepSimulation(kStep, 0, kStep);
        ours.world->stepSimulation(kStep, 0, kStep);
        const std::string d = differs(bullet, ours);
        ASSERT_TRUE(d.empty()) << scene.name << ": " << d << " after step " << step;
        int asleep = 0;
        lastState.resize(bullet.bodies.size(), ACTIVE_TAG);
        for (std::size_t i = 0; i < bullet.bodies.size(); ++i) {
            if (!bullet.inWorld[i] || bullet.bodies[i]->isStaticObject()) continue;
            const int state = bullet.bodies[i]->getActivationState();
            asleep += state == ISLAND_SLEEPING;
            wakes += lastState[i] == ISLAND_SLEEPING && state != ISLAND_SLEEPING;
            lastState[i] = state;
        }
        mostAsleep = std::max(mostAsleep, asleep);
    }
    // The scene did what it is for: bodies slept, and were woken where it wakes them.
    EXPECT_GE(mostAsleep, 8) << scene.name;
    if (scene.wakes) {
        EXPECT_GE(wakes, 3) << scene.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, StepWorldMatchesBullet, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<Scene>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
