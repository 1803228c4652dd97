#pragma once
// The Bullet world behind PhysicsWorld. Private to platform/physics.
//
// Every object with physics components has one BodyEntry. Its solid colliders become the
// shape of one btRigidBody when the object has a Rigidbody; every other collider (static
// solids, triggers, terrain) is a btCollisionObject of its own that follows the object.
// The object's Transform is the truth for game code: before each step whatever code moved
// is teleported, after it the dynamic bodies write their poses back.
#include "platform/physics.hpp"
#include "platform/terrain.hpp"

#include <btBulletDynamicsCommon.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace dr::physics {

struct BodyEntry;
class BulletWorld;

enum class ShapeKind : std::uint8_t { None, Box, Sphere, Capsule, Cylinder, Terrain };

// The component values a shape was built from; a change rebuilds the shape.
struct ShapeKey {
    ShapeKind kind = ShapeKind::None;
    bool trigger = false;
    int direction = 0;
    Vec3 size{0};  // box size, or (radius, height, 0)
    Vec3 center{0};
    Vec3 scale{1};
    float friction = -1;
    bool operator==(const ShapeKey&) const = default;
};

// Collision-object user index: what the user pointer points at.
enum ObjectRole : int { kRoleSlot = 1, kRoleBody = 2 };

// The step's checks of a resting collider read its first cache line only, and the contact
// gathering its first two (most of a run's colliders rest, and each is visited every step).
struct alignas(64) ColliderSlot {
    Collider* collider = nullptr;  // null once the component is gone
    ShapeKind kind = ShapeKind::None;
    bool wantEnabled = false;
    // The collider's shape values, byte for byte, as the sync last found them matching
    // `key` (see shapeBytesHold); dropped when the key is made again.
    bool shapeSeen = false;
    bool seenTrigger = false;
    bool inWorld = false;
    unsigned char seenShape[12] = {};
    unsigned char seenCenterFriction[sizeof(Vec3) + sizeof(float)] = {};
    unsigned movedStep = 0;  // the last step in which it moved or came in
    unsigned changedStep = 0;  // the last step in which its object went into or out of the world
    BodyEntry* entry = nullptr;
    std::uint64_t serial = 0;  // the object's; with `id`, the stable sort key of contacts
    std::uint64_t id = 0;      // creation order in this world
    // Own collision object (static solids, triggers, terrain); null for a body's solids.
    std::unique_ptr<btCollisionObject> object;
    ShapeKey key;
    std::unique_ptr<btCollisionShape> shape;
    btTransform offset = btTransform::getIdentity();  // collider centre in the object frame
    // Own collision object (static solids, triggers, terrain); null for a body's solids.
    int childIndex = -1;  // in the body's compound; 0 when the shape is the body's shape
    // A pose change by code or a fast body since the last step: swept for trigger contacts.
    bool sweep = false;
    btTransform sweepFrom = btTransform::getIdentity();
    // Terrain: the data the height field reads in place.
    std::shared_ptr<TerrainData> terrainData;
    const float* heightPtr = nullptr;
    int resolution = 0;
    Vec3 terrainSize{0};
    unsigned heightVersion = 0;
    Vec3 terrainBase{0};
    // The colliders this one passes through unseen (see PhysicsWorld::ignoreCollision),
    // sorted by address; empty for nearly every slot.
    std::vector<ColliderSlot*> ignored;

    bool trigger() const { return key.trigger; }
    bool terrain() const { return key.kind == ShapeKind::Terrain; }
};

// The values of a Rigidbody last given to Bullet.
struct BodySettings {
    float mass = 0, drag = 0, angularDrag = 0, friction = 0, restitution = 0, dt = 0;
    bool useGravity = false, isKinematic = false, ccd = false;
    bool freeze[6] = {};
    Vec3 gravity{0};
    bool operator==(const BodySettings&) const = default;
};


// What an object's pose was worked out from at the last sync: its transform's local values,
// its parent and the version of the parent's world matrix. While all of them hold, the
// position, rotation and world scale are the ones the physics already has.
struct PoseSource {
    Vec3 position{0};
    Quat rotation = kIdentity;
    Vec3 scale{1};
    const Transform* parent = nullptr;
    std::uint64_t parentVersion = 0;
    bool operator==(const PoseSource&) const = default;
};

