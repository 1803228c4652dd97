// The physics step on Bullet: following transforms, simulating, writing poses back and
// turning Bullet's pairs into the game's contact events.
#include "platform/physics/bullet_world.hpp"

#include "platform/engine.hpp"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace dr {

std::unique_ptr<PhysicsWorld> createPhysicsWorld(Engine& engine) {
    return std::make_unique<physics::BulletWorld>(engine);
}

}  // namespace dr

namespace dr::physics {

namespace {

// Broadphase groups. Triggers meet everything, statics included; two static colliders or
// kinematic bodies never meet each other, as in every engine.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kTriggerGroup = 1 << 6;
constexpr int kAllGroups = -1;

// Bullet's defaults (0.8 m/s) would put a slowly pushed body to sleep.
constexpr float kSleepLinear = 0.12f, kSleepAngular = 0.12f;

// The game's drag is v *= 1 / (1 + drag * dt) per step; Bullet damps v *= (1 - d)^dt.
float bulletDamping(float dragPerSecond, float dt) {
    if (!(dragPerSecond > 0) || dt <= 0) return 0;
    return std::clamp(1.0f - std::pow(1.0f + dragPerSecond * dt, -1.0f / dt), 0.0f, 1.0f);
}

btTransform poseOf(Vec3 p, Quat q) { return btTransform(toBt(glm::normalize(q)), toBt(p)); }

btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// The solid colliders of an object with a Rigidbody are that body's shape, never objects
// of their own, whether they are on or off.
bool partOfBody(const BodyEntry& e, const ColliderSlot& s) { return e.rb && !s.trigger() && !s.terrain(); }

BodyEntry* ownerOf(const btCollisionObject* o) {
    if (auto* s = BulletWorld::slotOf(o)) return s->entry;
    return BulletWorld::entryOf(o);
}

// A trigger meets terrain by a height test after the step, not by triangles.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (isTriggerTerrainPair(BulletWorld::slotOf(a), BulletWorld::slotOf(b))) return;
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

struct RayCollector : btCollisionWorld::ClosestRayResultCallback {
    RayCollector(const btVector3& from, const btVector3& to, bool triggers)
        : ClosestRayResultCallback(from, to), hitTriggers(triggers) {}
    bool hitTriggers;
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!hitTriggers && (proxy->m_collisionFilterGroup & kTriggerGroup)) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

}  // namespace

// ---- set-up ----

BulletWorld::BulletWorld(Engine& engine) : engine(engine) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(nearCallback);
    registerTerrainContacts(*dispatcher);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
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

ColliderSlot* BulletWorld::slotOf(const btCollisionObject* o) {
    return o && o->getUserIndex() == kRoleSlot ? static_cast<ColliderSlot*>(o->getUserPointer()) : nullptr;
}

BodyEntry* BulletWorld::entryOf(const btCollisionObject* o) {
    return o && o->getUserIndex() == kRoleBody ? static_cast<BodyEntry*>(o->getUserPointer()) : nullptr;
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

// ---- registration ----

BodyEntry& BulletWorld::entryFor(GameObject& o) {
    auto it = entryByObject.find(&o);
    if (it != entryByObject.end()) return *it->second;
    auto e = std::make_unique<BodyEntry>();
    e->world = this;
    e->object = &o;
    e->life = o.life();
    e->index = entries.size();
    e->dirty = false;
    BodyEntry& ref = *e;
    entries.push_back(std::move(e));
    entryByObject[&o] = &ref;
    return ref;
}

void BulletWorld::markDirty(BodyEntry& e) {
    if (e.dirty) return;
    e.dirty = true;
    dirtyEntries.push_back(&e);
}

void BulletWorld::addRigidbody(Rigidbody& rb) {
    if (rb.handle) return;
    BodyEntry& e = entryFor(rb.gameObject());
    if (e.rb) {
        engine.log.warning("A second Rigidbody on " + e.object->name + " is ignored");
        return;
    }
    e.rb = &rb;
    rb.handle = &e;
    markDirty(e);
}

void BulletWorld::removeRigidbody(Rigidbody& rb) {
    auto* e = static_cast<BodyEntry*>(rb.handle);
    rb.handle = nullptr;
    if (!e || e->rb != &rb) return;
    takeOut(*e);
    e->body.reset();
    e->compound.reset();
    e->placeholder.reset();
    e->rb = nullptr;
    markDirty(*e);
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
    c.handle = s.get();
    e.slots.push_back(std::move(s));
    markDirty(e);
}

void BulletWorld::removeCollider(Collider& c) {
    auto* s = static_cast<ColliderSlot*>(c.handle);
    c.handle = nullptr;
    if (!s) return;
    BodyEntry& e = *s->entry;
    // An object being destroyed (or unloaded with its scene) is marked; an engine shutting
    // down removes everything unmarked and calls no handlers back.
    if (c.gameObject().isMarkedForDestroy()) exitsForRemovedSlot(*s);
    dropPairsOf(*s);
    if (s->object && s->inWorld) world->removeCollisionObject(s->object.get());
    s->inWorld = false;
    if (s->childIndex >= 0) {
        // The body's compound points at this shape: take the body out until it is rebuilt.
        takeOut(e);
        markDirty(e);
    }
    s->collider = nullptr;
    wokenSlots.erase(std::remove(wokenSlots.begin(), wokenSlots.end(), s), wokenSlots.end());
    terrainSlots.erase(std::remove(terrainSlots.begin(), terrainSlots.end(), s), terrainSlots.end());
    for (auto it = e.slots.begin(); it != e.slots.end(); ++it)
        if (it->get() == s) {
            std::unique_ptr<ColliderSlot> gone = std::move(*it);
            e.slots.erase(it);
            if (dispatching) retiredSlots.push_back(std::move(gone));
            break;
        }
    dropEntryIfEmpty(e);
}

void BulletWorld::dropEntryIfEmpty(BodyEntry& e) {
    if (e.rb || !e.slots.empty()) return;
    takeOut(e);
    entryByObject.erase(e.object);
    dirtyEntries.erase(std::remove(dirtyEntries.begin(), dirtyEntries.end(), &e), dirtyEntries.end());
    const std::size_t i = e.index;
    std::unique_ptr<BodyEntry> gone = std::move(entries[i]);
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
    if (e.body && e.bodyInWorld) world->removeRigidBody(e.body.get());
    e.bodyInWorld = false;
    for (auto& s : e.slots) {
        if (s->object && s->inWorld) world->removeCollisionObject(s->object.get());
        s->inWorld = false;
    }
}

void BulletWorld::wakeSlot(ColliderSlot& s) {
    s.movedStep = stepCount;
    if (!s.object || s.object->getActivationState() == ACTIVE_TAG) return;
    s.object->setActivationState(ACTIVE_TAG);
    wokenSlots.push_back(&s);
}

void BulletWorld::putIn(BodyEntry& e) {
    if (!e.present) return;
    if (e.body && !e.bodyInWorld) {
        if (e.rb->isKinematic)
            world->addRigidBody(e.body.get(), kStaticGroup, kAllGroups ^ kStaticGroup);
        else
            world->addRigidBody(e.body.get(), kDynamicGroup, e.placeholder ? 0 : kAllGroups);
        e.bodyInWorld = true;
    }
    for (auto& s : e.slots) {
        if (!s->object || s->inWorld || !s->wantEnabled) continue;
        if (s->trigger())
            world->addCollisionObject(s->object.get(), kTriggerGroup, kAllGroups);
        else
            world->addCollisionObject(s->object.get(), kStaticGroup, kAllGroups ^ kStaticGroup);
        s->inWorld = true;
        // One step awake, so it meets resting bodies and static colliders at once.
        s->object->setActivationState(ISLAND_SLEEPING);
        wakeSlot(*s);
    }
}

bool BulletWorld::buildTerrainShape(ColliderSlot& s) {
    Terrain* t = s.entry->object->getComponent<Terrain>();
    TerrainData* d = t ? t->terrainData.get() : nullptr;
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
    field->setLocalScaling(btVector3(std::max(size.x, 1e-3f) / float(res - 1), std::max(size.y, 1e-4f),
                                     std::max(size.z, 1e-3f) / float(res - 1)));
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
    return btTransform(btQuaternion::getIdentity(),
                       toBt(base + Vec3{size.x * 0.5f, std::max(size.y, 1e-4f) * 0.5f, size.z * 0.5f}));
}

void BulletWorld::checkTerrain(ColliderSlot& s) {
    Terrain* t = s.entry->object->getComponent<Terrain>();
    TerrainData* d = t ? t->terrainData.get() : nullptr;
    const bool same = d && s.shape && d == s.terrainData.get() && d->heightData() == s.heightPtr &&
                      d->heightmapResolution() == s.resolution && d->size() == s.terrainSize;
    if (same) {
        if (d->heightVersion() != s.heightVersion) {
            s.heightVersion = d->heightVersion();
            wakeAround(s);
        }
        return;
    }
    // The field itself changed (resolution, size or data): rebuild the whole object.
    markDirty(*s.entry);
    if (s.object && s.inWorld) {
        world->removeCollisionObject(s.object.get());
        s.inWorld = false;
    }
    rebuild(*s.entry);
}

// After a height write the terrain is awake for a step, and so is every body over it.
void BulletWorld::wakeAround(ColliderSlot& s) {
    if (!s.object || !s.inWorld) return;
    wakeSlot(s);
    btBroadphaseProxy* proxy = s.object->getBroadphaseHandle();
    btBroadphasePairArray& pairs = world->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& p = pairs[i];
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

    const Transform& t = e.object->transform;
    e.present = e.object->activeInHierarchy();
    e.lastScale = lossyScale(t);
    e.lastPos = t.position();
    e.lastRot = t.rotation();
    const btTransform pose = poseOf(e.lastPos, e.lastRot);

    for (auto& s : e.slots) {
        s->object.reset();
        s->shape.reset();
        s->childIndex = -1;
        s->wantEnabled = s->collider->enabled;
        s->key = shapeKeyOf(*s->collider, s->kind, e.lastScale);
        s->offset = centerOffset(s->key);
        if (s->terrain()) {
            buildTerrainShape(*s);
            if (std::find(terrainSlots.begin(), terrainSlots.end(), s.get()) == terrainSlots.end())
                terrainSlots.push_back(s.get());
        } else {
            s->shape = makeShape(s->key);
        }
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
        o->setFriction(s->key.friction >= 0 ? s->key.friction : 0.6f);
        o->setWorldTransform(s->terrain() ? terrainPose(*s, e.lastPos) : pose * s->offset);
        o->setActivationState(ISLAND_SLEEPING);
        s->terrainBase = e.lastPos;
        s->object = std::move(o);
    }
    putIn(e);
}

void BulletWorld::buildBody(BodyEntry& e, Vec3 keepVelocity, Vec3 keepSpin) {
    Rigidbody& rb = *e.rb;
    std::vector<ColliderSlot*> solids;
    for (auto& s : e.slots)
        if (partOfBody(e, *s) && s->shape && s->wantEnabled) solids.push_back(s.get());
    // A kinematic body with nothing solid only carries its triggers.
    if (rb.isKinematic && solids.empty()) return;

    btCollisionShape* shape = nullptr;
    btVector3 unitInertia(1, 1, 1);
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
            volume.push_back(std::max(float(d.x() * d.y() * d.z()), 1e-9f));
            total += volume.back();
        }
        unitInertia.setZero();
        for (std::size_t i = 0; i < solids.size(); ++i) {
            ColliderSlot* s = solids[i];
            s->childIndex = e.compound->getNumChildShapes();
            e.compound->addChildShape(s->offset, s->shape.get());
            const float m = volume[i] / total;
            btVector3 own;
            s->shape->calculateLocalInertia(m, own);
            const btVector3 d = s->offset.getOrigin();
            unitInertia += own + m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                               d.x() * d.x() + d.y() * d.y());
        }
        shape = e.compound.get();
    } else {
        e.placeholder = std::make_unique<btSphereShape>(btScalar(0.05));
        shape = e.placeholder.get();
        unitInertia.setValue(btScalar(1) / 6, btScalar(1) / 6, btScalar(1) / 6);
    }
    e.unitInertia = fromBt(unitInertia);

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
        e.body->setFlags(e.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    applySettings(e, lastDt, true);
    if (!rb.isKinematic) {
        e.body->setLinearVelocity(toBt(keepVelocity));
        e.body->setAngularVelocity(toBt(keepSpin));
        e.body->setInterpolationLinearVelocity(toBt(keepVelocity));
        e.body->setInterpolationAngularVelocity(toBt(keepSpin));
    }
    e.freezeRef = e.lastPos;
    e.prevPos = e.curPos = e.lastPos;
    e.prevRot = e.curRot = e.lastRot;
    e.hasStepPoses = true;
}

