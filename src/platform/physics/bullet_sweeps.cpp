// Sweeps: a collider moved by code or by a fast body since the last step is swept along
// its way, so triggers it passed through in one step still hear of it.
#include "platform/physics/bullet_world.hpp"

#include <algorithm>

namespace dr::physics {

namespace {

// Collects every object a moved collider passes through.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    const BodyEntry* self = nullptr;
    std::vector<std::pair<const btCollisionObject*, int>>* hits = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (ownerOf(o) == self) return false;
        auto* s = BulletWorld::slotOf(o);
        return !(s && s->terrain());
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        hits->emplace_back(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        return m_closestHitFraction;  // keep the fraction at 1: every object on the way counts
    }
};

}  // namespace

void BulletWorld::sweepMovedColliders() {
    swept.clear();
    std::vector<std::pair<const btCollisionObject*, int>>& hits = sweepHits;
    for (auto& ep : entries) {
        BodyEntry& e = *ep;
        for (auto& sp : e.slots) {
            ColliderSlot& s = *sp;
            if (!s.sweep) continue;
            s.sweep = false;
            if (!e.present || !s.shape || !s.shape->isConvex() || !s.collider) continue;
            btTransform to;
            if (s.object) {
                if (!s.inWorld) continue;
                to = s.object->getWorldTransform();
            } else if (e.body && e.bodyInWorld && s.childIndex >= 0) {
                to = e.body->getWorldTransform() * s.offset;
            } else {
                continue;
            }
            // A short move is seen by the overlap at the end pose.
            if ((to.getOrigin() - s.sweepFrom.getOrigin()).length() < smallestHalfExtent(s.key)) continue;
            SweepCollector cb;
            cb.self = &e;
            cb.hits = &hits;
            cb.m_collisionFilterGroup = s.trigger() ? kTriggerGroup : kStaticGroup;
            cb.m_collisionFilterMask = s.trigger() ? kAllGroups : kTriggerGroup;
            hits.clear();
            world->convexSweepTest(static_cast<const btConvexShape*>(s.shape.get()), s.sweepFrom, to, cb);
            for (auto& [obj, child] : hits) {
                ColliderSlot* other = resolve(obj, child);
                if (!other || (!s.trigger() && !other->trigger())) continue;
                PairContact pc;
                pc.trigger = true;
                pc.a = &s;
                pc.b = other;
                if (sortsBefore(other, &s)) std::swap(pc.a, pc.b);
                // Only what it met on the way counts; what it touched before the move is
                // judged by where it ends up.
                if (std::binary_search(previous.begin(), previous.end(), pc, PairOrder{})) continue;
                swept.push_back(pc);
            }
        }
    }
}

}  // namespace dr::physics
