// Colliders that pass through each other unseen (the gun's sights and the drum that
// carries them). The pair is kept on both slots, so it outlives every rebuild of their
// Bullet objects and ends with either collider. Bullet does no work on it: no narrowphase
// (the near callback), no response to a swept body (the dispatcher), no child pair of a
// compound body whose other colliders still meet (the compound's child filter), and no
// test of it as a sweep's candidate (bullet_sweeps.cpp).
//
// The broadphase pair itself stays, as does one empty contact manifold while it lasts:
// Bullet's solver takes contacts in the order of its manifold list, which every pair made
// or ended shifts, so a pair missing from it would change how everyone else's contacts
// come out.
#include "platform/physics/bullet_world.hpp"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <mutex>

namespace dr::physics {

namespace {

// Calls `f` on each collider a collision object stands for (its own slot, or a body's
// solids); false when `f` refuses one, or when there is none.
template <class F>
bool everySlotOf(const btCollisionObject* o, const F& f) {
    if (ColliderSlot* s = BulletWorld::slotOf(o)) return s->collider && f(*s);
    const BodyEntry* e = BulletWorld::entryOf(o);
    if (!e) return false;
    bool any = false;
    for (auto& s : e->slots) {
        if (s->childIndex < 0 || !s->collider) continue;
        if (!f(*s)) return false;
        any = true;
    }
    return any;
}

// The collision object a slot is part of while it is in the world.
btCollisionObject* objectInWorld(ColliderSlot& s) {
    if (s.object) return s.inWorld ? s.object.get() : nullptr;
    BodyEntry& e = *s.entry;
    return s.childIndex >= 0 && e.body && e.bodyInWorld ? e.body.get() : nullptr;
}

// Each slot's shape points back at its slot (see BulletWorld::rebuild).
const ColliderSlot* slotOfShape(const btCollisionShape* shape) {
    return shape ? static_cast<const ColliderSlot*>(shape->getUserPointer()) : nullptr;
}

// Bullet's hook for the children of a compound body, one pair of shapes at a time.
bool childShapesMeet(const btCollisionShape* a, const btCollisionShape* b) {
    const ColliderSlot* sa = slotOfShape(a);
    const ColliderSlot* sb = slotOfShape(b);
    return !(sa && sb && ignores(*sa, sb));
}

void link(ColliderSlot& s, ColliderSlot* other, bool on) {
    std::vector<ColliderSlot*>& v = s.ignored;
    auto at = std::lower_bound(v.begin(), v.end(), other, std::less<>{});
    if (on)
        v.insert(at, other);
    else
        v.erase(at);
    markIgnoring(*s.entry);
}

// What a pair passed by has in place of Bullet's collision algorithm: no work, and one
// empty manifold from the first time the pair is looked at to its end, as Bullet's
// algorithm for two convex shapes keeps its own.
class PassThroughAlgorithm final : public btCollisionAlgorithm {
public:
    PassThroughAlgorithm(btDispatcher& dispatcher, const btCollisionObject* a, const btCollisionObject* b)
        : btCollisionAlgorithm(constructionInfo(dispatcher)), manifold(dispatcher.getNewManifold(a, b)) {}
    ~PassThroughAlgorithm() override { m_dispatcher->releaseManifold(manifold); }
    void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*, const btDispatcherInfo&,
                          btManifoldResult*) override {}
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray&) override {}  // never a point to report

private:
    static btCollisionAlgorithmConstructionInfo constructionInfo(btDispatcher& dispatcher) {
        btCollisionAlgorithmConstructionInfo ci;
        ci.m_dispatcher1 = &dispatcher;
        return ci;
    }
    btPersistentManifold* manifold;
};

// Bullet asks the dispatcher whether a pair responds both when it gathers the solver's
// contacts and when it sweeps a fast body (the drum's own continuous test).
class GameDispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
        if (a->getUserIndex2() == kIgnoresSome && b->getUserIndex2() == kIgnoresSome && BulletWorld::ignoresAll(a, b))
            return false;
        return btCollisionDispatcher::needsResponse(a, b);
    }

    // Bullet hands every pair to the near callback through a callback object, and the near
    // callback (ours, as Bullet's own) passes over a pair with neither side active at once:
    // most pairs, resting crates on the ground. Those are passed over here before any call;
    // the rest go to the near callback in the pair cache's order, as Bullet sends them (the
    // near callback never removes a pair).
    void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override {
        if (info.m_deterministicOverlappingPairs || dispatcher != this ||
            !dynamic_cast<btHashedOverlappingPairCache*>(cache)) {
            btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
            return;
        }
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        const btNearCallback nearCallback = getNearCallback();
        for (int i = 0; i < pairs.size(); ++i) {
            btBroadphasePair& pair = pairs[i];
            const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (!a->isActive() && !b->isActive()) continue;
            nearCallback(pair, *this, info);
        }
    }
};

}  // namespace

std::unique_ptr<btCollisionDispatcher> makeDispatcher(btCollisionConfiguration& config) {
    return std::make_unique<GameDispatcher>(&config);
}

