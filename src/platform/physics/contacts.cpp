// Contact bookkeeping: which colliders touch after a step, what changed since the step
// before, and the enter, stay and exit events that follow, delivered with care for
// handlers that destroy or switch things off.
#include "platform/physics/bullet_world.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <cmath>

namespace dr::physics {

namespace {

// A solid contact counts while the gap is at most this (Bullet keeps points a little
// beyond touching); a trigger needs a real overlap.
constexpr float kSolidTouch = 0.02f;
constexpr float kTriggerTouch = 0.0f;
// Below the terrain surface counts as inside it, down to this depth under its base.
constexpr float kTerrainDepth = 50.0f;

bool samePair(const PairContact& x, const PairContact& y) { return x.a == y.a && x.b == y.b && x.trigger == y.trigger; }

}  // namespace

ColliderSlot* BulletWorld::resolve(const btCollisionObject* o, int childIndex) const {
    if (auto* s = slotOf(o)) return s->collider ? s : nullptr;
    BodyEntry* e = entryOf(o);
    if (!e) return nullptr;
    const int want = e->compound ? childIndex : 0;
    ColliderSlot* first = nullptr;
    for (auto& s : e->slots) {
        if (s->childIndex < 0 || !s->collider) continue;
        if (s->childIndex == want) return s.get();
        if (!first) first = s.get();
    }
    return first;
}

bool BulletWorld::awake(const btCollisionObject* o) const {
    if (const ColliderSlot* s = slotOf(o)) return s->movedStep == stepCount;
    return o->isActive();
}

bool BulletWorld::triggerTouchesTerrain(const ColliderSlot& trigger, const ColliderSlot& terrain) const {
    if (!terrain.terrainData || !trigger.object) return false;
    btVector3 mn, mx;
    trigger.object->getCollisionShape()->getAabb(trigger.object->getWorldTransform(), mn, mx);
    const Vec3 base = terrain.terrainBase;
    const Vec3 size = terrain.terrainSize;
    const TerrainData& d = *terrain.terrainData;
    float x0 = float(mn.x()) - base.x, x1 = float(mx.x()) - base.x;
    float z0 = float(mn.z()) - base.z, z1 = float(mx.z()) - base.z;
    if (x1 < 0 || z1 < 0 || x0 > size.x || z0 > size.z) return false;
    if (float(mx.y()) < base.y - kTerrainDepth) return false;
    x0 = std::clamp(x0, 0.0f, size.x);
    x1 = std::clamp(x1, 0.0f, size.x);
    z0 = std::clamp(z0, 0.0f, size.z);
    z1 = std::clamp(z1, 0.0f, size.z);
    const float bottom = float(mn.y()) - base.y;
    // The highest point of the surface over the trigger's footprint: its corners and the
    // samples inside it (coarsely for a very large trigger).
    float top = std::max({d.interpolatedHeight(x0, z0), d.interpolatedHeight(x1, z0), d.interpolatedHeight(x0, z1),
                          d.interpolatedHeight(x1, z1)});
    if (bottom <= top) return true;
    const int res = d.heightmapResolution();
    const float dx = size.x / float(res - 1), dz = size.z / float(res - 1);
    const int c0 = int(std::ceil(x0 / dx)), c1 = int(std::floor(x1 / dx));
    const int r0 = int(std::ceil(z0 / dz)), r1 = int(std::floor(z1 / dz));
    const int stride = std::max(1, std::max(c1 - c0, r1 - r0) / 64);
    for (int r = r0; r <= r1; r += stride)
        for (int c = c0; c <= c1; c += stride)
            if (bottom <= d.getHeight(c, r)) return true;
    return false;
}

void BulletWorld::addPoint(ColliderSlot* s0, ColliderSlot* s1, const btManifoldPoint& p, bool keepPoint) {
    PointRecord r;
    r.a = s0;
    r.b = s1;
    r.keep = keepPoint;
    const bool swapped = sortsBefore(s1, s0);
    if (swapped) std::swap(r.a, r.b);
    if (!keepPoint) {
        // Only the pair counts (a trigger, or a pair at rest): no point to work out.
        manifoldPoints.push_back(r);
        return;
    }
    // Bullet's normal points from body 1 towards body 0.
    Vec3 n = fromBt(p.m_normalWorldOnB);
    if (swapped) n = -n;
    r.point.point = fromBt((p.m_positionWorldOnA + p.m_positionWorldOnB) * btScalar(0.5));
    r.point.normal = n;
    r.point.separation = float(p.getDistance());
    manifoldPoints.push_back(r);
}

void BulletWorld::gatherContacts() {
    current.clear();
    fresh.clear();
    points.clear();
    btBroadphasePairArray& pairs = world->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& pair = pairs[i];
        auto* oa = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* ob = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        ColliderSlot* sa = slotOf(oa);
        ColliderSlot* sb = slotOf(ob);
        if (isTriggerTerrainPair(sa, sb)) {
            if (ignores(*sa, sb)) continue;
            // A trigger and terrain that both rest touch as they did (heights written since
            // wake the terrain): carried over below.
            if (resting(*sa) && resting(*sb)) continue;
            const bool aIsTrigger = sa->trigger();
            if (sa->collider && sb->collider && triggerTouchesTerrain(aIsTrigger ? *sa : *sb, aIsTrigger ? *sb : *sa)) {
                PairContact pc;
                pc.trigger = true;
                pc.awake = awake(oa) || awake(ob);
                pc.byOverlap = true;
                pc.a = sa;
                pc.b = sb;
                if (sortsBefore(sb, sa)) std::swap(pc.a, pc.b);
                fresh.push_back(pc);
            }
            continue;
        }
        if (!pair.m_algorithm) continue;
        // Its pairs are carried over from the last step below.
        if (resting(oa) && resting(ob)) continue;
        manifoldScratch.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifoldScratch);
        for (int m = 0; m < manifoldScratch.size(); ++m) {
            const btPersistentManifold* man = manifoldScratch[m];
            const int n = man->getNumContacts();
            if (n == 0) continue;
            const bool moving = awake(man->getBody0()) || awake(man->getBody1());
            manifoldPoints.clear();
            for (int k = 0; k < n; ++k) {
                const btManifoldPoint& p = man->getContactPoint(k);
                ColliderSlot* s0 = resolve(man->getBody0(), p.m_index0);
                ColliderSlot* s1 = resolve(man->getBody1(), p.m_index1);
                if (!s0 || !s1 || s0->entry == s1->entry) continue;
                const bool trigger = s0->trigger() || s1->trigger();
                if (p.getDistance() > (trigger ? kTriggerTouch : kSolidTouch)) continue;
                addPoint(s0, s1, p, !trigger && moving);
            }
            // Group the manifold's points by collider pair (a compound shares one manifold).
            for (std::size_t k = 0; k < manifoldPoints.size(); ++k) {
                if (!manifoldPoints[k].a) continue;
                PairContact pc;
                pc.a = manifoldPoints[k].a;
                pc.b = manifoldPoints[k].b;
                pc.trigger = pc.a->trigger() || pc.b->trigger();
                pc.awake = moving;
                pc.byOverlap = true;
                pc.firstPoint = int(points.size());
                for (std::size_t j = k; j < manifoldPoints.size(); ++j)
                    if (manifoldPoints[j].a == pc.a && manifoldPoints[j].b == pc.b) {
                        if (manifoldPoints[j].keep) points.push_back(manifoldPoints[j].point);
                        manifoldPoints[j].a = nullptr;
                    }
                pc.pointCount = int(points.size()) - pc.firstPoint;
                fresh.push_back(pc);
            }
        }
    }
    fresh.insert(fresh.end(), swept.begin(), swept.end());
    std::stable_sort(fresh.begin(), fresh.end(), PairOrder{});
    // One record per pair: a pair seen by the sweep and the overlap, or by two manifolds.
    // It is awake and from a manifold when either finding is.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (kept > 0 && samePair(fresh[kept - 1], fresh[i])) {
            fresh[kept - 1].awake = fresh[kept - 1].awake || fresh[i].awake;
            fresh[kept - 1].byOverlap = fresh[kept - 1].byOverlap || fresh[i].byOverlap;
            continue;
        }
        fresh[kept++] = fresh[i];
    }
    fresh.resize(kept);
    // The pairs of resting objects, as the last step found them (in order already), and
    // this step's others: merged into one sorted list. The two never share a pair, as a
    // pair of colliders is one pair of collision objects.
    freshAt.clear();
    previousLeft.clear();
    std::size_t j = 0;
    for (std::size_t i = 0; i < previous.size(); ++i) {
        const PairContact& p = previous[i];
        if (p.ended || !p.byOverlap || !resting(*p.a) || !resting(*p.b)) {
            previousLeft.push_back(i);
            continue;
        }
        for (; j < fresh.size() && pairLess(fresh[j], p); ++j) {
            freshAt.push_back(current.size());
            current.push_back(fresh[j]);
        }
        PairContact& c = current.emplace_back(p);
        c.awake = false;
        c.firstPoint = 0;
        c.pointCount = 0;
    }
    for (; j < fresh.size(); ++j) {
        freshAt.push_back(current.size());
        current.push_back(fresh[j]);
    }
}

