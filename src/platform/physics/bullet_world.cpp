// The physics world on Bullet: its set-up and the process-wide hooks. The world's work is
// split by job: bodies (bullet_bodies.cpp), one step and the pose sync (bullet_step.cpp),
// sweeps of moved colliders (bullet_sweeps.cpp), pairs that pass through each other
// (ignored_pairs.cpp), queries (bullet_queries.cpp) and the contact bookkeeping
// (contacts.cpp).
#include "platform/physics/bullet_world.hpp"

#include "platform/engine.hpp"
#include "platform/physics/step_world.hpp"

#include <mutex>

namespace dr {

std::unique_ptr<PhysicsWorld> createPhysicsWorld(Engine& engine) {
    return std::make_unique<physics::BulletWorld>(engine);
}

}  // namespace dr

namespace dr::physics {

namespace {

btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// A trigger meets terrain by a height test after the step, not by triangles.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Bullet passes over a pair with neither side active (most pairs: resting crates on the
    // ground); so do we, before looking any further.
    if (!a->isActive() && !b->isActive()) return;
    if (isTriggerTerrainPair(BulletWorld::slotOf(a), BulletWorld::slotOf(b))) return;
    // Colliders that pass through each other unseen (ignored_pairs.cpp).
    if (a->getUserIndex2() == kIgnoresSome && b->getUserIndex2() == kIgnoresSome && passThrough(pair, dispatcher))
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Colliders of one object never meet each other.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        return ownerOf(static_cast<const btCollisionObject*>(p0->m_clientObject)) !=
               ownerOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
};

// Bullet predicts the motion of every body before a step, asleep or not. A sleeping body
// has no velocity (Bullet zeroes it each step it sleeps) and is neither integrated nor
// re-boxed, and nothing of ours reads its predicted pose, so it is passed over: most bodies
// of a run (crates and props beside the road) sleep.
//
// This is also the moment before contacts are looked for: a body awake now has its contact
// points brought up to date in this step, so it is marked (see BulletWorld::resting).
class GameDynamicsWorld : public StepWorld {
public:
    GameDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                      btCollisionConfiguration* config, const unsigned& stepCount)
        : StepWorld(dispatcher, broadphase, solver, config), stepCount(stepCount) {}

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        if (const std::vector<btRigidBody*>* awake = awakeBodies()) {
            for (btRigidBody* body : *awake) predict(*body, timeStep);
            return;
        }
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) predict(*m_nonStaticRigidBodies[i], timeStep);
    }

private:
    void predict(btRigidBody& body, btScalar timeStep) {
        if (!body.isActive()) return;
        if (BodyEntry* e = BulletWorld::entryOf(&body)) e->activeStep = stepCount;
        if (body.isStaticOrKinematicObject()) return;
        body.applyDamping(timeStep);
        body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
    }

    const unsigned& stepCount;
};

}  // namespace

BulletWorld::BulletWorld(Engine& engine) : engine(engine) {
    // Bullet's default pools hold 4096 contact manifolds and as many pair algorithms (about
    // 4.4 MB, all touched when built); a run keeps a few hundred at most, and past its pool
    // Bullet takes the rest from the heap, with the same results.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = makeDispatcher(*config);
    dispatcher->setNearCallback(nearCallback);
    registerTerrainContacts(*dispatcher);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<GameDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get(),
                                                stepCount);
    world->setGravity(toBt(gravityValue));
    // Static colliders are re-boxed when they move, not every step.
    world->setForceUpdateAllAabbs(false);
    pairFilter = std::make_unique<PairFilter>();
    world->getPairCache()->setOverlapFilterCallback(pairFilter.get());
    // Bullet's hooks are process-wide; set once for every world, which may step on other
    // threads. Friction and bounciness of two colliders are averaged, as the scene
    // editor's values expect.
    static std::once_flag hooksSet;
    std::call_once(hooksSet, [] {
        gCalculateCombinedFrictionCallback = averageFriction;
        gCalculateCombinedRestitutionCallback = averageRestitution;
    });
    installIgnoredPairHooks();
}

BulletWorld::~BulletWorld() {
    for (auto& e : entries) takeOut(*e);
    for (auto& e : retiredEntries) takeOut(*e);
    world.reset();
    pairFilter.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
}

void BulletWorld::setGravity(Vec3 g) {
    gravityValue = g;
    world->setGravity(toBt(g));
    for (auto& e : entries)
        if (e->body) applySettings(*e, lastDt, false);
}

int BulletWorld::bodyCount() const {
    int n = 0;
    for (auto& e : entries) n += e->bodyInWorld ? 1 : 0;
    return n;
}

}  // namespace dr::physics
