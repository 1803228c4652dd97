#pragma once
// The engine: objects, scenes, time, services and the frame loop.
//
// One frame, in order (Engine::frame carries it out, see engine.cpp):
//   1. Input: poll, then work out touch phases and key and button edges.
//   2. Start-ups of objects instantiated since the last start-up pass, in instantiation
//      order. The same pass runs again before each physics step and before step 4.
//   3. Physics steps: add the frame time (clamped to 1/3 s) times the time scale to an
//      accumulator; for every whole step (0.02 s) in it: onPhysicsStep of every
//      component, the physics step, then contact events.
//   4. onFrame of every component.
//   5. Timed sequences waiting for the next frame, or for game or real time now due;
//      then every active animation controller takes its due transitions.
//   6. Render (window only).
//   7. Timed sequences waiting for the end of the frame.
//   8. Removal of destroyed and due objects; then a requested quit, or else a requested
//      scene load.
//
// The application's life comes from the backend as engine events: focus lost and gained,
// going to the background and back, quitting. Components hear them through onFocus,
// onBackground and onQuit, the scene's own objects first, then the objects kept across
// scenes. Every way of quitting (a quit button, a script, closing the window, the system
// ending the app) is `quit()`.
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/object.hpp"
#include "platform/random.hpp"
#include "platform/time.hpp"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace dr {

class Engine;
class Animator;
class Interpolation;
class PhysicsWorld;
class AdService;

// A stored object description, instantiated at run time. It outlives whatever made it.
struct Template {
    std::string name;
    std::function<void(GameObject&)> build;  // adds components and sets their values
    Vec3 position{0};                        // the template's own position
    Quat rotation = kIdentity;               // the template's own rotation
    std::string tag = "Untagged";
};
using TemplateRef = std::shared_ptr<const Template>;

// What a window or a headless driver supplies to the engine.
class Backend {
public:
    virtual ~Backend() = default;
    // Feeds input state for the coming frame and reports the app's life (focus,
    // background, quit) to the engine; returning false asks the game to quit.
    virtual bool pollInput(Engine& engine) = 0;
    virtual void render(Engine& engine) { (void)engine; }
};

// Platform services that reach outside the game.
class Platform {
public:
    virtual ~Platform() = default;
    virtual void openURL(const std::string& url);
    std::vector<std::string> openedURLs;  // for tests and the headless summary
};

struct SceneEntry {
    std::string name;
    std::function<void(Engine&)> build;  // creates the scene's objects
};

class Engine {
public:
    // A component's place in instantiation order: its object's serial, then its place on
    // the object (components are never taken off an object, so the place holds).
    struct ComponentSlot {
        std::uint64_t serial;
        std::size_t place;
        Component* component;
        GameObject* object;
        bool operator<(const ComponentSlot& o) const {
            return serial != o.serial ? serial < o.serial : place < o.place;
        }
    };

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- objects ----
    // Makes an empty object. During a scene build its creation hooks wait for the whole
    // scene; otherwise `finish` runs them (instantiate does that for you).
    GameObject& createObject(const std::string& name);
    // Makes an object, lets `build` add its components, then runs their creation hooks.
    GameObject& spawn(const std::string& name, const std::function<void(GameObject&)>& build,
                      Vec3 position = Vec3{0}, Quat rotation = kIdentity);
    GameObject& instantiate(const TemplateRef& t, Vec3 position, Quat rotation);
    GameObject& instantiate(const TemplateRef& t, Vec3 position);  // template's own rotation
    GameObject& instantiate(const TemplateRef& t);                 // template's own pose
    void finish(GameObject& o);  // runs pending creation hooks of o and its children

    // Marks for removal at the end of the frame, or after `delay` seconds of game time.
    void destroy(GameObject& o, double delay = 0);
    void destroy(GameObject* o, double delay = 0) {
        if (o) destroy(*o, delay);
    }
    void dontDestroyOnLoad(GameObject& o);