// Returns false when the change needs a rebuild (kinematic switched).
bool BulletWorld::applySettings(BodyEntry& e, float dt, bool force) {
    const Rigidbody& rb = *e.rb;
    BodySettings s;
    s.mass = std::max(rb.mass, 1e-4f);
    s.drag = rb.drag;
    s.angularDrag = rb.angularDrag;
    s.friction = rb.friction;
    for (auto& slot : e.slots)
        if (slot->childIndex >= 0 && slot->key.friction >= 0) {
            s.friction = slot->key.friction;
            break;
        }
    s.restitution = rb.restitution;
    s.dt = dt;
    s.useGravity = rb.useGravity;
    s.isKinematic = rb.isKinematic;
    s.ccd = rb.continuousCollision;
    const Constraints& c = rb.constraints;
    const bool freeze[6] = {c.freezePositionX, c.freezePositionY, c.freezePositionZ,
                            c.freezeRotationX, c.freezeRotationY, c.freezeRotationZ};
    std::copy(std::begin(freeze), std::end(freeze), std::begin(s.freeze));
    s.gravity = gravityValue;
    if (!force && s == e.applied) return true;
    if (!force && s.isKinematic != e.applied.isKinematic) return false;
    e.applied = s;
    btRigidBody& b = *e.body;
    if (!s.isKinematic) {
        b.setMassProps(s.mass, toBt(e.unitInertia * s.mass));
        b.updateInertiaTensor();
        b.setGravity(s.useGravity ? toBt(gravityValue) : btVector3(0, 0, 0));
        b.setDamping(bulletDamping(s.drag, dt), bulletDamping(s.angularDrag, dt));
        b.setLinearFactor(btVector3(s.freeze[0] ? 0 : 1, s.freeze[1] ? 0 : 1, s.freeze[2] ? 0 : 1));
        b.setAngularFactor(btVector3(s.freeze[3] ? 0 : 1, s.freeze[4] ? 0 : 1, s.freeze[5] ? 0 : 1));
    }
    b.setFriction(s.friction);
    b.setRestitution(s.restitution);
    float smallest = 1e9f;
    for (auto& slot : e.slots)
        if (slot->childIndex >= 0) smallest = std::min(smallest, smallestHalfExtent(slot->key));
    if (s.ccd && smallest < 1e8f) {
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

btRigidBody* BulletWorld::bodyOf(Rigidbody& rb) {
    auto* e = static_cast<BodyEntry*>(rb.handle);
    if (!e) return nullptr;
    if (e->dirty) {
        rebuild(*e);
        dirtyEntries.erase(std::remove(dirtyEntries.begin(), dirtyEntries.end(), e), dirtyEntries.end());
    }
    return e->body.get();
}

// ---- one step ----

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
                    s->sweepFrom = from * s->offset;
                }
        } else {
            e.body->activate(true);
        }
        if (e.bodyInWorld) world->updateSingleAabb(e.body.get());
    }
    moveSlots(e, pose, true, false);
}

