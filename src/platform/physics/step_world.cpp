// The step of a Bullet world over what is awake (see step_world.hpp).
#include "platform/physics/step_world.hpp"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <numeric>
#include <utility>

namespace dr::physics {

namespace {

// What an island holds, kept at its root.
// Something not asleep, or a kept manifold: the island is walked, and its bodies get their
// island numbers.
constexpr unsigned char kHasAwake = 1;
constexpr unsigned char kKeepsAwake = 2;  // something awake for good: the island stays up

// Whether two vectors are all zero bits, as Bullet's zeroing leaves them.
bool zeroBytes(const btVector3& a, const btVector3& b) {
    std::uint64_t w[4];
    std::memcpy(w, &a, sizeof a);
    std::memcpy(w + 2, &b, sizeof b);
    return (w[0] | w[1] | w[2] | w[3]) == 0;
}

// Bullet's island of a manifold: the first body's, unless that one is in none.
int islandOf(const btPersistentManifold* m) {
    const int tag = m->getBody0()->getIslandTag();
    return tag >= 0 ? tag : m->getBody1()->getIslandTag();
}

struct ByIsland {
    bool operator()(const btPersistentManifold* a, const btPersistentManifold* b) const {
        return islandOf(a) < islandOf(b);
    }
};

struct ByIslandThenIds {
    bool operator()(const btPersistentManifold* a, const btPersistentManifold* b) const {
        const int ia = islandOf(a), ib = islandOf(b);
        if (ia != ib) return ia < ib;
        const int a0 = a->getBody0()->getBroadphaseHandle()->m_uniqueId;
        const int b0 = b->getBody0()->getBroadphaseHandle()->m_uniqueId;
        if (a0 != b0) return a0 < b0;
        return a->getBody1()->getBroadphaseHandle()->m_uniqueId < b->getBody1()->getBroadphaseHandle()->m_uniqueId;
    }
};

// Islands go to the solver in batches, as Bullet's own world sends them: an island's bodies
// and manifolds join the batch, which is solved once it holds more than the solver's
// batch size.
struct SolverBatch {
    btContactSolverInfo& info;
    btConstraintSolver& solver;
    btIDebugDraw* debugDrawer;
    btDispatcher* dispatcher;
    btAlignedObjectArray<btCollisionObject*>& bodies;
    btAlignedObjectArray<btPersistentManifold*>& manifolds;

    void island(btCollisionObject** islandBodies, int bodyCount, btPersistentManifold** islandManifolds,
                int manifoldCount) {
        if (info.m_minimumSolverBatchSize <= 1) {
            solver.solveGroup(islandBodies, bodyCount, islandManifolds, manifoldCount, nullptr, 0, info, debugDrawer,
                              dispatcher);
            return;
        }
        for (int i = 0; i < bodyCount; ++i) bodies.push_back(islandBodies[i]);
        for (int i = 0; i < manifoldCount; ++i) manifolds.push_back(islandManifolds[i]);
        if (manifolds.size() > info.m_minimumSolverBatchSize) solve();
    }

    void solve() {
        solver.solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(),
                          manifolds.size() ? &manifolds[0] : nullptr, manifolds.size(), nullptr, 0, info,
                          debugDrawer, dispatcher);
        bodies.resize(0);
        manifolds.resize(0);
    }
};

}  // namespace

StepWorld::StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {}

void StepWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    orderDirty = true;
}

void StepWorld::removeCollisionObject(btCollisionObject* o) {
    btDiscreteDynamicsWorld::removeCollisionObject(o);
    orderDirty = true;
}

void StepWorld::addRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::addRigidBody(body);
    orderDirty = true;
}

void StepWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    orderDirty = true;
}

void StepWorld::removeRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::removeRigidBody(body);
    orderDirty = true;
}

void StepWorld::readOrder() {
    const int count = m_collisionObjects.size();
    elements.clear();
    kinematics.clear();
    elementAt.assign(std::size_t(count), -1);
    rankAt.assign(std::size_t(count), -1);
    plainIslands = false;
    for (int i = 0; i < count; ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (o->getWorldArrayIndex() != i) plainIslands = true;
        if (!o->isStaticOrKinematicObject()) {
            btRigidBody* body = btRigidBody::upcast(o);
            if (!body) plainIslands = true;
            elementAt[std::size_t(i)] = int(elements.size());
            elements.push_back(body);
        } else {
            // As Bullet's island pass leaves every object outside the islands.
            o->setIslandTag(-1);
            o->setCompanionId(-2);
            // Every kinematic body saves its pose, even one made with no mass, which Bullet
            // also counts static and keeps out of its list of moving bodies.
            if (btRigidBody* body = btRigidBody::upcast(o); body && body->isKinematicObject())
                kinematics.push_back(body);
        }
    }
    dynamicAtRank.assign(std::size_t(m_nonStaticRigidBodies.size()), 0);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        const int w = body->getWorldArrayIndex();
        if (w < 0 || w >= count || m_collisionObjects[w] != body) {
            plainIslands = true;
            continue;
        }
        rankAt[std::size_t(w)] = i;
        dynamicAtRank[std::size_t(i)] = !body->isStaticOrKinematicObject();
    }
    // What is not in the moving list: static colliders, triggers, and bodies Bullet counts
    // static (among them kinematic bodies made with no mass).
    others.clear();
    for (int i = 0; i < count; ++i)
        if (rankAt[std::size_t(i)] < 0) others.push_back(m_collisionObjects[i]);
    orderDirty = false;
}