void BulletWorld::diffContacts() {
    events.clear();
    // Enter and stay events point into `current`, which becomes `previous` below. Pairs
    // carried over at rest are in both lists, keep what they heard and send nothing: only
    // the others are compared, in the same order.
    for (int pass = 0; pass < 2; ++pass) {
        const bool triggers = pass == 0;
        std::size_t i = 0, j = 0;
        while (i < previousLeft.size() || j < freshAt.size()) {
            const PairContact* old = i < previousLeft.size() ? &previous[previousLeft[i]] : nullptr;
            PairContact* now = j < freshAt.size() ? &current[freshAt[j]] : nullptr;
            const bool takeOld = !now || (old && pairLess(*old, *now));
            const bool takeNew = !old || (now && pairLess(*now, *old));
            if (takeOld) {
                ++i;
                if (old->trigger != triggers || old->ended) continue;
                PairContact gone = *old;
                gone.pointCount = 0;
                events.push_back({EventKind::Exit, 0, gone});
            } else if (takeNew) {
                if (now->trigger == triggers) events.push_back({EventKind::Enter, freshAt[j], {}});
                ++j;
            } else {
                now->heardA = old->heardA;
                now->heardB = old->heardB;
                if (now->trigger == triggers && !old->ended && now->awake)
                    events.push_back({EventKind::Stay, freshAt[j], {}});
                ++i;
                ++j;
            }
        }
    }
    previous.swap(current);
}