// The version of the parent's world matrix, brought up to date (0 without a parent).
inline std::uint64_t parentVersionOf(const Transform& t) {
    const Transform* parent = t.parent();
    if (!parent) return 0;
    parent->worldMatrix();
    return parent->worldVersion();
}

inline bool samePoseSource(const Transform& t, std::uint64_t parentVersion, const PoseSource& s) {
    return t.localPosition == s.position && t.localRotation == s.rotation && t.localScale == s.scale &&
           t.parent() == s.parent && parentVersion == s.parentVersion;
}

// The Rigidbody's values the sync compares as bytes: from its mass through its constraints,
// then its friction and restitution (each run without gaps; the step checks the layout).
constexpr std::size_t kBodyValueBytes = 21;
constexpr std::size_t kSurfaceBytes = 2 * sizeof(float);

// The step's checks and the write-back read the first fields of every entry, so those come
// first, in as few cache lines as they fit (most entries rest, and each is visited); what
// the contact gathering asks of a resting body is in the first line.
struct alignas(64) BodyEntry {
    GameObject* object = nullptr;
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    // slots[0] and the number of slots, read without the list's own memory.
    ColliderSlot* firstSlot = nullptr;
    // The world's quiet epoch (BulletWorld::quietEpoch) in which the sync last found every
    // collider's shape and switch and the Rigidbody's settings holding by their bytes; while
    // the epoch stays, nothing those checks read has changed. 0 after anything else changed
    // what they compare with.
    std::uint64_t quietIn = 0;
    // The world's step inputs `seenSettings` were found holding in.
    std::uint64_t settingsSeenInputs = 0;
    std::uint32_t slotCount = 0;
    unsigned changedStep = 0;  // the last step in which the body went into or out of the world
    unsigned activeStep = 0;   // the last step the body began awake
    bool present = false;  // object active in the hierarchy
    bool bodyInWorld = false;
    bool syncedValid = false;
    bool settingsSeen = false;
    // The Rigidbody's values, byte for byte, as the sync last found them matching `applied`
    // in the world's step inputs `settingsSeenInputs` (see settingsBytesHold); dropped when
    // anything is applied.
    unsigned char seenSettings[kBodyValueBytes + kSurfaceBytes] = {};
    // The transform the last sync found lastPos, lastRot and lastScale in; invalid once
    // anything else sets them (a rebuild, the write-back).
    PoseSource synced;
    Vec3 lastPos{0};
    Vec3 freezeRef{0};
    Vec3 stepVelocity{0};  // linear velocity at the start of the last step
    Quat lastRot = kIdentity;
    Vec3 lastScale{1};
    Collider* firstCollider = nullptr;  // firstSlot's collider, fetched ahead by the sync
    std::vector<std::unique_ptr<ColliderSlot>> slots;
    BulletWorld* world = nullptr;
    std::shared_ptr<ObjectLife> life;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;  // a body with no solid collider
    std::size_t index = 0;                          // in BulletWorld::entries
    bool dirty = true;
    BodySettings applied;
    Vec3 unitInertia{1};   // local inertia per unit of mass

    bool dynamic() const { return body && rb && !rb->isKinematic; }
};

// The values an entry's Rigidbody asks for now (read every step for every body).
inline BodySettings settingsOf(const BodyEntry& e, float dt, Vec3 gravity) {
    const Rigidbody& rb = *e.rb;
    BodySettings s;
    s.mass = std::max(rb.mass.get(), 1e-4f);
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
    s.freeze[0] = c.freezePositionX;
    s.freeze[1] = c.freezePositionY;
    s.freeze[2] = c.freezePositionZ;
    s.freeze[3] = c.freezeRotationX;
    s.freeze[4] = c.freezeRotationY;
    s.freeze[5] = c.freezeRotationZ;
    s.gravity = gravity;
    return s;
}

// settingsOf(e, dt, gravity) == e.applied, without building the settings: read every step
// for every body.
inline bool settingsHold(const BodyEntry& e, float dt, Vec3 gravity) {
    const Rigidbody& rb = *e.rb;
    const BodySettings& a = e.applied;
    const Constraints& c = rb.constraints;
    if (!(a.mass == std::max(rb.mass.get(), 1e-4f) && a.drag == rb.drag && a.angularDrag == rb.angularDrag &&
          a.restitution == rb.restitution && a.dt == dt && a.useGravity == rb.useGravity &&
          a.isKinematic == rb.isKinematic && a.ccd == rb.continuousCollision && a.freeze[0] == c.freezePositionX &&
          a.freeze[1] == c.freezePositionY && a.freeze[2] == c.freezePositionZ && a.freeze[3] == c.freezeRotationX &&
          a.freeze[4] == c.freezeRotationY && a.freeze[5] == c.freezeRotationZ && a.gravity == gravity))
        return false;
    for (auto& slot : e.slots)
        if (slot->childIndex >= 0 && slot->key.friction >= 0) return a.friction == slot->key.friction;
    return a.friction == rb.friction;
}

