#pragma once
// Rigid bodies, colliders and contacts. Bullet lives behind this header, in platform/physics/.
//
// A collider without a rigid body is static (it may still be moved by code: the physics
// follows its transform before every step). A collider with a rigid body on the same
// object moves with it. Setting an object's position moves its body at once and keeps
// its velocity. Contacts are reported after each step to every component of both objects.
#include "platform/object.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace dr {

class PhysicsWorld;
class Terrain;

enum class ForceMode {
    Force,           // continuous: integrated over the step, divided by the mass
    Impulse,         // instant change of momentum
    VelocityChange,  // instant change of velocity, ignoring mass
    Acceleration,    // continuous, ignoring mass
};

// The values of Rigidbody and the colliders below are Watched: the physics is told of each
// change, and so checks only what may have changed.
struct Constraints {
    Watched<bool> freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    Watched<bool> freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
};

class Rigidbody : public Component {
public:
    Watched<float> mass = 1;
    Watched<float> drag = 0;  // linear damping per second
    Watched<float> angularDrag = 0.05f;
    Watched<bool> useGravity = true;
    Watched<bool> isKinematic = false;
    Watched<bool> continuousCollision = false;  // swept tests for fast bodies
    Constraints constraints;
    Watched<float> friction = 0.6f;
    Watched<float> restitution = 0;

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(Vec3 w);
    void addForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 t, ForceMode mode = ForceMode::Force);  // world axes

    void onCreate() override;
    void onDestroy() override;

    // For the physics module only.
    void* handle = nullptr;
};

class Collider : public Component {
public:
    Watched<bool> isTrigger = false;
    Watched<Vec3> center = Vec3{0};  // in the object's own frame
    Watched<float> friction = -1;    // -1: the body's value
    // When set, the collider is heard by and hears of only the colliders of objects with
    // this tag (the gun's sights look for zombies): no event begins between it and any
    // other, and it is swept past them unseen. A pair that began while the tags met ends
    // with its exits. The simulation is not changed: solids still push each other.
    std::string meetsOnlyTag;

    Rigidbody* attachedRigidbody() const;
    const std::string& tag() const { return gameObject().tag; }

    void onCreate() override;
    void onDestroy() override;

    void* handle = nullptr;
};

class BoxCollider : public Collider {
public:
    Watched<Vec3> size = Vec3{1};
};

class SphereCollider : public Collider {
public:
    Watched<float> radius = 0.5f;
};

// Axis 0 = x, 1 = y, 2 = z; height includes the two caps.
class CapsuleCollider : public Collider {
public:
    Watched<float> radius = 0.5f;
    Watched<float> height = 2;
    Watched<int> direction = 1;
};

// A drum: a cylinder about its axis (0 = x, 1 = y, 2 = z).
class CylinderCollider : public Collider {
public:
    Watched<float> radius = 0.5f;
    Watched<float> height = 1;
    Watched<int> direction = 2;
};

// The collider of the Terrain on the same object; follows every height write.
class TerrainCollider : public Collider {};

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};  // pointing from the other collider towards this one
    float separation = 0;
};

// A solid contact as one side sees it: `collider` and `gameObject` are the other side.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Vec3 relativeVelocity{0};  // this side's velocity minus the other's, before the step
    std::vector<ContactPoint> contacts;
    const std::string& tag() const { return gameObject->tag; }
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
};

// The engine's physics. One per engine; created by the physics module.
class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;
    virtual void setGravity(Vec3 g) = 0;
    virtual Vec3 gravity() const = 0;
    // One fixed step: follow moved transforms, simulate, write poses back, find contacts.
    virtual void step(float dt) = 0;
    // Reports the contacts found by the last step (triggers first, then solid contacts).
    virtual void dispatchContacts() = 0;
    virtual bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers = false) = 0;
    virtual int bodyCount() const = 0;

    // Two colliders that pass through each other unseen: no solid contact, no trigger
    // events and no sweep hit between them, for as long as both exist, through their
    // bodies being rebuilt, switched off and on, or their objects going inactive and back
    // (the gun's sights riding on the drum that carries them). Colliders whose objects are
    // not created yet may be named: the pair holds from the moment both are. A pair that
    // touches now ends at the next step, with exits for whoever heard it begin; `ignore =
    // false` lets the two meet again from the next step.
    virtual void ignoreCollision(Collider& a, Collider& b, bool ignore = true) = 0;
    virtual bool collisionIgnored(const Collider& a, const Collider& b) const = 0;

    // Called by components.
    virtual void addRigidbody(Rigidbody& rb) = 0;
    virtual void removeRigidbody(Rigidbody& rb) = 0;
    virtual void addCollider(Collider& c) = 0;
    virtual void removeCollider(Collider& c) = 0;
    virtual void terrainChanged(Terrain& t) = 0;

    // Terrains in creation order; each Terrain registers itself at creation.
    const std::vector<Terrain*>& terrains() const { return terrainList; }
    void addTerrain(Terrain& t);
    void removeTerrain(Terrain& t);

private:
    std::vector<Terrain*> terrainList;
};

std::unique_ptr<PhysicsWorld> createPhysicsWorld(Engine& engine);

// Keeps a walking character on the terrain surface and holds its yaw angle (degrees).
class GroundFitter : public Component {
public:
    float heightOffset = 0;  // the object's origin above the ground under it
    float yaw() const { return yawDegrees; }
    void setYaw(float degrees);
    void onStart() override;
    void onPhysicsStep() override;

private:
    float yawDegrees = 0;
    // eulerDegrees(0, yawDegrees, 0), remembered with the yaw it was worked out for.
    Quat yawRotation = kIdentity;
    std::uint32_t rotationYawBits = 0;
    bool rotationKnown = false;
    void fit();
};

}  // namespace dr