void BulletWorld::syncFromTransforms(float dt) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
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
        bool needRebuild = lossyScale(t) != e.lastScale;
        for (auto& s : e.slots) {
            if (needRebuild) break;
            if (shapeKeyOf(*s->collider, s->kind, e.lastScale) != s->key) {
                needRebuild = true;
                break;
            }
            const bool enabled = s->collider->enabled;
            if (enabled == s->wantEnabled) continue;
            s->wantEnabled = enabled;
            if (partOfBody(e, *s)) {
                needRebuild = true;  // the body's shape changes
            } else if (s->object) {
                if (!enabled && s->inWorld) {
                    world->removeCollisionObject(s->object.get());
                    s->inWorld = false;
                } else if (enabled) {
                    putIn(e);
                }
            }
        }
        if (e.body && e.rb && !applySettings(e, dt, false)) needRebuild = true;
        if (needRebuild) {
            rebuild(e);
        } else {
            const Vec3 p = t.position();
            const Quat q = t.rotation();
            if (p != e.lastPos || q != e.lastRot) teleport(e, p, q);
        }
        if (e.body) {
            e.stepVelocity = fromBt(e.body->getLinearVelocity());
            e.freezeRef = e.lastPos;
            e.prevPos = e.lastPos;
            e.prevRot = e.lastRot;
        }
    }
}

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
                if (std::binary_search(previous.begin(), previous.end(), pc, pairLess)) continue;
                swept.push_back(pc);
            }
        }
    }
}