// A touching pair of colliders; `a` sorts before `b`.
struct PairContact {
    ColliderSlot* a = nullptr;
    ColliderSlot* b = nullptr;
    bool trigger = false;
    // Each side hears an exit only after it heard the enter: a side skipped because the
    // other was switched off during the same dispatch hears neither.
    bool heardA = false, heardB = false;
    bool ended = false;  // its collider went away during a dispatch
    // Something on either side moved this step; resting pairs (both asleep or static) go
    // on touching without stay events, as in common engines.
    bool awake = true;
    // Found where the two overlap (in a contact manifold, or by the height test of a
    // trigger over terrain), not only by a sweep: while both sides rest, the overlap does
    // not change and neither does the pair.
    bool byOverlap = false;
    int firstPoint = 0, pointCount = 0;  // in BulletWorld::points, as seen from `a`
};

enum class EventKind : std::uint8_t { Enter, Stay, Exit };

// Enter and stay events refer to `previous` (this step's pairs after the swap); an exit
// carries its pair, which is no longer there.
struct ContactEvent {
    EventKind kind;
    std::size_t index = 0;
    PairContact pair;
};

// One manifold point on its way into `points`.
struct PointRecord {
    ColliderSlot* a = nullptr;
    ColliderSlot* b = nullptr;
    ContactPoint point;
    bool keep = true;  // trigger pairs need no points
};

class BulletWorld final : public PhysicsWorld {
public:
    explicit BulletWorld(Engine& engine);
    ~BulletWorld() override;

    void setGravity(Vec3 g) override;
    Vec3 gravity() const override { return gravityValue; }
    void step(float dt) override;
    void dispatchContacts() override;
    bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers) override;
    int bodyCount() const override;
    void ignoreCollision(Collider& a, Collider& b, bool ignore) override;
    bool collisionIgnored(const Collider& a, const Collider& b) const override;

    void addRigidbody(Rigidbody& rb) override;
    void removeRigidbody(Rigidbody& rb) override;
    void addCollider(Collider& c) override;
    void removeCollider(Collider& c) override;
    void terrainChanged(Terrain& t) override;

    // For the Rigidbody methods: the Bullet body, built if it was pending.
    btRigidBody* bodyOf(Rigidbody& rb);

    // Used by the near callback and the filters.
    static ColliderSlot* slotOf(const btCollisionObject* o);
    static BodyEntry* entryOf(const btCollisionObject* o);
    // Whether every collider of one collision object passes through every one of the other.
    static bool ignoresAll(const btCollisionObject* x, const btCollisionObject* y);

