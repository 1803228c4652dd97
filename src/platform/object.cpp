/*
 * Keeps the object tree: world poses derived from local ones, activity inherited from parents, and
 * components attached to their objects. World matrices are cached by version, and activity by the
 * engine's hierarchy epoch, which changes of parent or active flag advance so that remembered
 * answers lapse. Components reach the engine through its index and its queue of pending starts.
 */
#include "platform/object.hpp"

#include "platform/engine.hpp"
#include "platform/scheduler.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace dr {

std::shared_ptr<ObjectLife> lifeOf(const GameObject* o) { return o->life(); }
std::shared_ptr<ObjectLife> lifeOf(const Component* c) { return c->gameObject().life(); }

// ---- Transform ----

const Mat4& Transform::worldMatrix() const {
    // The parent's matrix must be brought up to date before its version is read; otherwise a
    // change higher up the chain would go unnoticed here.
    const Mat4* parentWorld = parentTransform ? &parentTransform->worldMatrix() : nullptr;
    const std::uint64_t parentVersion = parentTransform ? parentTransform->cache.version : 0;
    WorldCache& c = cache;
    if (c.version != 0 && c.position == localPosition && c.rotation == localRotation && c.scale == localScale &&
        c.parent == parentTransform && c.parentVersion == parentVersion)
        return c.world;
    const Mat4 local = glm::translate(Mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                       glm::scale(Mat4(1.0f), localScale);
    c.world = parentWorld ? *parentWorld * local : local;
    c.position = localPosition;
    c.rotation = localRotation;
    c.scale = localScale;
    c.parent = parentTransform;
    c.parentVersion = parentVersion;
    // Numbers come from one engine-wide counter, so a child's stored parent version can't match a
    // newly worked out parent matrix by chance.
    c.version = owner.engine().nextTransformVersion++;
    return c.world;
}

Vec3 Transform::positionUnderParent() const {
    return Vec3(parentTransform->worldMatrix() * Vec4(localPosition, 1.0f));
}

void Transform::setPosition(Vec3 p) {
    if (!parentTransform) {
        localPosition = p;
        return;
    }
    localPosition = Vec3(glm::inverse(parentTransform->worldMatrix()) * Vec4(p, 1.0f));
}

Quat Transform::rotationUnderParent() const { return parentTransform->rotation() * localRotation; }

void Transform::setRotation(Quat q) {
    // World rotation is parent times local, so the parent's inverse goes on the left. Scale plays
    // no part.
    localRotation = parentTransform ? glm::inverse(parentTransform->rotation()) * q : q;
}

Vec3 Transform::forward() const { return rotation() * Vec3{0, 0, 1}; }
Vec3 Transform::up() const { return rotation() * Vec3{0, 1, 0}; }
Vec3 Transform::right() const { return rotation() * Vec3{1, 0, 0}; }
Vec3 Transform::transformPoint(Vec3 local) const { return Vec3(worldMatrix() * Vec4(local, 1.0f)); }

void Transform::rotateLocal(Vec3 axis, float degrees) {
    // Multiplying on the right turns about the object's own axes; normalizing keeps rounding from
    // building up over many turns. The axis must not be zero.
    localRotation = glm::normalize(localRotation * glm::angleAxis(glm::radians(degrees), glm::normalize(axis)));
}

void Transform::lookAt(Vec3 target, Vec3 up) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::length(dir) < 1e-6f) return;
    setRotation(lookRotation(dir, up));
}

// `newParent` must not be this transform or one of its descendants, or walks up the chain would
// never end.
void Transform::setParent(Transform* newParent, bool keepWorld) {
    if (newParent == parentTransform) return;
    // The world pose is read while the old parent still applies; after relinking, the same local
    // values would mean another place.
    Vec3 wp = position();
    Quat wr = rotation();
    if (parentTransform) {
        auto& c = parentTransform->childList;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parentTransform = newParent;
    if (newParent) newParent->childList.push_back(this);
    ++owner.engine().hierarchyEpoch;
    // Position and rotation are kept, but the local scale is left alone, so the size in the world
    // can change under a scaled parent.
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
    }
}

// ---- GameObject ----

GameObject::GameObject(Engine& engine, std::string name, std::uint64_t serial)
    : name(std::move(name)), eng(engine), serialNumber(serial), hierarchyEpochNow(&engine.hierarchyEpoch) {}

// The life block is shared with the references and outlives the object, so they can still read the
// flag.
GameObject::~GameObject() { lifeBlock->alive = false; }

bool GameObject::findActiveInHierarchy() const {
    bool on = true;
    // Stops at the first inactive object on the way up.
    for (const Transform* t = &transform; t && on; t = t->parent()) on = t->gameObject().active;
    activeCached = on;
    activeEpoch = eng.hierarchyEpoch;
    return on;
}

void GameObject::setActive(bool on) {
    if (active == on) return;
    active = on;
    // Must come before the activeInHierarchy call below, which would otherwise answer from the old
    // epoch.
    ++eng.hierarchyEpoch;
    // Components that never started (the object was inactive) start once it is active.
    if (on) {
        // Queues the whole subtree, including children that are themselves inactive.
        std::vector<GameObject*> stack{this};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            eng.pendingStart.push_back(o);
            for (auto* c : o->transform.children()) stack.push_back(&c->gameObject());
        }
        // Under an inactive parent the object is still not active in the hierarchy, so no hook
        // runs yet.
        if (activeInHierarchy()) notifyActivated();
    }
}

void GameObject::notifyActivated() {
    // The index loop stays valid if a hook adds a component and the vector grows.
    if (created)
        for (std::size_t i = 0; i < components.size(); ++i) components[i]->onActivated();
    for (auto* c : transform.children())
        if (c->gameObject().active) c->gameObject().notifyActivated();
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner = this;
    Component* raw = c.get();
    components.push_back(std::move(c));
    // A remembered lookup may hold null for a type this component now provides.
    lookupCache.clear();
    eng.indexComponent(*this, *raw, components.size() - 1);
    // Components added to a live object during play are created at once.
    if (created) {
        raw->onCreate();
        eng.pendingStart.push_back(this);
    }
}

// ---- Component ----

void Component::startSequence(Sequence seq) { engine().scheduler().start(*this, std::move(seq)); }

}  // namespace dr