int StepWorld::find(int x) {
    // Bullet's union-find: each step on the way points on to its grandparent.
    while (x != parent[std::size_t(x)]) {
        const int up = parent[std::size_t(parent[std::size_t(x)])];
        parent[std::size_t(x)] = up;
        x = up;
    }
    return x;
}

void StepWorld::unite(int p, int q) {
    const int i = find(p), j = find(q);
    if (i != j) parent[std::size_t(i)] = j;
}

void StepWorld::sortByRank(std::vector<btRigidBody*>& bodies) const {
    std::sort(bodies.begin(), bodies.end(), [this](const btRigidBody* a, const btRigidBody* b) {
        return rankAt[std::size_t(a->getWorldArrayIndex())] < rankAt[std::size_t(b->getWorldArrayIndex())];
    });
}

// ---- the step, in the order Bullet calls it ----

void StepWorld::saveKinematicState(btScalar timeStep) {
    if (orderDirty) readOrder();
    stepping = true;
    plainStep = plainIslands || m_constraints.size() > 0 || m_actions.size() > 0 ||
                !m_islandManager->getSplitIslands() || gDisableDeactivation || gDeactivationTime == btScalar(0) ||
                m_synchronizeAllMotionStates || m_applySpeculativeContactRestitution ||
                m_internalPreTickCallback != nullptr ||
                std::size_t(m_nonStaticRigidBodies.size()) != dynamicAtRank.size();
    awakeAtStart.clear();
    oddSleepers.clear();
    for (const btRigidBody* body : kinematics)
        if (!body->isKinematicObject()) plainStep = true;  // a body changed kind in the world
    if (!plainStep) {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            const bool dynamic = !body->isStaticOrKinematicObject();
            if (dynamic != bool(dynamicAtRank[std::size_t(i)])) {
                plainStep = true;  // a body changed kind in the world
                break;
            }
            if (body->getActivationState() != ISLAND_SLEEPING) {
                awakeAtStart.push_back(body);
            } else if (!zeroBytes(body->getTotalForce(), body->getTotalTorque()) ||
                       (dynamic && !zeroBytes(body->getLinearVelocity(), body->getAngularVelocity()))) {
                // Given a push while asleep: Bullet clears it at the step's end, and zeroes
                // the velocity of a sleeping body.
                oddSleepers.push_back(body);
            }
        }
    }
    if (plainStep) {
        awakeAtStart.clear();
        oddSleepers.clear();
        orderDirty = true;
        btDiscreteDynamicsWorld::saveKinematicState(timeStep);
        return;
    }
    for (btRigidBody* body : kinematics)
        if (body->getActivationState() != ISLAND_SLEEPING) body->saveKinematicState(timeStep);
}

void StepWorld::applyGravity() {
    if (!stepping || plainStep) {
        btDiscreteDynamicsWorld::applyGravity();
        return;
    }
    for (btRigidBody* body : awakeAtStart)
        if (body->isActive()) body->applyGravity();
}

const std::vector<btRigidBody*>* StepWorld::awakeBodies() const {
    return stepping && !plainStep ? &awakeAtStart : nullptr;
}

void StepWorld::createPredictiveContacts(btScalar timeStep) {
    if (!stepping || plainStep) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
    }
    releasePredictiveContacts();
    // Only a fast body's predicted pose is looked at: the others' is worked out and dropped.
    moving.clear();
    const bool continuous = getDispatchInfo().m_useContinuous;
    for (btRigidBody* body : awakeAtStart) {
        body->setHitFraction(1.f);
        if (continuous && body->isActive() && !body->isStaticOrKinematicObject() && body->getCcdSquareMotionThreshold())
            moving.push_back(body);
    }
    if (!moving.empty()) createPredictiveContactsInternal(moving.data(), int(moving.size()), timeStep);
}

