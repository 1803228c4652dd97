#pragma once
// Game objects, their transforms and components, and safe references to them.
//
// Objects are owned by the engine. Destruction only marks an object; it is removed at the
// end of the frame (or when its delay in game time is due). A removed object's references
// read as empty, so a component may keep a `Ref` to anything and test it before use.
#include "platform/math.hpp"
#include "platform/sequence.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace dr {

class Engine;
class GameObject;
class Component;
class Collider;
struct Collision;

// How many times code has changed a value the physics reads from its components (a
// collider's shape and switch, a Rigidbody's settings; see Watched), over the whole process.
// While it stays, no such value changed anywhere, and the physics' checks of resting bodies
// can stand. Several engines may run on threads side by side: each counts the others'
// changes too, which only costs them a check.
inline std::atomic<std::uint64_t> physicsValueChanges{0};

// A component value the physics follows: it reads like the value, and every assignment that
// changes its bytes counts in physicsValueChanges. It gives no reference to change it
// through, so no change goes uncounted.
template <class T>
class Watched {
public:
    Watched() = default;
    Watched(const T& v) : value(v) {}
    Watched(const Watched& o) : value(o.value) {}
    Watched& operator=(const T& v) {
        if (std::memcmp(&value, &v, sizeof(T)) != 0) {
            value = v;
            physicsValueChanges.fetch_add(1, std::memory_order_relaxed);
        }
        return *this;
    }
    Watched& operator=(const Watched& o) { return *this = o.value; }
    operator const T&() const { return value; }
    const T& get() const { return value; }
    const T* operator->() const { return &value; }

private:
    T value{};
};

// Shared between an object and every reference to it or its components.
struct ObjectLife {
    bool alive = true;
};

std::shared_ptr<ObjectLife> lifeOf(const GameObject* o);
std::shared_ptr<ObjectLife> lifeOf(const Component* c);

// A reference that empties itself when the referenced object is removed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr(p), life(p ? lifeOf(p) : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr(other.get()), life(other.get() ? lifeOf(other.get()) : nullptr) {}

    T* get() const { return (life && life->alive) ? ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr = nullptr; life.reset(); }

private:
    T* ptr = nullptr;
    std::shared_ptr<ObjectLife> life;
};

// Position, rotation and scale, local to an optional parent.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner(owner) {}

    // World position and rotation; an object without a parent answers at once.
    Vec3 position() const { return parentTransform ? positionUnderParent() : localPosition; }
    void setPosition(Vec3 p);
    Quat rotation() const { return parentTransform ? rotationUnderParent() : localRotation; }
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
    void setEulerAngles(Vec3 degrees) { setRotation(eulerDegrees(degrees)); }

    Vec3 localPosition = Vec3{0};
    Quat localRotation = kIdentity;
    Vec3 localScale = Vec3{1};

    // Local-to-world matrix including scale. Remembered until this transform's local values
    // or a parent's matrix change, so the many reads of a frame cost a comparison.
    const Mat4& worldMatrix() const;
    // Changes whenever the world matrix is worked out anew; read it after worldMatrix().
    // While it stays, so do the matrix and the local values of every parent up the chain.
    std::uint64_t worldVersion() const { return cache.version; }
    Vec3 forward() const;  // +z of the object in world space
    Vec3 up() const;
    Vec3 right() const;
    Vec3 transformPoint(Vec3 local) const;

    // Turns the object about its own axis by `degrees`.
    void rotateLocal(Vec3 axis, float degrees);
    // Turns the object so its forward axis faces `target`, with world up.
    void lookAt(Vec3 target, Vec3 up = Vec3{0, 1, 0});

    Transform* parent() const { return parentTransform; }
    void setParent(Transform* newParent, bool keepWorld = true);
    const std::vector<Transform*>& children() const { return childList; }
    GameObject& gameObject() const { return owner; }

private:
    friend class Engine;
    Vec3 positionUnderParent() const;
    Quat rotationUnderParent() const;
    GameObject& owner;
    Transform* parentTransform = nullptr;
    std::vector<Transform*> childList;
    // The world matrix as last worked out, and what it was worked out from. `version`
    // changes whenever the matrix is worked out again; children compare it with their own
    // copy of it.
    struct WorldCache {
        Vec3 position{0};
        Quat rotation = kIdentity;
        Vec3 scale{1};
        const Transform* parent = nullptr;
        std::uint64_t parentVersion = 0;
        std::uint64_t version = 0;  // 0: never worked out
        Mat4 world{1.0f};
    };
    mutable WorldCache cache;
};

class GameObject {
public:
    GameObject(Engine& engine, std::string name, std::uint64_t serial);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";

    Transform transform{*this};

    // Active flag of this object alone, and whether it and all its parents are active.
    bool activeSelf() const { return active; }
    // Remembered until any object's active flag or parent changes.
    bool activeInHierarchy() const { return activeEpoch == *hierarchyEpochNow ? activeCached : findActiveInHierarchy(); }
    // For walks over many objects: asks the cache for what activeInHierarchy reads, a few
    // objects ahead of the one being looked at.
    void prefetchActivity() const { __builtin_prefetch(&activeEpoch); }
    void setActive(bool on);

