// Bodies: registering colliders and rigidbodies, and building what Bullet simulates from
// them (shapes, compounds, height fields, mass and settings).
#include "platform/physics/bullet_world.hpp"

#include "platform/engine.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

namespace dr::physics {

namespace {

// Bullet's defaults (0.8 m/s) would put a slowly pushed body to sleep.
constexpr float kSleepLinear = 0.12f, kSleepAngular = 0.12f;

// The game's drag is v *= 1 / (1 + drag * dt) per step; Bullet damps v *= (1 - d)^dt.
float bulletDamping(float dragPerSecond, float dt) {
    // Written as a negated test so that a NaN drag also gives no damping; a zero dt would
    // otherwise divide by zero in the exponent.
    if (!(dragPerSecond > 0) || dt <= 0) return 0;
    // Solving (1 - d)^dt = 1 / (1 + drag * dt) for d gives this power. Drag 0.5 at dt 0.02 gives
    // 1.01^-50 = 0.608, so d is 0.392, and the result changes with dt, not with the drag alone.
    return std::clamp(1.0f - std::pow(1.0f + dragPerSecond * dt, -1.0f / dt), 0.0f, 1.0f);
}

}  // namespace

// Finds the object's entry or makes an empty one. `entries` owns each entry on the heap and the
// map holds plain pointers, so references stay good while the vector grows or is reordered.
BodyEntry& BulletWorld::entryFor(GameObject& o) {
    auto it = entryByObject.find(&o);
    if (it != entryByObject.end()) return *it->second;
    auto e = std::make_unique<BodyEntry>();
    e->world = this;
    e->object = &o;
    e->life = o.life();
    // The entry's own place in `entries`, kept current so that dropEntryIfEmpty can remove it
    // without a search.
    e->index = entries.size();
    e->dirty = false;
    BodyEntry& ref = *e;
    entries.push_back(std::move(e));
    entryByObject[&o] = &ref;
    return ref;
}

// The flag keeps an entry from being queued again while it waits. rebuild() clears the flag, and
// flushDirty passes over queued entries whose flag is off, so a stale place in the queue costs
// nothing.
void BulletWorld::markDirty(BodyEntry& e) {
    if (e.dirty) return;
    e.dirty = true;
    dirtyEntries.push_back(&e);
}

void BulletWorld::addRigidbody(Rigidbody& rb) {
    if (rb.handle) return;
    BodyEntry& e = entryFor(rb.gameObject());
    // The ignored Rigidbody keeps a null handle, so removeRigidbody later returns early for it and
    // leaves the first one's body alone.
    if (e.rb) {
        engine.log.warning("A second Rigidbody on " + e.object->name + " is ignored");
        return;
    }
    e.rb = &rb;
    e.settingsSeen = false;
    e.quietIn = 0;
    rb.handle = &e;
    markDirty(e);
}

void BulletWorld::removeRigidbody(Rigidbody& rb) {
    auto* e = static_cast<BodyEntry*>(rb.handle);
    rb.handle = nullptr;
    if (!e || e->rb != &rb) return;
    // The Bullet world holds a plain pointer to the body, and the body one to its shape: leave the
    // world first, then free the body, then the compound or placeholder it used.
    takeOut(*e);
    e->body.reset();
    e->compound.reset();
    e->placeholder.reset();
    e->rb = nullptr;
    e->settingsSeen = false;
    e->quietIn = 0;
    // The remaining colliders were built as parts of the body and need objects of their own, which
    // the rebuild gives them.
    markDirty(*e);
    // Must come last, since it may destroy the entry; it also takes the entry out of the dirty
    // queue that the line above put it in.
    dropEntryIfEmpty(*e);
}

void BulletWorld::addCollider(Collider& c) {
    if (c.handle) return;
    BodyEntry& e = entryFor(c.gameObject());
    auto s = std::make_unique<ColliderSlot>();
    s->collider = &c;
    s->entry = &e;
    s->id = nextSlotId++;
    s->serial = c.gameObject().serial();
    s->kind = shapeKindOf(c);
    // The component points at its slot, but the entry owns the slot. A non-null handle is what
    // marks the collider as registered.
    c.handle = s.get();
    e.slots.push_back(std::move(s));
    // These three fields mirror the slot vector and must be refreshed wherever it changes, here
    // and in removeCollider.
    e.firstSlot = e.slots.front().get();
    e.firstCollider = e.firstSlot->collider;
    e.slotCount = std::uint32_t(e.slots.size());
    e.quietIn = 0;
    markDirty(e);
    // A pair to be ignored may have been named before this collider had a slot; now that the
    // handle is set, it can be taken up.
    if (!pendingIgnores.empty()) takePendingIgnores();
}

void BulletWorld::removeCollider(Collider& c) {
    auto* s = static_cast<ColliderSlot*>(c.handle);
    c.handle = nullptr;
    if (!s) return;
    BodyEntry& e = *s->entry;
    // An object being destroyed (or unloaded with its scene) is marked; an engine shutting
    // down removes everything unmarked and calls no handlers back.
    if (c.gameObject().isMarkedForDestroy()) exitsForRemovedSlot(*s);
    // Pairs, world membership and ignore links all refer to the slot, so they are undone while it
    // is still whole, before it is unhooked from its entry.
    dropPairsOf(*s);
    leaveWorld(*s);
    unlinkIgnored(*s);
    if (s->childIndex >= 0) {
        // The body's compound points at this shape: take the body out until it is rebuilt.
        takeOut(e);
        markDirty(e);
    }
    // The slot may outlive its collider in retiredSlots, so it must not keep pointing at the
    // component.
    s->collider = nullptr;
    // These work lists hold plain slot pointers and would dangle once the slot is freed.
    wokenSlots.erase(std::remove(wokenSlots.begin(), wokenSlots.end(), s), wokenSlots.end());
    sweepSlots.erase(std::remove(sweepSlots.begin(), sweepSlots.end(), s), sweepSlots.end());
    terrainSlots.erase(std::remove(terrainSlots.begin(), terrainSlots.end(), s), terrainSlots.end());
    for (auto it = e.slots.begin(); it != e.slots.end(); ++it)
        if (it->get() == s) {
            // Ownership is moved out before the erase, so the slot lives on while the mirrors are
            // refreshed. During a dispatch it is parked in retiredSlots, because a handler may
            // remove a collider the dispatch is still working with; otherwise it is freed at the
            // end of this block.
            std::unique_ptr<ColliderSlot> gone = std::move(*it);
            e.slots.erase(it);
            e.firstSlot = e.slots.empty() ? nullptr : e.slots.front().get();
            e.firstCollider = e.firstSlot ? e.firstSlot->collider : nullptr;
            e.slotCount = std::uint32_t(e.slots.size());
            e.quietIn = 0;
            if (dispatching) retiredSlots.push_back(std::move(gone));
            break;
        }
    dropEntryIfEmpty(e);
}

// Does nothing while a rigidbody or a collider is left. Otherwise the entry may be freed on
// return, so callers must not touch it afterwards.
void BulletWorld::dropEntryIfEmpty(BodyEntry& e) {
    if (e.rb || !e.slots.empty()) return;
    takeOut(e);
    entryByObject.erase(e.object);
    dirtyEntries.erase(std::remove(dirtyEntries.begin(), dirtyEntries.end(), &e), dirtyEntries.end());
    const std::size_t i = e.index;
    std::unique_ptr<BodyEntry> gone = std::move(entries[i]);
    // The last entry fills the gap and takes over its index: removing entry 1 of 5 moves entry 4
    // to place 1. The test avoids moving the last entry onto itself.
    if (i + 1 != entries.size()) {
        entries[i] = std::move(entries.back());
        entries[i]->index = i;
    }
    entries.pop_back();
    if (dispatching) retiredEntries.push_back(std::move(gone));
}

void BulletWorld::terrainChanged(Terrain& t) {
    auto it = entryByObject.find(&t.gameObject());
    if (it == entryByObject.end()) return;
    for (auto& s : it->second->slots)
        if (s->terrain() && s->object) checkTerrain(*s);
}

// ---- building ----

void BulletWorld::takeOut(BodyEntry& e) {
    // The in-world flag makes a second call harmless. The body and the collider objects are only
    // unhooked here, not freed, and putIn can enter them again.
    if (e.body && e.bodyInWorld) world->removeRigidBody(e.body.get());
    e.bodyInWorld = false;
    e.changedStep = stepCount;
    for (auto& s : e.slots) leaveWorld(*s);
}

void BulletWorld::enterWorld(ColliderSlot& s) {
    // A trigger may pair with every group. Other colliders drop the static bit from their mask, so
    // two static colliders never form a pair and cost no narrow-phase work.
    if (s.trigger()) {
        world->addCollisionObject(s.object.get(), kTriggerGroup, kAllGroups);
        triggersInWorld.push_back(&s);
    } else {
        world->addCollisionObject(s.object.get(), kStaticGroup, kAllGroups ^ kStaticGroup);
    }
    s.inWorld = true;
    s.changedStep = stepCount;
}

void BulletWorld::leaveWorld(ColliderSlot& s) {
    if (s.object && s.inWorld) {
        world->removeCollisionObject(s.object.get());
        // The list is searched whatever the slot's present trigger setting, since isTrigger may
        // have been switched after it entered.
        auto it = std::find(triggersInWorld.begin(), triggersInWorld.end(), &s);
        // Order in this list does not matter, so the last element fills the hole.
        if (it != triggersInWorld.end()) {
            *it = triggersInWorld.back();
            triggersInWorld.pop_back();
        }
    }
    s.inWorld = false;
    s.changedStep = stepCount;
}

void BulletWorld::wakeSlot(ColliderSlot& s) {
    s.movedStep = stepCount;
    // An object already active is not listed again, so wokenSlots gains a slot only when this call
    // really woke it.
    if (!s.object || s.object->getActivationState() == ACTIVE_TAG) return;
    s.object->setActivationState(ACTIVE_TAG);
    wokenSlots.push_back(&s);
}

void BulletWorld::putIn(BodyEntry& e) {
    // An inactive object keeps its built body and shapes but stays out of the world.
    if (!e.present) return;
    if (e.body && !e.bodyInWorld) {
        // A kinematic body joins the static group and so does not pair with static colliders or
        // other kinematic bodies. A dynamic body with only the placeholder sphere gets mask 0: it
        // moves and falls but touches nothing.
        if (e.rb->isKinematic)
            world->addRigidBody(e.body.get(), kStaticGroup, kAllGroups ^ kStaticGroup);
        else
            world->addRigidBody(e.body.get(), kDynamicGroup, e.placeholder ? 0 : kAllGroups);
        e.bodyInWorld = true;
        e.changedStep = stepCount;
    }
    for (auto& s : e.slots) {
        // Slots that are part of the body have no object of their own and are skipped here; they
        // entered with the body.
        if (!s->object || s->inWorld || !s->wantEnabled) continue;
        enterWorld(*s);
        // One step awake, so it meets resting bodies and static colliders at once.
        s->object->setActivationState(ISLAND_SLEEPING);
        // The state is set to sleeping first because wakeSlot returns early for an active object
        // and would then not list it in wokenSlots.
        wakeSlot(*s);
    }
}

bool BulletWorld::buildTerrainShape(ColliderSlot& s) {
    Terrain* t = s.entry->object->getComponent<Terrain>();
    TerrainData* d = t ? t->terrainData.get() : nullptr;
    // A field needs at least two samples a side to have one cell; with one, the division by res -
    // 1 below would be by zero.
    if (!d || d->heightmapResolution() < 2) {
        s.terrainData.reset();
        s.heightPtr = nullptr;
        return false;
    }
    const int res = d->heightmapResolution();
    const Vec3 size = d->size();
    // The field reads the terrain's normalised heights in place; the y scale makes them
    // world units, so a height write needs no copy.
    auto field = std::make_unique<btHeightfieldTerrainShape>(res, res, d->heightData(), btScalar(0), btScalar(1), 1,
                                                              false);
    // Samples bound the cells, so res samples span res - 1 of them: 513 samples over 1000 units
    // give 1000 / 512 = 1.95 units a cell. The lower limits keep a flat or empty size from giving
    // a zero scale.
    field->setLocalScaling(btVector3(std::max(size.x, 1e-3f) / float(res - 1), std::max(size.y, 1e-4f),
                                     std::max(size.z, 1e-3f) / float(res - 1)));
    // The field reads the heights through a plain pointer, so the slot keeps the data it belongs
    // to. The values below are what checkTerrain later compares to see whether the field still
    // fits.
    s.terrainData = t->terrainData;
    s.heightPtr = d->heightData();
    s.resolution = res;
    s.terrainSize = size;
    s.heightVersion = d->heightVersion();
    s.shape = std::move(field);
    return true;
}

btTransform BulletWorld::terrainPose(const ColliderSlot& s, Vec3 base) const {
    // Bullet centres a height field on its bounding box; the terrain's object sits at the
    // minimum-x, minimum-z corner at the height of its base.
    const Vec3 size = s.terrainSize;
    // A terrain of size (100, 20, 100) with its base at the origin gets its centre at (50, 10,
    // 50). The height uses the same lower limit as the scaling in buildTerrainShape, and the
    // object's rotation is not applied.
    return btTransform(btQuaternion::getIdentity(),
                       toBt(base + Vec3{size.x * 0.5f, std::max(size.y, 1e-4f) * 0.5f, size.z * 0.5f}));
}

void BulletWorld::checkTerrain(ColliderSlot& s) {
    Terrain* t = s.entry->object->getComponent<Terrain>();
    TerrainData* d = t ? t->terrainData.get() : nullptr;
    // Pointer, resolution and size must all match, since the built field has each of them fixed in
    // it.
    const bool same = d && s.shape && d == s.terrainData.get() && d->heightData() == s.heightPtr &&
                      d->heightmapResolution() == s.resolution && d->size() == s.terrainSize;
    if (same) {
        // New heights are already visible to the field, which reads them in place; only resting
        // bodies and old contact points have to be dealt with.
        if (d->heightVersion() != s.heightVersion) {
            s.heightVersion = d->heightVersion();
            wakeAround(s);
        }
        return;
    }
    // The field itself changed (resolution, size or data): rebuild the whole object.
    markDirty(*s.entry);
    leaveWorld(s);
    // Rebuilding at once clears the dirty flag, so the next flush does not build the same entry
    // again.
    rebuild(*s.entry);
}

// After a height write the terrain is awake for a step, and so is every body over it.
void BulletWorld::wakeAround(ColliderSlot& s) {
    // The broadphase proxy used below exists only while the object is in the world.
    if (!s.object || !s.inWorld) return;
    wakeSlot(s);
    s.changedStep = stepCount;  // its pairs' contact points go
    btBroadphaseProxy* proxy = s.object->getBroadphaseHandle();
    btBroadphasePairArray& pairs = world->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& p = pairs[i];
        // The terrain may be on either side of a pair; `other` is null when the pair does not
        // involve it.
        btBroadphaseProxy* other = p.m_pProxy0 == proxy ? p.m_pProxy1 : (p.m_pProxy1 == proxy ? p.m_pProxy0 : nullptr);
        if (!other) continue;
        auto* o = static_cast<btCollisionObject*>(other->m_clientObject);
        if (entryOf(o)) o->activate();
        // Contact points remember the old surface: drop them, the next step finds the new one.
        if (p.m_algorithm) {
            manifoldScratch.resize(0);
            p.m_algorithm->getAllContactManifolds(manifoldScratch);
            for (int m = 0; m < manifoldScratch.size(); ++m) manifoldScratch[m]->clearManifold();
        }
    }
}