private:
    BodyEntry& entryFor(GameObject& o);
    void markDirty(BodyEntry& e);
    void dropEntryIfEmpty(BodyEntry& e);
    void rebuild(BodyEntry& e);
    void takeOut(BodyEntry& e);
    void putIn(BodyEntry& e);
    void buildBody(BodyEntry& e, Vec3 keepVelocity, Vec3 keepSpin);
    bool applySettings(BodyEntry& e, float dt, bool force);
    bool buildTerrainShape(ColliderSlot& s);
    btTransform terrainPose(const ColliderSlot& s, Vec3 base) const;
    void checkTerrain(ColliderSlot& s);
    void wakeAround(ColliderSlot& s);
    void wakeSlot(ColliderSlot& s);

    // A slot's own collision object into and out of the world.
    void enterWorld(ColliderSlot& s);
    void leaveWorld(ColliderSlot& s);

    void flushDirty();
    void syncFromTransforms(float dt);
    void teleport(BodyEntry& e, Vec3 p, Quat q);
    void moveSlots(BodyEntry& e, const btTransform& pose, bool sweep, bool triggersOnly);
    void sweepMovedColliders();
    void setIgnored(ColliderSlot& a, ColliderSlot& b, bool ignore);
    void takePendingIgnores();
    void unlinkIgnored(ColliderSlot& s);
    bool sweepHitDropped(ColliderSlot& s, ColliderSlot* other) const;
    bool sweepHitsDropped(ColliderSlot& s, const btCollisionObject* o) const;
    void writeBack();
    void gatherContacts();
    void addPoint(ColliderSlot* s0, ColliderSlot* s1, const btManifoldPoint& p, bool keepPoint);
    void diffContacts();

    void deliver(EventKind kind, PairContact& pair, bool toA);
    void exitsForRemovedSlot(ColliderSlot& s);
    void dropPairsOf(ColliderSlot& s);
    void compactPairs();

    ColliderSlot* resolve(const btCollisionObject* o, int childIndex) const;
    bool triggerTouchesTerrain(const ColliderSlot& trigger, const ColliderSlot& terrain) const;
    bool awake(const btCollisionObject* o) const;
    bool resting(const btCollisionObject* o) const;
    bool resting(const ColliderSlot& s) const;
    bool restingBody(const BodyEntry& e) const;
    void sweepPastTriggers(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                           btCollisionWorld::ConvexResultCallback& cb) const;

    Engine& engine;
    Vec3 gravityValue{0, -9.81f, 0};
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> pairFilter;

    std::vector<std::unique_ptr<BodyEntry>> entries;
    std::unordered_map<const GameObject*, BodyEntry*> entryByObject;
    std::vector<BodyEntry*> dirtyEntries;
    std::vector<ColliderSlot*> terrainSlots;
    std::vector<ColliderSlot*> triggersInWorld;  // in no order
    // Pairs to pass through each other named before both colliders were in the world.
    struct PendingIgnore {
        Collider* a;
        Collider* b;
        std::shared_ptr<ObjectLife> lifeA, lifeB;
    };
    std::vector<PendingIgnore> pendingIgnores;
    std::uint64_t nextSlotId = 1;
    float lastDt = 0.02f;
    unsigned stepCount = 1;
    // Changes whenever a sync sees another step length or gravity than the one before: the
    // bodies' settings were compared with those.
    std::uint64_t stepInputs = 1;
    float syncedDt = 0;
    Vec3 syncedGravity{0};
    // Changes whenever the step inputs or any watched component value (physicsValueChanges)
    // changed since the last sync; an entry found quiet in this epoch needs no checks of its
    // colliders and settings.
    std::uint64_t quietEpoch = 1;
    std::uint64_t quietChanges = 0, quietInputs = 0;

    // Contacts of the last step and the step before, sorted; events waiting for dispatch.
    std::vector<PairContact> current, previous;
    std::vector<PairContact> fresh;  // this step's pairs with a side that moved, sorted
    // Where the fresh pairs went in `current`, and which pairs of `previous` were not
    // carried over: the only ones that can make events.
    std::vector<std::size_t> freshAt, previousLeft;
    std::vector<ContactPoint> points;
    std::vector<ContactEvent> events;
    std::vector<PairContact> swept;
    std::vector<ColliderSlot*> sweepSlots;  // the slots with `sweep` set, in no order
    std::vector<std::pair<const btCollisionObject*, int>> sweepHits;
    btManifoldArray manifoldScratch;
    std::vector<PointRecord> manifoldPoints;
    // Static colliders kept awake for this step only (moved, added, or their terrain changed).
    std::vector<ColliderSlot*> wokenSlots;
    Collision collisionScratch;  // reused, so contacts cost no allocation per event
    int deliveryDepth = 0;

    // Slots and entries removed while contacts are being dispatched stay allocated until
    // the dispatch ends, so pending events can see they are gone.
    bool dispatching = false;
    std::vector<std::unique_ptr<ColliderSlot>> retiredSlots;
    std::vector<std::unique_ptr<BodyEntry>> retiredEntries;
};

// ---- shared by the step and the contact bookkeeping ----

inline bool isTriggerTerrainPair(const ColliderSlot* a, const ColliderSlot* b) {
    return a && b && ((a->trigger() && b->terrain()) || (b->trigger() && a->terrain()));
}

// Whether a collider passes through another unseen.
inline bool ignores(const ColliderSlot& a, const ColliderSlot* b) {
    return !a.ignored.empty() && std::binary_search(a.ignored.begin(), a.ignored.end(), b, std::less<>{});
}

// Whether the events of a pair pass, by the tags the two may be limited to.
inline bool tagsMeet(const Collider& a, const Collider& b) {
    return (a.meetsOnlyTag.empty() || b.gameObject().tag == a.meetsOnlyTag) &&
           (b.meetsOnlyTag.empty() || a.gameObject().tag == b.meetsOnlyTag);
}