void BulletWorld::exitsForRemovedSlot(ColliderSlot& s) {
    std::vector<std::size_t> ended;
    for (std::size_t i = 0; i < previous.size(); ++i) {
        PairContact& p = previous[i];
        if ((p.a == &s || p.b == &s) && !p.ended) {
            p.ended = true;
            ended.push_back(i);
        }
    }
    // Trigger pairs first, as in a step.
    std::stable_partition(ended.begin(), ended.end(), [&](std::size_t i) { return previous[i].trigger; });
    for (std::size_t i : ended) {
        PairContact p = previous[i];
        p.pointCount = 0;
        p.ended = false;  // this copy carries the exit
        const bool otherIsA = p.b == &s;
        const ColliderSlot* other = otherIsA ? p.a : p.b;
        if (other->collider && !other->entry->object->isMarkedForDestroy()) deliver(EventKind::Exit, p, otherIsA);
    }
}

void BulletWorld::dropPairsOf(ColliderSlot& s) {
    for (PairContact& p : previous)
        if (p.a == &s || p.b == &s) p.ended = true;
    for (ContactEvent& ev : events)
        if (ev.kind == EventKind::Exit && (ev.pair.a == &s || ev.pair.b == &s)) ev.pair.ended = true;
    // Pending events point into the list by index: it is compacted once they are delivered.
    if (!dispatching && events.empty()) compactPairs();
}