void StepWorld::updateAabbs() {
    if (!stepping || plainStep || m_forceUpdateAllAabbs) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    // Bullet re-boxes every active object, in the world's object order (the order the
    // broadphase meets new pairs in); the moving bodies asleep since the step began are
    // passed over without being looked at.
    boxed.clear();
    for (btRigidBody* body : awakeAtStart)
        if (body->isActive()) boxed.push_back(body);
    for (btCollisionObject* o : others)
        if (o->isActive()) boxed.push_back(o);
    std::sort(boxed.begin(), boxed.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    for (btCollisionObject* o : boxed) updateSingleAabb(o);
}

void StepWorld::calculateSimulationIslands() {
    if (!stepping || plainStep || orderDirty) {
        plainStep = true;
        btDiscreteDynamicsWorld::calculateSimulationIslands();
        return;
    }
    const int n = int(elements.size());
    parent.resize(std::size_t(n));
    std::iota(parent.begin(), parent.end(), 0);
    // Joined over every pair, in the pair cache's order, as Bullet joins them: which root an
    // island gets depends on the order of the joins.
    btOverlappingPairCache* cache = getPairCache();
    const int pairCount = cache->getNumOverlappingPairs();
    const btBroadphasePair* pairs = pairCount ? cache->getOverlappingPairArrayPtr() : nullptr;
    for (int i = 0; i < pairCount; ++i) {
        const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        if (a && a->mergesSimulationIslands() && b && b->mergesSimulationIslands()) {
            const int ea = elementOf(a), eb = elementOf(b);
            if (ea < 0 || eb < 0) {
                plainStep = true;
                btDiscreteDynamicsWorld::calculateSimulationIslands();
                return;
            }
            unite(ea, eb);
        }
    }
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
        const btCollisionObject* a = m_predictiveManifolds[i]->getBody0();
        const btCollisionObject* b = m_predictiveManifolds[i]->getBody1();
        if (a && !a->isStaticOrKinematicObject() && b && !b->isStaticOrKinematicObject()) unite(elementOf(a), elementOf(b));
    }
    for (btRigidBody* body : kinematics) body->setCompanionId(-2);
}

void StepWorld::solveConstraints(btContactSolverInfo& solverInfo) {
    if (!stepping || plainStep) {
        btDiscreteDynamicsWorld::solveConstraints(solverInfo);
        return;
    }
    m_sortedConstraints.resize(0);
    SolverBatch batch{solverInfo, *m_constraintSolver, getDebugDrawer(), m_dispatcher1, batchBodies, batchManifolds};
    batchBodies.resize(0);
    batchManifolds.resize(0);
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), m_dispatcher1->getNumManifolds());

    // Each object's island, and what the islands hold.
    const int n = int(elements.size());
    rootOf.resize(std::size_t(n));
    mark.assign(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const int root = find(i);
        rootOf[std::size_t(i)] = root;
        const int state = elements[std::size_t(i)]->getActivationState();
        if (state != ISLAND_SLEEPING) mark[std::size_t(root)] |= kHasAwake;
        if (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION) mark[std::size_t(root)] |= kKeepsAwake;
    }
    // An island with nothing awake for good goes to sleep whole; one with something awake
    // wakes its sleepers. An island all asleep stays as it is, and is passed over.
    for (int i = 0; i < n; ++i) {
        const unsigned char m = mark[std::size_t(rootOf[std::size_t(i)])];
        if (!(m & kHasAwake)) continue;
        btCollisionObject* o = elements[std::size_t(i)];
        if (!(m & kKeepsAwake)) {
            o->setActivationState(ISLAND_SLEEPING);
        } else if (o->getActivationState() == ISLAND_SLEEPING) {
            o->setActivationState(WANTS_DEACTIVATION);
            o->setDeactivationTime(0.f);
        }
    }
    // The manifolds with something awake, in the dispatcher's order; an awake kinematic body
    // wakes what it touches.
    islandManifolds.resize(0);
    const bool deterministic = getDispatchInfo().m_deterministicOverlappingPairs;
    const int manifoldCount = m_dispatcher1->getNumManifolds();
    auto wake = [&](const btCollisionObject* o) {
        o->activate();
        const int e = elementOf(o);
        if (e >= 0) mark[std::size_t(rootOf[std::size_t(e)])] |= kHasAwake;
    };
    for (int i = 0; i < manifoldCount; ++i) {
        btPersistentManifold* manifold = m_dispatcher1->getManifoldByIndexInternal(i);
        if (deterministic && manifold->getNumContacts() == 0) continue;
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        if ((a && a->getActivationState() != ISLAND_SLEEPING) || (b && b->getActivationState() != ISLAND_SLEEPING)) {
            if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) wake(b);
            if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) wake(a);
            if (m_dispatcher1->needsResponse(a, b)) islandManifolds.push_back(manifold);
        }
    }
    // Walked: every island with something awake, and any island a kept manifold touches.
    for (int i = 0; i < islandManifolds.size(); ++i)
        for (const btCollisionObject* o : {islandManifolds[i]->getBody0(), islandManifolds[i]->getBody1()}) {
            const int e = elementOf(o);
            if (e >= 0) mark[std::size_t(rootOf[std::size_t(e)])] |= kHasAwake;
        }
    // The walked islands' objects, grouped by island (islands ascending, as Bullet walks
    // them), each given its island number.
    walked.clear();
    for (int i = 0; i < n; ++i) {
        const int r = rootOf[std::size_t(i)];
        if (!(mark[std::size_t(r)] & kHasAwake)) continue;
        walked.emplace_back(r, i);
        btCollisionObject* o = elements[std::size_t(i)];
        o->setIslandTag(r);
        o->setCompanionId(-1);
    }
    std::sort(walked.begin(), walked.end());

    // The manifolds sorted by island as Bullet sorts them (the same keys in the same order
    // give the same permutation), then each island's bodies and manifolds to the solver.
    if (islandManifolds.size()) {
        if (deterministic)
            islandManifolds.quickSort(ByIslandThenIds());
        else
            islandManifolds.quickSort(ByIsland());
    }
    const int kept = islandManifolds.size();
    touched.clear();  // the walked islands' bodies, for the rest of the step
    int startManifold = 0;
    int endManifold = 1;
    for (std::size_t from = 0; from < walked.size();) {
        const int island = walked[from].first;
        std::size_t to = from;
        islandBodies.resize(0);
        bool sleeping = true;
        for (; to < walked.size() && walked[to].first == island; ++to) {
            btRigidBody* body = elements[std::size_t(walked[to].second)];
            islandBodies.push_back(body);
            touched.push_back(body);
            if (body->isActive()) sleeping = false;
        }
        int islandManifoldCount = 0;
        btPersistentManifold** first = nullptr;
        if (startManifold < kept && islandOf(islandManifolds[startManifold]) == island) {
            first = &islandManifolds[startManifold];
            for (endManifold = startManifold + 1; endManifold < kept && islandOf(islandManifolds[endManifold]) == island;
                 ++endManifold) {
            }
            islandManifoldCount = endManifold - startManifold;
        }
        if (!sleeping) batch.island(&islandBodies[0], islandBodies.size(), first, islandManifoldCount);
        if (islandManifoldCount) startManifold = endManifold;
        from = to;
    }
    batch.solve();
    m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