// Builds everything of one entry anew from the components' present values: shapes first, then the
// body that uses them, then objects for the colliders outside the body, and last the entry into
// the world. Velocities are read before the old body goes, so a moving body keeps moving through a
// change of its colliders.
void BulletWorld::rebuild(BodyEntry& e) {
    Vec3 keepVelocity{0}, keepSpin{0};
    if (e.body) {
        keepVelocity = fromBt(e.body->getLinearVelocity());
        keepSpin = fromBt(e.body->getAngularVelocity());
    }
    takeOut(e);
    e.body.reset();
    e.compound.reset();
    e.placeholder.reset();
    e.dirty = false;
    e.syncedValid = false;
    e.settingsSeen = false;
    e.quietIn = 0;

    const Transform& t = e.object->transform;
    e.present = e.object->activeInHierarchy();
    e.lastScale = lossyScale(t);
    e.lastPos = t.position();
    e.lastRot = t.rotation();
    const btTransform pose = poseOf(e.lastPos, e.lastRot);

    for (auto& s : e.slots) {
        // The object points at the shape, so it is freed first. Both have already left the world
        // through takeOut above.
        s->object.reset();
        s->shape.reset();
        // -1 means that no body uses this shape; buildBody sets it for the slots it takes in, and
        // removeCollider relies on it.
        s->childIndex = -1;
        s->wantEnabled = s->collider->enabled;
        s->key = shapeKeyOf(*s->collider, s->kind, e.lastScale);
        s->shapeSeen = false;
        s->offset = centerOffset(s->key);
        if (s->terrain()) {
            buildTerrainShape(*s);
            // A rebuild can happen many times, but the slot must be in the list once.
            if (std::find(terrainSlots.begin(), terrainSlots.end(), s.get()) == terrainSlots.end())
                terrainSlots.push_back(s.get());
        } else {
            s->shape = makeShape(s->key);
        }
        if (s->shape) s->shape->setUserPointer(s.get());
    }
    if (e.rb) buildBody(e, keepVelocity, keepSpin);

    for (auto& s : e.slots) {
        if (partOfBody(e, *s) || !s->shape) continue;
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(s->shape.get());
        o->setUserPointer(s.get());
        o->setUserIndex(kRoleSlot);
        int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        if (s->trigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        // A negative friction on the collider means the body's value; with no body here, it falls
        // back to 0.6, the Rigidbody default.
        o->setFriction(s->key.friction >= 0 ? s->key.friction : 0.6f);
        o->setWorldTransform(s->terrain() ? terrainPose(*s, e.lastPos) : pose * s->offset);
        o->setActivationState(ISLAND_SLEEPING);
        s->terrainBase = e.lastPos;
        s->object = std::move(o);
    }
    markIgnoring(e);
    putIn(e);
}

void BulletWorld::buildBody(BodyEntry& e, Vec3 keepVelocity, Vec3 keepSpin) {
    Rigidbody& rb = *e.rb;
    // Disabled colliders are left out, so they add neither shape nor mass.
    std::vector<ColliderSlot*> solids;
    for (auto& s : e.slots)
        if (partOfBody(e, *s) && s->shape && s->wantEnabled) solids.push_back(s.get());
    // A kinematic body with nothing solid only carries its triggers.
    if (rb.isKinematic && solids.empty()) return;

    btCollisionShape* shape = nullptr;
    btVector3 unitInertia(1, 1, 1);
    // A single centred shape can serve as the body's shape directly. An offset one needs a
    // compound, because the body's origin is its centre of mass and must stay on the object's
    // origin.
    if (solids.size() == 1 && solids[0]->key.center == Vec3{0}) {
        shape = solids[0]->shape.get();
        solids[0]->childIndex = 0;
        shape->calculateLocalInertia(1, unitInertia);
    } else if (!solids.empty()) {
        e.compound = std::make_unique<btCompoundShape>(solids.size() > 4);
        // Mass shared by bounding volume; each child's own inertia moved to the object's origin.
        std::vector<float> volume;
        float total = 0;
        for (auto* s : solids) {
            btVector3 mn, mx;
            s->shape->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 d = mx - mn;
            // The floor keeps the total above zero, so a shape without volume cannot cause a
            // division by zero.
            volume.push_back(std::max(float(d.x() * d.y() * d.z()), 1e-9f));
            total += volume.back();
        }
        unitInertia.setZero();
        for (std::size_t i = 0; i < solids.size(); ++i) {
            ColliderSlot* s = solids[i];
            s->childIndex = e.compound->getNumChildShapes();
            e.compound->addChildShape(s->offset, s->shape.get());
            // Shares add up to 1: volumes 3 and 1 give masses 0.75 and 0.25. The result is the
            // inertia of a body of mass 1, which applySettings multiplies by the real mass.
            const float m = volume[i] / total;
            btVector3 own;
            s->shape->calculateLocalInertia(m, own);
            const btVector3 d = s->offset.getOrigin();
            // Parallel axis theorem, diagonal terms only: a share of 0.25 at offset (2, 0, 0) adds
            // (0, 1, 1) to its own inertia.
            unitInertia += own + m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                               d.x() * d.x() + d.y() * d.y());
        }
        shape = e.compound.get();
    } else {
        // Bullet needs a shape even for a body without colliders. The inertia is that of a unit
        // cube of mass 1, (1 + 1) / 12 = 1/6 about each axis, not that of the tiny sphere.
        e.placeholder = std::make_unique<btSphereShape>(btScalar(0.05));
        shape = e.placeholder.get();
        unitInertia.setValue(btScalar(1) / 6, btScalar(1) / 6, btScalar(1) / 6);
    }
    e.unitInertia = fromBt(unitInertia);

    // Mass 0 is only a start: applySettings gives a dynamic body its real mass, while a kinematic
    // one keeps 0.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape, btVector3(0, 0, 0));
    e.body = std::make_unique<btRigidBody>(info);
    e.body->setUserPointer(&e);
    e.body->setUserIndex(kRoleBody);
    const btTransform pose = poseOf(e.lastPos, e.lastRot);
    e.body->setWorldTransform(pose);
    e.body->setInterpolationWorldTransform(pose);
    e.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    if (rb.isKinematic) {
        e.body->setCollisionFlags(e.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        // Without this flag, adding the body to the world would overwrite the gravity set in
        // applySettings, and useGravity = false would be lost.
        e.body->setFlags(e.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    // Forced, because `applied` may describe the previous body, and equal settings would otherwise
    // leave the new one unset.
    applySettings(e, lastDt, true);
    if (!rb.isKinematic) {
        e.body->setLinearVelocity(toBt(keepVelocity));
        e.body->setAngularVelocity(toBt(keepSpin));
        e.body->setInterpolationLinearVelocity(toBt(keepVelocity));
        e.body->setInterpolationAngularVelocity(toBt(keepSpin));
    }
    e.freezeRef = e.lastPos;
}

// Returns false when the change needs a rebuild (kinematic switched).
bool BulletWorld::applySettings(BodyEntry& e, float dt, bool force) {
    const BodySettings s = settingsOf(e, dt, gravityValue);
    if (!force && s == e.applied) return true;
    // `applied` is left as it was, so the difference is still seen on the next call if no rebuild
    // has happened by then.
    if (!force && s.isKinematic != e.applied.isKinematic) return false;
    e.applied = s;
    e.settingsSeen = false;
    e.quietIn = 0;
    btRigidBody& b = *e.body;
    if (!s.isKinematic) {
        b.setMassProps(s.mass, toBt(e.unitInertia * s.mass));
        b.updateInertiaTensor();
        b.setGravity(s.useGravity ? toBt(gravityValue) : btVector3(0, 0, 0));
        b.setDamping(bulletDamping(s.drag, dt), bulletDamping(s.angularDrag, dt));
        // A factor of 0 removes all motion along or about that world axis.
        b.setLinearFactor(btVector3(s.freeze[0] ? 0 : 1, s.freeze[1] ? 0 : 1, s.freeze[2] ? 0 : 1));
        b.setAngularFactor(btVector3(s.freeze[3] ? 0 : 1, s.freeze[4] ? 0 : 1, s.freeze[5] ? 0 : 1));
    }
    b.setFriction(s.friction);
    b.setRestitution(s.restitution);
    // Stays at 1e9 when the body has no collider shapes, which the test below reads as nothing to
    // sweep.
    float smallest = 1e9f;
    for (auto& slot : e.slots)
        if (slot->childIndex >= 0) smallest = std::min(smallest, smallestHalfExtent(slot->key));
    if (s.ccd && smallest < 1e8f) {
        // With a smallest half extent of 0.1, sweeping starts once a step moves the body more than
        // 0.05, using a sphere of radius 0.08 that fits inside the shape.
        b.setCcdMotionThreshold(smallest * 0.5f);
        b.setCcdSweptSphereRadius(smallest * 0.8f);
    } else {
        b.setCcdMotionThreshold(0);
    }
    return true;
}

void BulletWorld::flushDirty() {
    // Index loop: a rebuild never adds entries, but stay safe if it does.
    for (std::size_t i = 0; i < dirtyEntries.size(); ++i)
        if (dirtyEntries[i]->dirty) rebuild(*dirtyEntries[i]);
    dirtyEntries.clear();
}

// Rebuilds a waiting entry at once, so that the caller acts on the body that will be simulated and
// not on one about to be replaced. Still returns null for an unregistered Rigidbody, and for a
// kinematic one without solid colliders.
btRigidBody* BulletWorld::bodyOf(Rigidbody& rb) {
    auto* e = static_cast<BodyEntry*>(rb.handle);
    if (!e) return nullptr;
    if (e->dirty) {
        rebuild(*e);
        dirtyEntries.erase(std::remove(dirtyEntries.begin(), dirtyEntries.end(), e), dirtyEntries.end());
    }
    return e->body.get();
}

}  // namespace dr::physics