void BulletWorld::compactPairs() {
    previous.erase(std::remove_if(previous.begin(), previous.end(), [](const PairContact& p) { return p.ended; }),
                   previous.end());
}

void BulletWorld::deliver(EventKind kind, PairContact& pair, bool toA) {
    if (pair.ended) return;  // a collider of it was removed since the step
    ColliderSlot* self = toA ? pair.a : pair.b;
    ColliderSlot* other = toA ? pair.b : pair.a;
    bool& heard = toA ? pair.heardA : pair.heardB;
    if (!self->collider || !other->collider) return;
    // A side that heard a pair begin hears it end, whatever became of the tags meanwhile.
    if (kind != EventKind::Exit && !tagsMeet(*self->collider, *other->collider)) return;
    BodyEntry& se = *self->entry;
    BodyEntry& oe = *other->entry;
    if (!se.life->alive || !se.object->activeInHierarchy()) return;
    if (kind == EventKind::Exit) {
        if (!heard) return;
        heard = false;
    } else {
        // Something earlier in this dispatch switched a side off: its exit comes next step.
        if (!oe.life->alive || !oe.object->activeInHierarchy()) return;
        if (!self->collider->enabled || !other->collider->enabled) return;
        if (!heard) kind = EventKind::Enter;
        heard = true;
    }
    GameObject& obj = *se.object;
    Collider& otherCollider = *other->collider;
    // Most sides have no component that listens (a crate resting on the road).
    static constexpr std::uint8_t kHooks[2][3] = {
        {Component::kCollisionEnterHook, Component::kCollisionStayHook, Component::kCollisionExitHook},
        {Component::kTriggerEnterHook, Component::kTriggerStayHook, Component::kTriggerExitHook}};
    const std::uint8_t hook = kHooks[pair.trigger ? 1 : 0][int(kind)];
    bool listened = false;
    for (const auto& c : obj.allComponents())
        if (!(c->emptyContactHooks() & hook)) {
            listened = true;
            break;
        }
    if (!listened) return;
    if (pair.trigger) {
        for (std::size_t i = 0; i < obj.allComponents().size(); ++i) {
            Component* c = obj.allComponents()[i].get();
            if (c->emptyContactHooks() & hook) continue;
            switch (kind) {
            case EventKind::Enter: c->onTriggerEnter(otherCollider); break;
            case EventKind::Stay: c->onTriggerStay(otherCollider); break;
            case EventKind::Exit: c->onTriggerExit(otherCollider); break;
            }
        }
        return;
    }
    // A handler that removes a collider hears nested exits: those get their own record.
    Collision nested;
    Collision& col = deliveryDepth == 0 ? collisionScratch : nested;
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{++deliveryDepth};
    col.collider = &otherCollider;
    col.gameObject = oe.object;
    col.relativeVelocity = (se.body ? se.stepVelocity : Vec3{0}) - (oe.body ? oe.stepVelocity : Vec3{0});
    col.contacts.clear();
    for (int k = 0; k < pair.pointCount; ++k) {
        ContactPoint cp = points[std::size_t(pair.firstPoint + k)];
        if (!toA) cp.normal = -cp.normal;
        col.contacts.push_back(cp);
    }
    for (std::size_t i = 0; i < obj.allComponents().size(); ++i) {
        Component* c = obj.allComponents()[i].get();
        if (c->emptyContactHooks() & hook) continue;
        switch (kind) {
        case EventKind::Enter: c->onCollisionEnter(col); break;
        case EventKind::Stay: c->onCollisionStay(col); break;
        case EventKind::Exit: c->onCollisionExit(col); break;
        }
    }
}

void BulletWorld::dispatchContacts() {
    dispatching = true;
    for (std::size_t i = 0; i < events.size(); ++i) {
        ContactEvent& ev = events[i];
        PairContact& pair = ev.kind == EventKind::Exit ? ev.pair : previous[ev.index];
        deliver(ev.kind, pair, true);
        deliver(ev.kind, pair, false);
    }
    dispatching = false;
    events.clear();
    compactPairs();
    retiredSlots.clear();
    retiredEntries.clear();
}

}  // namespace dr::physics