// Contacts are kept and reported in a stable order: by object serial, then collider.
inline bool sortsBefore(const ColliderSlot* a, const ColliderSlot* b) {
    if (a->serial != b->serial) return a->serial < b->serial;
    return a->id < b->id;
}

inline bool pairLess(const PairContact& x, const PairContact& y) {
    if (x.a != y.a) return sortsBefore(x.a, y.a);
    if (x.b != y.b) return sortsBefore(x.b, y.b);
    return x.trigger < y.trigger;
}

// For the standard algorithms: a function object, so the comparison is inlined.
struct PairOrder {
    bool operator()(const PairContact& x, const PairContact& y) const { return pairLess(x, y); }
};

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

// ---- shared by the world's sources ----

// Broadphase groups. Triggers meet everything, statics included; two static colliders or
// kinematic bodies never meet each other, as in every engine.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kTriggerGroup = 1 << 6;
constexpr int kAllGroups = -1;

inline btTransform poseOf(Vec3 p, Quat q) { return btTransform(toBt(glm::normalize(q)), toBt(p)); }

// The solid colliders of an object with a Rigidbody are that body's shape, never objects
// of their own, whether they are on or off.
inline bool partOfBody(const BodyEntry& e, const ColliderSlot& s) { return e.rb && !s.trigger() && !s.terrain(); }

inline ColliderSlot* BulletWorld::slotOf(const btCollisionObject* o) {
    return o && o->getUserIndex() == kRoleSlot ? static_cast<ColliderSlot*>(o->getUserPointer()) : nullptr;
}

inline BodyEntry* BulletWorld::entryOf(const btCollisionObject* o) {
    return o && o->getUserIndex() == kRoleBody ? static_cast<BodyEntry*>(o->getUserPointer()) : nullptr;
}

// A collision object rests when it has not been awake, moved, woken, put into or taken out
// of the world since the step before the last one. Bullet does not look at a pair of
// resting objects (neither is active), so their contact points are as the last step left
// them, and so are the pairs found in them. A static collider is awake for the step it is
// moved or woken in, or the next one when that happens after a step (hence the margin of
// one step); a body when it begins a step awake or ends it awake.
inline bool BulletWorld::restingBody(const BodyEntry& e) const {
    return e.body && e.bodyInWorld && !e.body->isActive() && e.activeStep != stepCount &&
           e.changedStep + 1 < stepCount;
}

inline bool BulletWorld::resting(const ColliderSlot& s) const {
    if (s.object) return s.inWorld && s.movedStep + 1 < stepCount && s.changedStep + 1 < stepCount;
    return restingBody(*s.entry);
}

inline bool BulletWorld::resting(const btCollisionObject* o) const {
    if (const ColliderSlot* s = slotOf(o)) return resting(*s);
    const BodyEntry* e = entryOf(o);
    return e && e->body.get() == o && restingBody(*e);
}

// The entry a collision object belongs to (its own slot's, or the body's).
inline BodyEntry* ownerOf(const btCollisionObject* o) {
    if (auto* s = BulletWorld::slotOf(o)) return s->entry;
    return BulletWorld::entryOf(o);
}

}  // namespace dr::physics