    // Adds a component; its creation hook runs when the object is finished
    // (at once for objects made during play, after the whole scene for scene loads).
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // First component of type T (or derived from it). Lookups are remembered per type, so
    // the many per-frame lookups of the game cost a short scan, not a chain of casts.
    template <class T>
    T* getComponent() const {
        const std::type_info* key = &typeid(T);
        for (auto& [type, found] : lookupCache)
            if (type == key) return static_cast<T*>(found);
        T* result = nullptr;
        for (auto& c : components)
            if (auto* p = dynamic_cast<T*>(c.get())) {
                result = p;
                break;
            }
        lookupCache.emplace_back(key, static_cast<void*>(result));
        return result;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // First component of type T on this object or any of its descendants.
    template <class T>
    T* getComponentInChildren() const {
        if (auto* p = getComponent<T>()) return p;
        for (auto* child : transform.children())
            if (auto* p = child->gameObject().template getComponentInChildren<T>()) return p;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& allComponents() const { return components; }

    Engine& engine() const { return eng; }
    std::uint64_t serial() const { return serialNumber; }
    bool isMarkedForDestroy() const { return markedForDestroy; }
    bool survivesSceneLoad() const { return persistent; }
    const std::shared_ptr<ObjectLife>& life() const { return lifeBlock; }

private:
    friend class Engine;
    void attach(std::unique_ptr<Component> c);
    void notifyActivated();
    bool findActiveInHierarchy() const;

    Engine& eng;
    std::uint64_t serialNumber;
    bool active = true;
    bool markedForDestroy = false;
    bool persistent = false;
    bool created = false;  // creation hooks have run
    double destroyAt = -1;  // game time of a delayed destruction, -1 when none
    const std::uint64_t* hierarchyEpochNow;  // the engine's hierarchy epoch
    mutable std::uint64_t activeEpoch = 0;  // the engine's hierarchy epoch when `activeCached` was found
    mutable bool activeCached = false;
    std::vector<std::unique_ptr<Component>> components;
    // (type, first component of it or null); cleared when a component is added.
    mutable std::vector<std::pair<const std::type_info*, void*>> lookupCache;  // the T* itself
    std::shared_ptr<ObjectLife> lifeBlock = std::make_shared<ObjectLife>();
};

// Base of every behaviour. All hooks are empty by default.
class Component {
public:
    virtual ~Component() = default;

    virtual void onCreate() {}        // the instant the object is instantiated
    virtual void onStart() {}         // once, before the first frame or physics step
    // The engine calls these two for every component, so a class that has neither is
    // passed over once its empty hook has run (an override never calls the base hook).
    virtual void onFrame() { noFrameHook = true; }        // every frame
    virtual void onPhysicsStep() { noStepHook = true; }   // every physics step
    // Contacts: the same for each hook a class leaves empty (see emptyContactHooks).
    virtual void onCollisionEnter(const Collision&) { emptyContacts |= kCollisionEnterHook; }
    virtual void onCollisionStay(const Collision&) { emptyContacts |= kCollisionStayHook; }
    virtual void onCollisionExit(const Collision&) { emptyContacts |= kCollisionExitHook; }
    virtual void onTriggerEnter(Collider&) { emptyContacts |= kTriggerEnterHook; }
    virtual void onTriggerStay(Collider&) { emptyContacts |= kTriggerStayHook; }
    virtual void onTriggerExit(Collider&) { emptyContacts |= kTriggerExitHook; }
    virtual void onDestroy() {}
    // The application's life (see Engine): the window lost or got the focus; the app went
    // to the background or came back; the game is quitting (objects leave right after).
    virtual void onFocus(bool hasFocus) { (void)hasFocus; }
    virtual void onBackground(bool inBackground) { (void)inBackground; }
    virtual void onQuit() {}
    // The object became active in the hierarchy again after being inactive (not at creation).
    virtual void onActivated() {}

    // Off: the engine calls none of its hooks, and a collider takes no part in the physics.
    Watched<bool> enabled = true;

    // The contact hooks this component's class has shown to be empty, as bits: the physics
    // passes it over for those.
    enum ContactHook : std::uint8_t {
        kCollisionEnterHook = 1,
        kCollisionStayHook = 2,
        kCollisionExitHook = 4,
        kTriggerEnterHook = 8,
        kTriggerStayHook = 16,
        kTriggerExitHook = 32,
    };
    std::uint8_t emptyContactHooks() const { return emptyContacts; }

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const { return owner->transform; }
    Engine& engine() const { return owner->engine(); }

    // Starts a timed sequence owned by this component; it runs at once until its first wait.
    void startSequence(Sequence seq);

    bool started() const { return hasStarted; }

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner = nullptr;
    std::size_t classSlot = 0;  // the engine's index of this component's class
    bool hasStarted = false;
    bool noFrameHook = false, noStepHook = false;  // the class keeps the empty hook
    std::uint8_t emptyContacts = 0;
};

}  // namespace dr
