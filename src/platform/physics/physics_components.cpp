// Rigidbody and Collider: the component side of the physics, talking to the Bullet world.
#include "platform/physics/bullet_world.hpp"

#include "platform/engine.hpp"

namespace dr {

namespace {

// Carries velocities, forces and torques from Rigidbody to its Bullet body, and enters or removes
// bodies and colliders as components are created and destroyed. Each motion call first passes
// through dynamicBody, which gives null without a handle, without a Bullet body or while the
// Rigidbody is kinematic. Getters then return zero and setters do nothing. Each change that gets
// through also wakes the body.
btRigidBody* dynamicBody(Rigidbody& rb) {
    auto* e = static_cast<physics::BodyEntry*>(rb.handle);
    if (!e) return nullptr;
    btRigidBody* b = e->world->bodyOf(rb);
    return b && !rb.isKinematic ? b : nullptr;
}

}  // namespace

Vec3 Rigidbody::velocity() const {
    auto* b = dynamicBody(const_cast<Rigidbody&>(*this));
    return b ? physics::fromBt(b->getLinearVelocity()) : Vec3{0};
}

void Rigidbody::setVelocity(Vec3 v) {
    if (auto* b = dynamicBody(*this)) {
        b->setLinearVelocity(physics::toBt(v));
        // Setting a velocity does not wake a body by itself, and the step zeroes the velocity of
        // one left asleep.
        b->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    auto* b = dynamicBody(const_cast<Rigidbody&>(*this));
    return b ? physics::fromBt(b->getAngularVelocity()) : Vec3{0};
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (auto* b = dynamicBody(*this)) {
        b->setAngularVelocity(physics::toBt(w));
        b->activate(true);
    }
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    auto* b = dynamicBody(*this);
    if (!b) return;
    const btVector3 v = physics::toBt(f);
    switch (mode) {
    case ForceMode::Force: b->applyCentralForce(v); break;
    // Force is acceleration over inverse mass: 3 on a 2 kg body (inverse 0.5) gives 6.
    case ForceMode::Acceleration: b->applyCentralForce(v / b->getInvMass()); break;
    case ForceMode::Impulse: b->applyCentralImpulse(v); break;
    // The linear factor keeps locked axes still, as Bullet's own force and impulse calls do.
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + v * b->getLinearFactor()); break;
    }
    b->activate(true);
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
    auto* b = dynamicBody(*this);
    if (!b) return;
    const btVector3 v = physics::toBt(t);
    switch (mode) {
    case ForceMode::Force: b->applyTorque(v); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(v); break;
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + v * b->getAngularFactor()); break;
    case ForceMode::Acceleration: {
        // Torque = I * alpha, with the inertia turned into world axes.
        const btMatrix3x3& r = b->getWorldTransform().getBasis();
        const btVector3 inv = b->getInvInertiaDiagLocal();
        // The inertia is diagonal only in body axes; a rotation's transpose is its inverse.
        const btVector3 local = r.transpose() * v;
        // An axis with zero inverse inertia cannot turn, so it gets no torque instead of a
        // division by zero. With inverse 0.25, an acceleration of 2 needs torque 8.
        btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                         inv.z() > 0 ? local.z() / inv.z() : 0);
        b->applyTorque(r * scaled);
        break;
    }
    }
    b->activate(true);
}

void Rigidbody::onCreate() { engine().physics().addRigidbody(*this); }

void Rigidbody::onDestroy() {
    if (handle) engine().physics().removeRigidbody(*this);
}

// Only a body on the same object carries a collider; a child's collider follows its own
// transform as a static collider.
Rigidbody* Collider::attachedRigidbody() const { return gameObject().getComponent<Rigidbody>(); }

void Collider::onCreate() { engine().physics().addCollider(*this); }

void Collider::onDestroy() {
    // A collider holding no handle skips the removal.
    if (handle) engine().physics().removeCollider(*this);
}

}  // namespace dr
