// Sweeps: a collider moved by code or by a fast body since the last step is swept along
// its way, so triggers it passed through in one step still hear of it.
#include "platform/physics/bullet_world.hpp"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cmath>

namespace dr::physics {

namespace {

// Collects every object a moved collider passes through.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    const BodyEntry* self = nullptr;
    std::vector<std::pair<const btCollisionObject*, int>>* hits = nullptr;
    // Objects whose every hit would be dropped: not swept against (a sweep costs up to
    // tens of microseconds an object, and what it finds on one does not depend on others).
    bool (*dropped)(const void* context, const btCollisionObject* o) = nullptr;
    const void* context = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (ownerOf(o) == self) return false;
        auto* s = BulletWorld::slotOf(o);
        if (s && s->terrain()) return false;
        return !dropped(context, o);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        hits->emplace_back(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        return m_closestHitFraction;  // keep the fraction at 1: every object on the way counts
    }
};

}  // namespace

// A solid's sweep keeps only triggers, so rather than walking the whole broadphase with
// Bullet's sweep, it tests the triggers whose broadphase box comes near the way one by one,
// as Bullet's sweep would (the moving shape's box about its origin, widened for its
// turning, slid from the start to the end; the boxes Bullet's broadphase keeps). What it
// finds does not depend on the order: a wall dragged along beside the road meets a few
// triggers, not every crate on its way.
void BulletWorld::sweepPastTriggers(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                                    btCollisionWorld::ConvexResultCallback& cb) const {
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
    btTransform turn = btTransform::getIdentity();
    turn.setRotation(from.getRotation());
    btVector3 castMin, castMax;
    shape.calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, castMin, castMax);
    btVector3 lo = from.getOrigin(), hi = from.getOrigin();
    lo.setMin(to.getOrigin());
    hi.setMax(to.getOrigin());
    lo += castMin;
    hi += castMax;
    // Room for the rounding of Bullet's own box test: a few more candidates, never fewer.
    const btScalar far = std::max(lo.absolute()[lo.absolute().maxAxis()], hi.absolute()[hi.absolute().maxAxis()]);
    const btScalar slack = btScalar(0.01) + far * btScalar(1e-5);
    lo -= btVector3(slack, slack, slack);
    hi += btVector3(slack, slack, slack);
    for (const ColliderSlot* t : triggersInWorld) {
        btCollisionObject* o = t->object.get();
        auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
        const btDbvtVolume& v = proxy->leaf->volume;
        const btVector3& mn = v.Mins();
        const btVector3& mx = v.Maxs();
        if (mn.x() > hi.x() || mx.x() < lo.x() || mn.y() > hi.y() || mx.y() < lo.y() || mn.z() > hi.z() ||
            mx.z() < lo.z())
            continue;
        if (!cb.needsCollision(proxy)) continue;
        btCollisionWorld::objectQuerySingle(&shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb, 0);
    }
}

// A hit counts only on a collider that is there, that is a trigger when the moved one is
// not, that it does not pass through unseen, whose events with it would be heard, and that
// did not touch it at the last step.
bool BulletWorld::sweepHitDropped(ColliderSlot& s, ColliderSlot* other) const {
    if (!other || (!s.trigger() && !other->trigger()) || ignores(s, other) || !tagsMeet(*s.collider, *other->collider))
        return true;
    PairContact pc;
    pc.trigger = true;
    pc.a = &s;
    pc.b = other;
    if (sortsBefore(other, &s)) std::swap(pc.a, pc.b);
    return std::binary_search(previous.begin(), previous.end(), pc, PairOrder{});
}

// Whether any hit on `o` would be dropped, whichever of its colliders the hit names: a
// trigger the moved collider touched at the last step, most often (the gun's sights
// sliding over what they already see).
bool BulletWorld::sweepHitsDropped(ColliderSlot& s, const btCollisionObject* o) const {
    if (slotOf(o)) return sweepHitDropped(s, resolve(o, -1));
    const BodyEntry* e = entryOf(o);
    if (!e) return true;  // nothing of ours: no hit names a collider
    if (!e->compound) return sweepHitDropped(s, resolve(o, 0));
    for (const auto& c : e->slots)
        if (c->childIndex >= 0 && c->collider && !sweepHitDropped(s, c.get())) return false;
    return true;
}

void BulletWorld::sweepMovedColliders() {
    swept.clear();
    std::vector<std::pair<const btCollisionObject*, int>>& hits = sweepHits;
    // Sweeps only read the world and their pairs are sorted later, so their order is free.
    for (ColliderSlot* sp : sweepSlots) {
        ColliderSlot& s = *sp;
        BodyEntry& e = *s.entry;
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
        const auto& shape = static_cast<const btConvexShape&>(*s.shape);
        SweepCollector cb;
        cb.self = &e;
        const std::pair<const BulletWorld*, ColliderSlot*> context{this, &s};
        cb.context = &context;
        cb.dropped = [](const void* c, const btCollisionObject* o) {
            const auto& [world, slot] = *static_cast<const std::pair<const BulletWorld*, ColliderSlot*>*>(c);
            return world->sweepHitsDropped(*slot, o);
        };
        cb.hits = &hits;
        cb.m_collisionFilterGroup = s.trigger() ? kTriggerGroup : kStaticGroup;
        cb.m_collisionFilterMask = s.trigger() ? kAllGroups : kTriggerGroup;
        hits.clear();
        if (s.trigger())
            world->convexSweepTest(&shape, s.sweepFrom, to, cb);
        else
            sweepPastTriggers(shape, s.sweepFrom, to, cb);
        for (auto& [obj, child] : hits) {
            ColliderSlot* other = resolve(obj, child);
            // Only what it met on the way counts; what it touched before the move is
            // judged by where it ends up.
            if (sweepHitDropped(s, other)) continue;
            PairContact pc;
            pc.trigger = true;
            pc.a = &s;
            pc.b = other;
            if (sortsBefore(other, &s)) std::swap(pc.a, pc.b);
            swept.push_back(pc);
        }
    }
    sweepSlots.clear();
}

}  // namespace dr::physics