void StepWorld::integrateTransforms(btScalar timeStep) {
    if (!stepping || plainStep) {
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        return;
    }
    // Only bodies of walked islands can be awake now; they move in the world's body order,
    // since a fast body's sweep sees the bodies moved before it.
    moving.clear();
    for (btRigidBody* body : touched)
        if (body->isActive()) moving.push_back(body);
    sortByRank(moving);
    if (!moving.empty()) integrateTransformsInternal(moving.data(), int(moving.size()), timeStep);
}

void StepWorld::updateActivationState(btScalar timeStep) {
    if (!stepping || plainStep) {
        btDiscreteDynamicsWorld::updateActivationState(timeStep);
        return;
    }
    // Bullet's count-down to sleep for one body. A sleeping body that no walked island holds
    // is left: its count-down stands still, and its velocity is already zero.
    auto update = [timeStep](btRigidBody* body) {
        body->updateDeactivation(timeStep);
        if (body->wantsSleeping()) {
            if (body->isStaticOrKinematicObject()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
        } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
            body->setActivationState(ACTIVE_TAG);
        }
    };
    for (btRigidBody* body : touched) update(body);
    for (btRigidBody* body : awakeAtStart)
        if (body->isStaticOrKinematicObject()) update(body);
    for (btRigidBody* body : oddSleepers) {
        const int e = elementOf(body);
        const bool inWalked = e >= 0 && (mark[std::size_t(rootOf[std::size_t(e)])] & kHasAwake);
        if (!inWalked && !body->isStaticOrKinematicObject()) update(body);
    }
}

void StepWorld::synchronizeMotionStates() {
    if (!stepping || plainStep) {
        btDiscreteDynamicsWorld::synchronizeMotionStates();
        return;
    }
    // Only dynamic bodies follow their motion states, and only awake ones: all are in the
    // walked islands.
    for (btRigidBody* body : touched)
        if (body->isActive()) synchronizeSingleMotionState(body);
}

void StepWorld::clearForces() {
    if (!stepping || plainStep) {
        btDiscreteDynamicsWorld::clearForces();
        stepping = false;
        return;
    }
    // Forces are on bodies awake at the start (gravity) and on sleepers given a push.
    for (btRigidBody* body : awakeAtStart) body->clearForces();
    for (btRigidBody* body : oddSleepers) body->clearForces();
    stepping = false;
}


}  // namespace dr::physics
