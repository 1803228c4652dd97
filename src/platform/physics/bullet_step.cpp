// One step: following what code moved, simulating, and writing the dynamic bodies' poses
// back to their transforms.
#include "platform/physics/bullet_world.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <cstddef>

namespace dr::physics {

// The byte checks read runs of fields as one block: they must have no gaps.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Collider, friction) == offsetof(Collider, center) + sizeof(Vec3));
static_assert(offsetof(CapsuleCollider, height) == offsetof(CapsuleCollider, radius) + sizeof(float) &&
              offsetof(CapsuleCollider, direction) == offsetof(CapsuleCollider, radius) + 2 * sizeof(float));
static_assert(offsetof(CylinderCollider, height) == offsetof(CylinderCollider, radius) + sizeof(float) &&
              offsetof(CylinderCollider, direction) == offsetof(CylinderCollider, radius) + 2 * sizeof(float));
static_assert(offsetof(Rigidbody, drag) == offsetof(Rigidbody, mass) + 4 &&
              offsetof(Rigidbody, angularDrag) == offsetof(Rigidbody, mass) + 8 &&
              offsetof(Rigidbody, useGravity) == offsetof(Rigidbody, mass) + 12 &&
              offsetof(Rigidbody, isKinematic) == offsetof(Rigidbody, mass) + 13 &&
              offsetof(Rigidbody, continuousCollision) == offsetof(Rigidbody, mass) + 14 &&
              offsetof(Rigidbody, constraints) == offsetof(Rigidbody, mass) + 15 &&
              15 + sizeof(Constraints) == kBodyValueBytes &&
              offsetof(Rigidbody, restitution) == offsetof(Rigidbody, friction) + 4);
static_assert(offsetof(Transform, localRotation) == offsetof(Transform, localPosition) + sizeof(Vec3) &&
              offsetof(Transform, localScale) == offsetof(Transform, localRotation) + sizeof(Quat) &&
              offsetof(PoseSource, rotation) == offsetof(PoseSource, position) + sizeof(Vec3) &&
              offsetof(PoseSource, scale) == offsetof(PoseSource, rotation) + sizeof(Quat) &&
              kPoseBytes == offsetof(PoseSource, scale) + sizeof(Vec3) - offsetof(PoseSource, position));
// The checks' fields of an entry lie in its first three cache lines.
static_assert(offsetof(BodyEntry, activeStep) + sizeof(unsigned) <= 64 && offsetof(BodyEntry, settingsSeen) < 64 &&
              offsetof(BodyEntry, stepVelocity) + sizeof(Vec3) <= 3 * 64);
static_assert(offsetof(ColliderSlot, entry) + sizeof(BodyEntry*) <= 64 &&
              offsetof(ColliderSlot, key) + offsetof(ShapeKey, direction) <= 2 * 64);
#pragma GCC diagnostic pop

void BulletWorld::step(float dt) {
    lastDt = dt;
    ++stepCount;
    // Events of the last step never dispatched are dropped with their ended pairs.
    events.clear();
    compactPairs();
    flushDirty();
    for (std::size_t i = 0; i < terrainSlots.size(); ++i) checkTerrain(*terrainSlots[i]);
    syncFromTransforms(dt);
    sweepMovedColliders();
    world->stepSimulation(dt, 0, dt);
    for (ColliderSlot* s : wokenSlots)
        if (s->object) s->object->setActivationState(ISLAND_SLEEPING);
    wokenSlots.clear();
    writeBack();
    gatherContacts();
    diffContacts();
}

void BulletWorld::moveSlots(BodyEntry& e, const btTransform& pose, bool sweep, bool triggersOnly) {
    for (auto& s : e.slots) {
        if (!s->object || (triggersOnly && !s->trigger())) continue;
        const btTransform to = s->terrain() ? terrainPose(*s, e.lastPos) : pose * s->offset;
        if (s->terrain()) s->terrainBase = e.lastPos;
        if (sweep && !s->sweep) {
            s->sweep = true;
            sweepSlots.push_back(s.get());
            s->sweepFrom = s->object->getWorldTransform();
        }
        s->object->setWorldTransform(to);
        if (s->inWorld) {
            world->updateSingleAabb(s->object.get());
            wakeSlot(*s);
        }
    }
}

void BulletWorld::teleport(BodyEntry& e, Vec3 p, Quat q) {
    const btTransform pose = poseOf(p, q);
    e.lastPos = p;
    e.lastRot = q;
    if (e.body) {
        const btTransform from = e.body->getWorldTransform();
        e.body->setWorldTransform(pose);
        e.body->setInterpolationWorldTransform(pose);
        if (e.rb && e.rb->isKinematic) {
            // A kinematic body moved by code is a teleport: no velocity of its own.
            e.body->setActivationState(ACTIVE_TAG);
            e.body->setDeactivationTime(0);
            for (auto& s : e.slots)
                if (s->childIndex >= 0 && !s->sweep) {
                    s->sweep = true;
                    sweepSlots.push_back(s.get());
                    s->sweepFrom = from * s->offset;
                }
        } else {
            e.body->activate(true);
        }
        if (e.bodyInWorld) world->updateSingleAabb(e.body.get());
    }
    moveSlots(e, pose, true, false);
}

namespace {

constexpr std::size_t kSyncAhead = 4;

void prefetchSyncReads(const BodyEntry& e, std::uint64_t quietEpoch) {
    e.object->prefetchActivity();
    __builtin_prefetch(&e.object->transform.localPosition);
    if (e.body) __builtin_prefetch(&e.body->getLinearVelocity());
    // A quiet entry's colliders and Rigidbody are not read.
    if (e.quietIn == quietEpoch) return;
    if (const ColliderSlot* s = e.firstSlot) {
        __builtin_prefetch(s);
        const char* c = reinterpret_cast<const char*>(e.firstCollider);
        __builtin_prefetch(c);
        __builtin_prefetch(c + 64);
    }
    if (e.rb) __builtin_prefetch(&e.rb->mass);
}

}  // namespace

void BulletWorld::syncFromTransforms(float dt) {
    if (std::memcmp(&dt, &syncedDt, sizeof dt) != 0 || std::memcmp(&gravityValue, &syncedGravity, sizeof(Vec3)) != 0) {
        syncedDt = dt;
        syncedGravity = gravityValue;
        ++stepInputs;
    }
    // Code changes a collider or a Rigidbody rarely: in most steps nothing the checks below
    // read has changed since the last one, and an entry whose checks all held then holds now.
    const std::uint64_t changes = physicsValueChanges.load(std::memory_order_relaxed);
    if (changes != quietChanges || stepInputs != quietInputs) {
        quietChanges = changes;
        quietInputs = stepInputs;
        ++quietEpoch;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t count = entries.size();
        // Nearly every entry rests and its check is a few comparisons, so the walk waits on
        // memory: the entry, its object, collider, Rigidbody and body are scattered over the
        // heap. They are asked for ahead: an entry eight places on, and what the entry four
        // places on points at (asked for four entries ago, so it is there to read now).
        if (i + 2 * kSyncAhead < count) {
            const char* far = reinterpret_cast<const char*>(entries[i + 2 * kSyncAhead].get());
            __builtin_prefetch(far);
            __builtin_prefetch(far + 64);
            __builtin_prefetch(far + 128);
        }
        if (i + kSyncAhead < count) prefetchSyncReads(*entries[i + kSyncAhead], quietEpoch);
        BodyEntry& e = *entries[i];
        const bool present = e.object->activeInHierarchy();
        if (present != e.present) {
            e.present = present;
            if (!present) {
                takeOut(e);
                continue;
            }
            rebuild(e);  // back in, at wherever code has put it meanwhile
        }
        if (!present) continue;

        const Transform& t = e.object->transform;
        const std::uint64_t parentVersion = parentVersionOf(t);
        // Unmoved since the last sync (most objects: sleeping crates, props): its position,
        // rotation and scale are the ones the physics has.
        const bool unmoved = e.syncedValid && (samePoseBytes(t, parentVersion, e.synced) ||
                                                samePoseSource(t, parentVersion, e.synced));
        bool needRebuild = !unmoved && lossyScale(t) != e.lastScale;
        // Whether every check below held by its bytes alone (so holds again until something
        // it reads changes).
        const bool wasQuiet = e.quietIn == quietEpoch;
        bool quiet = true;
        const std::uint32_t checkedSlots = wasQuiet ? 0 : e.slotCount;
        for (std::uint32_t k = 0; k < checkedSlots; ++k) {
            if (needRebuild) break;
            ColliderSlot* s = k == 0 ? e.firstSlot : e.slots[k].get();
            if (!shapeBytesHold(*s)) {
                quiet = false;
                if (!shapeHolds(*s->collider, s->kind, e.lastScale, s->key)) {
                    needRebuild = true;
                    break;
                }
                rememberShape(*s);
            }
            const bool enabled = s->collider->enabled;
            if (enabled == s->wantEnabled) continue;
            quiet = false;
            s->wantEnabled = enabled;
            if (partOfBody(e, *s)) {
                needRebuild = true;  // the body's shape changes
            } else if (s->object) {
                if (!enabled && s->inWorld) {
                    leaveWorld(*s);
                } else if (enabled) {
                    putIn(e);
                }
            }
        }
        if (!wasQuiet && e.body && e.rb && !settingsBytesHold(e, stepInputs)) {
            quiet = false;
            if (settingsHold(e, dt, gravityValue))
                rememberSettings(e, stepInputs);
            else if (!applySettings(e, dt, false))
                needRebuild = true;
        }
        if (!wasQuiet && quiet && !needRebuild) e.quietIn = quietEpoch;
        if (needRebuild) {
            rebuild(e);
        } else if (!unmoved) {
            const Vec3 p = t.position();
            const Quat q = t.rotation();
            if (p != e.lastPos || q != e.lastRot) teleport(e, p, q);
        }
        if (e.body) {
            e.stepVelocity = fromBt(e.body->getLinearVelocity());
            e.freezeRef = e.lastPos;
        }
        // lastPos, lastRot and lastScale are now the transform's (a NaN never is).
        if (!unmoved || needRebuild) {
            e.synced = {t.localPosition, t.localRotation, t.localScale, t.parent(), parentVersion};
            e.syncedValid = e.lastPos == e.lastPos && e.lastRot == e.lastRot && e.lastScale == e.lastScale;
        }
    }
}

void BulletWorld::writeBack() {
    for (auto& ep : entries) {
        BodyEntry& e = *ep;
        // Asleep is the common answer: asked before the Rigidbody is read.
        if (!e.bodyInWorld || !e.body || !e.body->isActive() || !e.dynamic()) continue;
        btRigidBody& b = *e.body;
        btTransform tr = b.getWorldTransform();
        Vec3 p = fromBt(tr.getOrigin());
        const Constraints& c = e.rb->constraints;
        if (c.freezePositionX || c.freezePositionY || c.freezePositionZ) {
            // Frozen axes stay where the step began, whatever contacts did.
            btVector3 v = b.getLinearVelocity();
            const bool f[3] = {c.freezePositionX, c.freezePositionY, c.freezePositionZ};
            for (int k = 0; k < 3; ++k)
                if (f[k]) {
                    p[k] = e.freezeRef[k];
                    v[k] = 0;
                }
            b.setLinearVelocity(v);
            tr.setOrigin(toBt(p));
            b.setWorldTransform(tr);
            b.setInterpolationWorldTransform(tr);
        }
        const Quat q = fromBt(tr.getRotation());
        Transform& t = e.object->transform;
        t.setPosition(p);
        t.setRotation(q);
        e.lastPos = t.position();
        e.lastRot = t.rotation();
        e.syncedValid = false;
        moveSlots(e, tr, e.rb->continuousCollision, true);
    }
}

}  // namespace dr::physics