    // Active objects only, in instantiation order.
    GameObject* find(const std::string& name) const;
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    template <class T>
    T* findComponent(const std::string& objectName) const {
        GameObject* o = find(objectName);
        return o ? o->getComponent<T>() : nullptr;
    }
    // The index version at which the list of components of type T last changed (one
    // indexed, or its object removed): while it stays, slotsOf<T>() holds the same slots.
    template <class T>
    std::uint64_t slotsChangedAt() const {
        return queryKind(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }).changedAt;
    }
    // Every component of type T on live objects (active or not), in instantiation order.
    // Components are indexed by class as they are added, so this reads the classes that are
    // a T (each class tested once), not every component of the scene.
    template <class T>
    std::vector<T*> allComponents() const {
        std::vector<T*> out;
        const std::vector<const ComponentSlot*>& found = slotsOf<T>();
        out.reserve(found.size());
        for (const ComponentSlot* s : found) {
            if constexpr (std::is_base_of_v<Component, T>)
                out.push_back(static_cast<T*>(s->component));
            else
                out.push_back(dynamic_cast<T*>(s->component));
        }
        return out;
    }
    // The same components as their places in the index (object, its serial, the component),
    // for walks that want the objects in order without reading every component. Good until
    // the next component is added or object removed.
    template <class T>
    const std::vector<const ComponentSlot*>& slotsOf() const {
        return slotsOfKind(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
    }
    // Changes whenever a component is indexed or an object leaves the index: while it stays,
    // every slotsOf list and allComponents answer stay as they are.
    std::uint64_t componentIndexVersion() const { return indexVersion; }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objectList; }
    std::size_t objectCount() const { return objectList.size(); }

    // ---- scenes ----
    void setBuildList(std::vector<SceneEntry> scenes) { buildList = std::move(scenes); }
    const std::vector<SceneEntry>& scenes() const { return buildList; }
    // Both take effect at the end of the frame that asked; the synchronous form exists
    // for callers that name it so, and behaves the same.
    void loadScene(const std::string& name);
    void loadScene(int buildIndex);
    void loadSceneAsync(const std::string& name) { loadScene(name); }
    void loadSceneAsync(int buildIndex) { loadScene(buildIndex); }
    // Loads at once (for start-up and tests), outside any frame.
    void loadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return sceneName; }
    bool sceneLoadPending() const { return pendingScene >= 0; }
    int sceneLoads() const { return loadCount; }

    // ---- the loop ----
    // One frame of `realDelta` seconds of real time.
    void frame(double realDelta);
    void frames(int n, double realDelta = 1.0 / 60);
    void seconds(double s, double realDelta = 1.0 / 60);
    void setBackend(Backend* b) { backend = b; }
    Backend* currentBackend() const { return backend; }

    // ---- the application's life ----
    // Heard at once by every started, enabled component of an active object (the scene's
    // objects first, then those kept across scenes), only when the state changes.
    void setFocus(bool hasFocus);
    void setBackground(bool inBackground);
    bool hasFocus() const { return focused; }
    bool inBackground() const { return background; }
    // Quits the game. Inside a frame it takes effect at the end of that frame, outside one
    // at once: every started component hears onQuit (the scene's objects first, then those
    // kept across scenes), then the scene's objects leave, then the kept ones. No frame
    // runs after that.
    void quit();
    bool quitting() const { return quitRequested; }
    bool stopped() const { return hasStopped; }
    // Fraction of a physics step the accumulator holds (for drawing between steps).
    float physicsAlpha() const;
    // What physics steps moved, for drawing between steps (see interpolation.hpp).
    Interpolation& interpolation() { return *interp; }
    const Interpolation& interpolation() const { return *interp; }

    // ---- services ----
    Time time;
    Input input;
    Log log;
    Random random;
    Display display;  // the drawing settings the player chose
    PhysicsWorld& physics();
    Platform& platform() { return *platformServices; }
    void setPlatform(std::unique_ptr<Platform> p) { platformServices = std::move(p); }
    AdService& ads();
    void setAds(std::unique_ptr<AdService> a);
    // The persistent data folder (no trailing slash).
    std::string persistentDataPath;
    // Settings that outside systems need (ad game id, store package id, ...).
    std::string setting(const std::string& key, const std::string& fallback = {}) const;
    void setSetting(const std::string& key, const std::string& value);

    // The game's single instances (the surviving PlayerData, the top bar, ...), one of each
    // per engine, so that engines side by side never share them. Empty until set.
    template <class T>
    Ref<T>& single() {
        auto& slot = singles[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<Ref<T>>();
        return *static_cast<Ref<T>*>(slot.get());
    }

    // Animation controllers whose transitions the frame loop takes (an Animator enlists
    // itself when created or first used).
    void enlist(Animator& a);
    void updateAnimators();

    // Scheduler of timed sequences (used by Component::startSequence).
    Scheduler& scheduler() { return *sched; }

    // Run at the start of every frame, after the backend's poll and before the input is
    // worked out: controllers (the autopilot, a script) press buttons and keys here.
    std::vector<std::function<void(Engine&)>> inputHooks;
    // Told of every template instantiated (after its creation hooks): run summaries count
    // tiles and content this way.
    std::vector<std::function<void(GameObject&, const Template&)>> instantiateHooks;

private:
    friend class GameObject;
    friend class Transform;
    // Components that may have work in a frame or a physics step, in instantiation order.
    // A component leaves its list once its empty hook has shown that its class has none,
    // and with its object. `cursor` is where a walk is (npos outside one): slots added or
    // taken away before it move it, so a walk visits what the object order would.
    struct WorkList {
        std::vector<ComponentSlot> slots;
        std::size_t cursor = std::size_t(-1);
        bool cursorGone = false;  // the slot at the cursor went during its own hook
        bool anyIdle = false;     // slots marked (component null) to go after the walk
    };
    // The live components of one class, in instantiation order.
    struct ClassSlots {
        const std::type_info* type;
        std::vector<ComponentSlot> slots;
        std::uint64_t changedAt = 0;  // the index version of the last slot added or taken
    };
    // For one asked-for type: whether each class is one (-1: not known yet), and the answer
    // of the last question, rebuilt when the index changed since.
    struct KindQuery {
        std::vector<signed char> isKind;
        std::uint64_t builtAt = 0;
        std::uint64_t changedAt = 0;  // the latest change of a class that is one
        std::vector<const ComponentSlot*> found;
    };
    const KindQuery& queryKind(const std::type_info& kind, bool (*isKind)(Component*)) const;
    const std::vector<const ComponentSlot*>& slotsOfKind(const std::type_info& kind, bool (*isKind)(Component*)) const {
        return queryKind(kind, isKind).found;
    }
    void indexComponent(GameObject& o, Component& c, std::size_t place);
    void unindexObject(GameObject& o);
    static void insertSlot(WorkList& w, const ComponentSlot& s);
    static void eraseSlot(WorkList& w, const ComponentSlot& key);
    template <bool FrameHooks>
    void walk(WorkList& w);
    void clearIndex();
    void runStartups();
    void physicsStep();
    void removeDestroyed();
    void removeObject(GameObject& o);
    void doSceneLoad();
    void shutDown();
    void removeAllObjects();
    // Calls `hook` on every component of active objects that has started and is enabled:
    // the scene's own objects first, then those kept across scene loads.
    void tellComponents(const std::function<void(Component&)>& hook, const char* what);
    void runCreate(GameObject& o);
    void buildScene(int index);
    int sceneIndex(const std::string& name) const;
    int delayedDestroys = 0;
    // The earliest game time a delayed removal may be due (never later than it is).
    double nextDelayedDue = std::numeric_limits<double>::infinity();
    // Bumped whenever an active flag or a parent changes: objects remember whether they
    // are active in the hierarchy until then. Starts at 1, which no object has seen.
    std::uint64_t hierarchyEpoch = 1;
    std::uint64_t nextTransformVersion = 1;  // world matrices worked out, for their versions

    std::vector<std::unique_ptr<GameObject>> objectList;
    std::vector<std::unique_ptr<GameObject>> departed;  // removed by the quit, freed with the engine
    std::vector<Ref<Animator>> animators;
    std::vector<Ref<GameObject>> pendingStart;
    std::vector<Ref<GameObject>> spareStartBatch;  // the other list of runStartups, empty
    std::vector<GameObject*> pendingCreate;  // during a scene build
    bool buildingScene = false;
    std::uint64_t nextSerial = 1;
    std::vector<SceneEntry> buildList;
    std::string sceneName;
    int pendingScene = -1;
    int loadCount = 0;
    Backend* backend = nullptr;
    bool quitRequested = false;
    bool hasStopped = false;
    bool inFrame = false;
    bool focused = true;
    bool background = false;
    bool anyDestroyMarked = false;
    std::unique_ptr<Scheduler> sched;
    std::unique_ptr<Interpolation> interp;
    std::unique_ptr<PhysicsWorld> physicsWorld;
    std::unique_ptr<Platform> platformServices;
    std::unique_ptr<AdService> adService;
    std::vector<std::pair<std::string, std::string>> settings;
    std::unordered_map<std::type_index, std::shared_ptr<void>> singles;
    WorkList frameWork, stepWork;
    std::vector<ClassSlots> classes;
    std::unordered_map<std::type_index, std::size_t> classIndex;
    std::uint64_t indexVersion = 1;  // bumped whenever a class's slots change
    mutable std::unordered_map<std::type_index, KindQuery> kindQueries;
};

}  // namespace dr