namespace dr::physics {

// World scale of a transform, the product of the local scales up the parents (lossy:
// rotated parents are not taken into account).
Vec3 lossyScale(const Transform& t);
// Which shape a collider component is (looked up once per collider).
ShapeKind shapeKindOf(const Collider& c);
// The shape values of a collider of a known kind at a given world scale. Read every step
// for every collider, so no dynamic_cast here.
inline ShapeKey shapeKeyOf(const Collider& c, ShapeKind kind, Vec3 scale) {
    ShapeKey k;
    k.kind = kind;
    k.trigger = c.isTrigger;
    k.center = c.center;
    k.scale = scale;
    k.friction = c.friction;
    switch (kind) {
    case ShapeKind::Box:
        k.size = static_cast<const BoxCollider&>(c).size;
        break;
    case ShapeKind::Sphere:
        k.size = Vec3{static_cast<const SphereCollider&>(c).radius, 0, 0};
        break;
    case ShapeKind::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        k.size = Vec3{capsule.radius, capsule.height, 0};
        k.direction = std::clamp(capsule.direction.get(), 0, 2);
        break;
    }
    case ShapeKind::Cylinder: {
        const auto& cylinder = static_cast<const CylinderCollider&>(c);
        k.size = Vec3{cylinder.radius, cylinder.height, 0};
        k.direction = std::clamp(cylinder.direction.get(), 0, 2);
        break;
    }
    case ShapeKind::Terrain:
        // A terrain is placed by its corner, never scaled, and always solid.
        k.trigger = false;
        k.center = Vec3{0};
        k.scale = Vec3{1};
        break;
    case ShapeKind::None:
        break;
    }
    return k;
}
// A primitive shape for a key (not for terrain), and the collider centre in the object frame.
std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& k);
btTransform centerOffset(const ShapeKey& k);
// shapeKeyOf(c, kind, scale) == k, without building the key: read every step for every
// collider.
inline bool shapeHolds(const Collider& c, ShapeKind kind, Vec3 scale, const ShapeKey& k) {
    if (k.kind != kind || !(k.friction == c.friction)) return false;
    if (kind == ShapeKind::Terrain)
        return !k.trigger && k.center == Vec3{0} && k.scale == Vec3{1} && k.direction == 0 && k.size == Vec3{0};
    if (k.trigger != c.isTrigger || k.center != c.center.get() || k.scale != scale) return false;
    switch (kind) {
    case ShapeKind::Box:
        return k.direction == 0 && k.size == static_cast<const BoxCollider&>(c).size.get();
    case ShapeKind::Sphere:
        return k.direction == 0 && k.size == Vec3{static_cast<const SphereCollider&>(c).radius, 0, 0};
    case ShapeKind::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        return k.direction == std::clamp(capsule.direction.get(), 0, 2) && k.size == Vec3{capsule.radius, capsule.height, 0};
    }
    case ShapeKind::Cylinder: {
        const auto& cylinder = static_cast<const CylinderCollider&>(c);
        return k.direction == std::clamp(cylinder.direction.get(), 0, 2) &&
               k.size == Vec3{cylinder.radius, cylinder.height, 0};
    }
    case ShapeKind::Terrain:
    case ShapeKind::None:
        break;
    }
    return k.direction == 0 && k.size == Vec3{0};
}

// ---- the sync's byte checks ----
// Nearly every object is as the last step left it, yet the checks above compare its pose,
// each collider and its body's settings field by field, every step. These compare the same
// fields as raw bytes with a copy taken when the field comparison last held. Equal bytes
// are equal values, and a comparison that held saw no NaN, so an equal copy answers what
// the comparison would; a copy that differs (0 against -0, say) sends the entry to it.

// A transform's local position, rotation and scale follow each other without gaps, and so
// do a PoseSource's copies of them (the step checks the layout): one block to compare.
constexpr std::size_t kPoseBytes = 2 * sizeof(Vec3) + sizeof(Quat);

inline bool samePoseBytes(const Transform& t, std::uint64_t parentVersion, const PoseSource& s) {
#if defined(__SSE2__)
    // Read every step for every object: the 40 bytes as two 16-byte and one 8-byte compare,
    // without a branch between them.
    static_assert(kPoseBytes == 40);
    const char* a = reinterpret_cast<const char*>(&t.localPosition);
    const char* b = reinterpret_cast<const char*>(&s.position);
    const __m128i d = _mm_or_si128(
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))),
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16))));
    std::uint64_t tailA, tailB;
    std::memcpy(&tailA, a + 32, sizeof tailA);
    std::memcpy(&tailB, b + 32, sizeof tailB);
    const bool same = (_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) == 0xFFFF) & (tailA == tailB);
#else
    const bool same = std::memcmp(&t.localPosition, &s.position, kPoseBytes) == 0;
#endif
    return same && t.parent() == s.parent && parentVersion == s.parentVersion;
}

// The values of a collider's own class that its shape is made from: where they start and
// how many bytes they take (none for a terrain).
inline const void* shapeFieldsOf(const Collider& c, ShapeKind kind, std::size_t& bytes) {
    switch (kind) {
    case ShapeKind::Box:
        bytes = sizeof(Vec3);
        return &static_cast<const BoxCollider&>(c).size;
    case ShapeKind::Sphere:
        bytes = sizeof(float);
        return &static_cast<const SphereCollider&>(c).radius;
    case ShapeKind::Capsule:
        bytes = 2 * sizeof(float) + sizeof(int);
        return &static_cast<const CapsuleCollider&>(c).radius;
    case ShapeKind::Cylinder:
        bytes = 2 * sizeof(float) + sizeof(int);
        return &static_cast<const CylinderCollider&>(c).radius;
    case ShapeKind::Terrain:
    case ShapeKind::None:
        break;
    }
    bytes = 0;
    return nullptr;
}