void BulletWorld::writeBack() {
    for (auto& ep : entries) {
        BodyEntry& e = *ep;
        if (!e.bodyInWorld || !e.dynamic()) continue;
        btRigidBody& b = *e.body;
        if (!b.isActive()) {
            e.curPos = e.prevPos;
            e.curRot = e.prevRot;
            continue;
        }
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
        e.curPos = p;
        e.curRot = q;
        moveSlots(e, tr, e.rb->continuousCollision, true);
    }
}

// ---- contacts ----

// ---- queries ----

bool BulletWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers) {
    const float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance > 0)) return false;
    flushDirty();
    for (std::size_t i = 0; i < terrainSlots.size(); ++i) checkTerrain(*terrainSlots[i]);
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + direction / len * maxDistance);
    RayCollector cb(from, to, hitTriggers);
    world->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    ColliderSlot* s = resolve(cb.m_collisionObject, cb.child);
    if (!s) return false;
    hit.collider = s->collider;
    hit.point = fromBt(cb.m_hitPointWorld);
    hit.normal = glm::normalize(fromBt(cb.m_hitNormalWorld));
    hit.distance = float(cb.m_closestHitFraction) * maxDistance;
    return true;
}

bool BulletWorld::interpolatedPose(const GameObject& o, float alpha, Vec3& position, Quat& rotation) const {
    auto* rb = o.getComponent<Rigidbody>();
    auto* e = rb ? static_cast<const BodyEntry*>(rb->handle) : nullptr;
    if (!e || !e->dynamic() || !e->hasStepPoses || !e->bodyInWorld) return false;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Code may have moved the object since the step (a lane change): keep that move.
    const Vec3 codeShift = o.transform.position() - e->curPos;
    const Quat codeTurn = o.transform.rotation() * glm::inverse(e->curRot);
    position = glm::mix(e->prevPos, e->curPos, alpha) + codeShift;
    rotation = glm::normalize(codeTurn * glm::slerp(e->prevRot, e->curRot, alpha));
    return true;
}

}  // namespace dr::physics