bool passThrough(btBroadphasePair& pair, btCollisionDispatcher& dispatcher) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!BulletWorld::ignoresAll(a, b)) return false;
    // Made where Bullet would make its own algorithm, so the manifold comes at the same
    // moment; a pair whose ignore was set after it began is cleaned first (setIgnored).
    if (!pair.m_algorithm && dispatcher.needsCollision(a, b))
        pair.m_algorithm =
            new (dispatcher.allocateCollisionAlgorithm(sizeof(PassThroughAlgorithm))) PassThroughAlgorithm(dispatcher, a, b);
    return true;
}

void markIgnoring(BodyEntry& e) {
    bool body = false;
    for (auto& s : e.slots) {
        const bool some = !s->ignored.empty();
        if (s->object) s->object->setUserIndex2(some ? kIgnoresSome : 0);
        if (s->childIndex >= 0 && some) body = true;
    }
    if (e.body) e.body->setUserIndex2(body ? kIgnoresSome : 0);
}

// Bullet's hooks are process-wide; they only read the shapes they are given.
void installIgnoredPairHooks() {
    static std::once_flag set;
    std::call_once(set, [] {
        gCompoundChildShapePairCallback = childShapesMeet;
        gCompoundCompoundChildShapePairCallback = childShapesMeet;
    });
}

bool BulletWorld::ignoresAll(const btCollisionObject* x, const btCollisionObject* y) {
    return everySlotOf(x, [y](const ColliderSlot& sx) {
        return !sx.ignored.empty() && everySlotOf(y, [&sx](const ColliderSlot& sy) { return ignores(sx, &sy); });
    });
}

void BulletWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    std::erase_if(pendingIgnores, [&](const PendingIgnore& p) {
        return (p.a == &a && p.b == &b) || (p.a == &b && p.b == &a);
    });
    auto* sa = static_cast<ColliderSlot*>(a.handle);
    auto* sb = static_cast<ColliderSlot*>(b.handle);
    if (sa && sb)
        setIgnored(*sa, *sb, ignore);
    else if (ignore)
        pendingIgnores.push_back({&a, &b, a.gameObject().life(), b.gameObject().life()});
}

bool BulletWorld::collisionIgnored(const Collider& a, const Collider& b) const {
    const auto* sa = static_cast<const ColliderSlot*>(a.handle);
    const auto* sb = static_cast<const ColliderSlot*>(b.handle);
    if (sa && sb) return ignores(*sa, sb);
    for (const PendingIgnore& p : pendingIgnores)
        if (((p.a == &a && p.b == &b) || (p.a == &b && p.b == &a)) && p.lifeA->alive && p.lifeB->alive) return true;
    return false;
}

// A collider came into the world: the pairs named before it was there that now have both.
void BulletWorld::takePendingIgnores() {
    std::erase_if(pendingIgnores, [this](const PendingIgnore& p) {
        if (!p.lifeA->alive || !p.lifeB->alive) return true;  // one went before it came
        auto* sa = static_cast<ColliderSlot*>(p.a->handle);
        auto* sb = static_cast<ColliderSlot*>(p.b->handle);
        if (!sa || !sb) return false;
        setIgnored(*sa, *sb, true);
        return true;
    });
}

void BulletWorld::setIgnored(ColliderSlot& a, ColliderSlot& b, bool ignore) {
    if (ignores(a, &b) == ignore) return;
    link(a, &b, ignore);
    link(b, &a, ignore);
    btCollisionObject* oa = objectInWorld(a);
    btCollisionObject* ob = objectInWorld(b);
    if (!oa || !ob || oa == ob) return;
    btOverlappingPairCache& cache = *world->getPairCache();
    btBroadphasePair* pair = cache.findPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle());
    if (pair && pair->m_algorithm &&
        (ignoresAll(oa, ob) || dynamic_cast<PassThroughAlgorithm*>(pair->m_algorithm))) {
        // Passed by from now on, or no longer: the next look makes the algorithm it needs.
        cache.cleanOverlappingPair(*pair, dispatcher.get());
    } else if (pair && pair->m_algorithm && ignore) {
        // A body with other colliders that still meet: only the manifolds of these two go
        // (a compound keeps one per pair of children), and the child filter keeps them empty.
        manifoldScratch.resize(0);
        pair->m_algorithm->getAllContactManifolds(manifoldScratch);
        for (int m = 0; m < manifoldScratch.size(); ++m) {
            btPersistentManifold* man = manifoldScratch[m];
            if (man->getNumContacts() == 0) continue;
            const btManifoldPoint& p = man->getContactPoint(0);
            const ColliderSlot* s0 = resolve(man->getBody0(), p.m_index0);
            const ColliderSlot* s1 = resolve(man->getBody1(), p.m_index1);
            if (s0 && s1 && ignores(*s0, s1)) man->clearManifold();
        }
    }
    // Either way both are woken, so the pair is looked at afresh in the next step and not
    // carried over as resting: one that passes through now ends there, with its exits (and
    // a body resting on the other falls); one that meets again begins at once.
    for (ColliderSlot* s : {&a, &b}) {
        if (s->object)
            wakeSlot(*s);
        else
            s->entry->body->activate();
    }
}

// A collider leaves for good: its partners forget it.
void BulletWorld::unlinkIgnored(ColliderSlot& s) {
    for (ColliderSlot* other : s.ignored) link(*other, &s, false);
    s.ignored.clear();
    markIgnoring(*s.entry);
}

}  // namespace dr::physics