// shapeHolds(collider, kind, lastScale, key) of a slot, when its collider's bytes are the ones
// last seen holding; false means "ask shapeHolds". Each kind compares a length known here, so
// the comparison is a few loads rather than a call.
inline bool shapeBytesHold(const ColliderSlot& s) {
    const Collider& c = *s.collider;
    if (!s.shapeSeen || c.isTrigger != s.seenTrigger ||
        std::memcmp(&c.center, s.seenCenterFriction, sizeof(s.seenCenterFriction)) != 0)
        return false;
    switch (s.kind) {
    case ShapeKind::Box:
        return std::memcmp(&static_cast<const BoxCollider&>(c).size, s.seenShape, sizeof(Vec3)) == 0;
    case ShapeKind::Sphere:
        return std::memcmp(&static_cast<const SphereCollider&>(c).radius, s.seenShape, sizeof(float)) == 0;
    case ShapeKind::Capsule:
        return std::memcmp(&static_cast<const CapsuleCollider&>(c).radius, s.seenShape,
                           2 * sizeof(float) + sizeof(int)) == 0;
    case ShapeKind::Cylinder:
        return std::memcmp(&static_cast<const CylinderCollider&>(c).radius, s.seenShape,
                           2 * sizeof(float) + sizeof(int)) == 0;
    case ShapeKind::Terrain:
    case ShapeKind::None:
        break;
    }
    return true;
}

// After shapeHolds held: the collider's bytes now.
inline void rememberShape(ColliderSlot& s) {
    const Collider& c = *s.collider;
    s.seenTrigger = c.isTrigger;
    std::memcpy(s.seenCenterFriction, &c.center, sizeof(s.seenCenterFriction));
    std::size_t bytes = 0;
    if (const void* fields = shapeFieldsOf(c, s.kind, bytes)) std::memcpy(s.seenShape, fields, bytes);
    s.shapeSeen = true;
}

// settingsHold(entry, dt, gravity), when the Rigidbody's bytes are the ones last seen holding
// in the same step inputs; false means "ask settingsHold".
inline bool settingsBytesHold(const BodyEntry& e, std::uint64_t stepInputs) {
    const Rigidbody& rb = *e.rb;
    return e.settingsSeen && e.settingsSeenInputs == stepInputs && std::memcmp(&rb.mass, e.seenSettings, kBodyValueBytes) == 0 &&
           std::memcmp(&rb.friction, e.seenSettings + kBodyValueBytes, kSurfaceBytes) == 0;
}

// After settingsHold held: the Rigidbody's bytes now.
inline void rememberSettings(BodyEntry& e, std::uint64_t stepInputs) {
    std::memcpy(e.seenSettings, &e.rb->mass, kBodyValueBytes);
    std::memcpy(e.seenSettings + kBodyValueBytes, &e.rb->friction, kSurfaceBytes);
    e.settingsSeenInputs = stepInputs;
    e.settingsSeen = true;
}

// Smallest half extent of a shape: how far it may move in one step and still be seen.
float smallestHalfExtent(const ShapeKey& k);
// Colliders that pass through each other unseen (ignored_pairs.cpp). A collision object
// standing for such a collider has this as its second user index.
constexpr int kIgnoresSome = 1;
// Keeps Bullet from meeting a compound's child with a collider it passes through unseen.
void installIgnoredPairHooks();
// Bullet's dispatcher, telling the solver and the swept bodies to pass such pairs by.
std::unique_ptr<btCollisionDispatcher> makeDispatcher(btCollisionConfiguration& config);
// In the near callback, for two objects that both ignore some collider: true when every
// collider of one passes through every one of the other, and the pair is then passed by.
bool passThrough(btBroadphasePair& pair, btCollisionDispatcher& dispatcher);
// A body's and its colliders' objects marked with kIgnoresSome where they ignore some.
void markIgnoring(BodyEntry& e);
// Makes the dispatcher meet boxes, spheres, capsules and cylinders with terrain through
// the height function (terrain_contact.cpp).
void registerTerrainContacts(btCollisionDispatcher& dispatcher);

}  // namespace dr::physics
