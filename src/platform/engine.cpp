// The frame loop. One frame, in order:
//   1. Input: poll, then work out touch phases and key and button edges.
//   2. Start-ups of objects instantiated since the last start-up pass, in instantiation
//      order (again before each physics step and before step 4).
//   3. Physics steps: the frame time (clamped to 1/3 s) times the time scale goes into an
//      accumulator; for every whole 0.02 s step: onPhysicsStep, the physics step, contacts.
//      Input edges wait for the next step, except in a frame frozen at time scale 0.
//   4. onFrame of every component.
//   5. Timed sequences waiting for the next frame, or for game or real time now due;
//      then every active animation controller takes its due transitions.
//   6. Render (window only).
//   7. Timed sequences waiting for the end of the frame.
//   8. Removal of destroyed and due objects; then a requested quit, or else a requested
//      scene load.
#include "platform/engine.hpp"

#include "platform/ads.hpp"
#include "platform/animation.hpp"
#include "platform/interpolation.hpp"
#include "platform/physics.hpp"
#include "platform/scheduler.hpp"

#include <algorithm>
#include <exception>
#include <limits>

namespace dr {

void Platform::openURL(const std::string& url) { openedURLs.push_back(url); }

Engine::Engine()
    : sched(std::make_unique<Scheduler>(*this)),
      interp(std::make_unique<Interpolation>()),
      platformServices(std::make_unique<Platform>()),
      adService(std::make_unique<AdService>(*this)) {}

Engine::~Engine() {
    // Components say goodbye while every service still exists.
    removeAllObjects();
    clearIndex();
    objectList.clear();
    departed.clear();
}

PhysicsWorld& Engine::physics() {
    if (!physicsWorld) physicsWorld = createPhysicsWorld(*this);
    return *physicsWorld;
}

AdService& Engine::ads() { return *adService; }
void Engine::setAds(std::unique_ptr<AdService> a) { adService = std::move(a); }

std::string Engine::setting(const std::string& key, const std::string& fallback) const {
    for (auto& [k, v] : settings)
        if (k == key) return v;
    return fallback;
}

void Engine::setSetting(const std::string& key, const std::string& value) {
    for (auto& [k, v] : settings)
        if (k == key) {
            v = value;
            return;
        }
    settings.emplace_back(key, value);
}

// ---- objects ----

GameObject& Engine::createObject(const std::string& name) {
    objectList.push_back(std::make_unique<GameObject>(*this, name, nextSerial++));
    // Objects of a scene build get their creation hooks once the whole scene exists.
    if (buildingScene) pendingCreate.push_back(objectList.back().get());
    return *objectList.back();
}

GameObject& Engine::spawn(const std::string& name, const std::function<void(GameObject&)>& build, Vec3 position,
                          Quat rotation) {
    GameObject& o = createObject(name);
    o.transform.localPosition = position;
    o.transform.localRotation = rotation;
    if (build) build(o);
    finish(o);
    return o;
}

GameObject& Engine::instantiate(const TemplateRef& t, Vec3 position, Quat rotation) {
    GameObject& o = createObject(t->name);
    o.tag = t->tag;
    o.transform.localPosition = position;
    o.transform.localRotation = rotation;
    if (t->build) t->build(o);
    finish(o);
    for (auto& hook : instantiateHooks) hook(o, *t);
    return o;
}

GameObject& Engine::instantiate(const TemplateRef& t, Vec3 position) { return instantiate(t, position, t->rotation); }
GameObject& Engine::instantiate(const TemplateRef& t) { return instantiate(t, t->position, t->rotation); }

void Engine::finish(GameObject& o) {
    if (o.created) return;
    if (buildingScene) {
        if (std::find(pendingCreate.begin(), pendingCreate.end(), &o) == pendingCreate.end()) pendingCreate.push_back(&o);
    } else {
        runCreate(o);
    }
    for (auto* child : o.transform.children()) finish(child->gameObject());
}

void Engine::runCreate(GameObject& o) {
    if (o.created || !o.life()->alive) return;
    o.created = true;
    // Index loop: a creation hook may add components.
    for (std::size_t i = 0; i < o.components.size(); ++i) {
        o.components[i]->onCreate();
        if (o.markedForDestroy) break;  // the single-instance test removed it
    }
    pendingStart.push_back(&o);
}

void Engine::destroy(GameObject& o, double delay) {
    if (!o.life()->alive) return;
    if (delay <= 0) {
        o.markedForDestroy = true;
        anyDestroyMarked = true;
        return;
    }
    double at = time.gameClock() + delay;
    if (o.destroyAt < 0) ++delayedDestroys;
    if (o.destroyAt < 0 || at < o.destroyAt) o.destroyAt = at;
    nextDelayedDue = std::min(nextDelayedDue, o.destroyAt);
}

void Engine::dontDestroyOnLoad(GameObject& o) {
    GameObject* root = &o;
    while (root->transform.parent()) root = &root->transform.parent()->gameObject();
    root->persistent = true;
}

GameObject* Engine::find(const std::string& name) const {
    for (auto& o : objectList)
        if (o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Engine::findWithTag(const std::string& tag) const {
    for (auto& o : objectList)
        if (o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objectList)
        if (o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

// ---- scenes ----

int Engine::sceneIndex(const std::string& name) const {
    for (std::size_t i = 0; i < buildList.size(); ++i)
        if (buildList[i].name == name) return int(i);
    return -1;
}

void Engine::loadScene(const std::string& name) {
    int i = sceneIndex(name);
    if (i < 0) {
        log.error("Scene '" + name + "' is not in the build list");
        return;
    }
    pendingScene = i;
}

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(buildList.size()) || !buildList[std::size_t(buildIndex)].build) {
        log.error("Scene index " + std::to_string(buildIndex) + " is not in the build list");
        return;
    }
    pendingScene = buildIndex;
}

void Engine::loadSceneNow(const std::string& name) {
    int i = sceneIndex(name);
    if (i < 0) {
        log.error("Scene '" + name + "' is not in the build list");
        return;
    }
    buildScene(i);
}

void Engine::doSceneLoad() {
    int i = pendingScene;
    pendingScene = -1;
    buildScene(i);
}

void Engine::buildScene(int index) {
    // Everything that does not survive scene loads goes, children with their parents.
    for (auto& o : objectList) {
        const GameObject* root = o.get();
        while (root->transform.parent()) root = &root->transform.parent()->gameObject();
        if (!root->persistent) o->markedForDestroy = true;
    }
    anyDestroyMarked = true;
    removeDestroyed();

    sceneName = buildList[std::size_t(index)].name;
    ++loadCount;
    buildingScene = true;
    try {
        buildList[std::size_t(index)].build(*this);
    } catch (const std::exception& e) {
        log.error(std::string("building scene ") + sceneName + " failed: " + e.what());
    }
    buildingScene = false;
    // Creation hooks run once the whole scene exists, in instantiation order.
    std::vector<GameObject*> toCreate;
    toCreate.swap(pendingCreate);
    for (GameObject* o : toCreate) runCreate(*o);
}

// ---- removal ----

void Engine::removeObject(GameObject& o) {
    if (!o.life()->alive) return;
    for (auto* child : std::vector<Transform*>(o.transform.children())) removeObject(child->gameObject());
    for (std::size_t i = 0; i < o.components.size(); ++i) {
        try {
            o.components[i]->onDestroy();
        } catch (const std::exception& e) {
            log.error(std::string("onDestroy failed: ") + e.what());
        }
    }
    sched->killOwnedBy(o.life().get());
    o.life()->alive = false;
    unindexObject(o);
    if (o.transform.parent()) o.transform.setParent(nullptr, false);
    for (auto* child : o.transform.childList) child->parentTransform = nullptr;
    o.transform.childList.clear();
    ++hierarchyEpoch;
}

void Engine::removeDestroyed() {
    // Objects are only looked at once the earliest delay is due; the look finds the next.
    if (delayedDestroys > 0 && time.gameClock() >= nextDelayedDue) {
        const double now = time.gameClock();
        nextDelayedDue = std::numeric_limits<double>::infinity();
        for (auto& o : objectList) {
            if (o->destroyAt < 0 || o->markedForDestroy) continue;
            if (now >= o->destroyAt) {
                o->markedForDestroy = true;
                anyDestroyMarked = true;
            } else {
                nextDelayedDue = std::min(nextDelayedDue, o->destroyAt);
            }
        }
    }
    if (!anyDestroyMarked) return;
    anyDestroyMarked = false;
    // Children go with their marked parents.
    for (auto& o : objectList) {
        if (o->markedForDestroy) continue;
        for (Transform* t = o->transform.parent(); t; t = t->parent())
            if (t->gameObject().markedForDestroy) {
                o->markedForDestroy = true;
                break;
            }
    }
    for (auto& o : objectList)
        if (o->markedForDestroy) removeObject(*o);
    int delayedLeft = 0;
    auto it = std::remove_if(objectList.begin(), objectList.end(), [&](const std::unique_ptr<GameObject>& o) {
        if (!o->life()->alive) return true;
        if (o->destroyAt >= 0) ++delayedLeft;
        return false;
    });
    objectList.erase(it, objectList.end());
    delayedDestroys = delayedLeft;
    pendingStart.erase(std::remove_if(pendingStart.begin(), pendingStart.end(), [](const Ref<GameObject>& r) { return !r; }),
                       pendingStart.end());
}

// ---- the component index ----

void Engine::insertSlot(WorkList& w, const ComponentSlot& s) {
    // Nearly always at the end: components mostly come with new objects.
    auto at = w.slots.end();
    if (!w.slots.empty() && s < w.slots.back()) at = std::upper_bound(w.slots.begin(), w.slots.end(), s);
    const std::size_t p = std::size_t(at - w.slots.begin());
    w.slots.insert(at, s);
    if (w.cursor != std::size_t(-1) && p <= w.cursor) ++w.cursor;
}

void Engine::eraseSlot(WorkList& w, const ComponentSlot& key) {
    auto at = std::lower_bound(w.slots.begin(), w.slots.end(), key);
    if (at == w.slots.end() || at->serial != key.serial || at->place != key.place) return;
    const std::size_t p = std::size_t(at - w.slots.begin());
    w.slots.erase(at);
    if (w.cursor == std::size_t(-1)) return;
    if (p < w.cursor) --w.cursor;
    else if (p == w.cursor) w.cursorGone = true;
}

void Engine::indexComponent(GameObject& o, Component& c, std::size_t place) {
    if (!o.life()->alive) return;
    const ComponentSlot slot{o.serial(), place, &c, &o};
    auto [it, added] = classIndex.try_emplace(std::type_index(typeid(c)), classes.size());
    if (added) classes.push_back({&typeid(c), {}});
    c.classSlot = it->second;
    auto& list = classes[it->second].slots;
    if (list.empty() || list.back() < slot) list.push_back(slot);
    else list.insert(std::upper_bound(list.begin(), list.end(), slot), slot);
    classes[it->second].changedAt = ++indexVersion;
    insertSlot(frameWork, slot);
    insertSlot(stepWork, slot);
}

void Engine::unindexObject(GameObject& o) {
    ++indexVersion;
    for (std::size_t i = 0; i < o.components.size(); ++i) {
        const Component& c = *o.components[i];
        const ComponentSlot key{o.serial(), i, nullptr, nullptr};
        auto& k = classes[c.classSlot];
        auto at = std::lower_bound(k.slots.begin(), k.slots.end(), key);
        if (at != k.slots.end() && at->serial == key.serial && at->place == i) {
            k.slots.erase(at);
            k.changedAt = indexVersion;
        }
        eraseSlot(frameWork, key);
        eraseSlot(stepWork, key);
    }
}

void Engine::clearIndex() {
    frameWork.slots.clear();
    stepWork.slots.clear();
    ++indexVersion;
    for (auto& k : classes) {
        if (!k.slots.empty()) k.changedAt = indexVersion;
        k.slots.clear();
    }
}

const Engine::KindQuery& Engine::queryKind(const std::type_info& kind, bool (*isKind)(Component*)) const {
    KindQuery& q = kindQueries[std::type_index(kind)];
    if (q.builtAt == indexVersion) return q;
    q.builtAt = indexVersion;
    q.found.clear();
    q.isKind.resize(classes.size(), -1);
    std::size_t kinds = 0;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const auto& list = classes[i].slots;
        // A class not known yet to be a T had no slots at any earlier answer, so only the
        // known ones can have changed it (an emptied one too).
        if (q.isKind[i] > 0) q.changedAt = std::max(q.changedAt, classes[i].changedAt);
        if (list.empty()) continue;
        // A class is a T or not for good: one of its components answers for all of them.
        if (q.isKind[i] < 0) {
            q.isKind[i] = isKind(list.front().component) ? 1 : 0;
            if (q.isKind[i]) q.changedAt = std::max(q.changedAt, classes[i].changedAt);
        }
        if (!q.isKind[i]) continue;
        ++kinds;
        for (const ComponentSlot& s : list) q.found.push_back(&s);
    }
    if (kinds > 1)
        std::sort(q.found.begin(), q.found.end(), [](const ComponentSlot* a, const ComponentSlot* b) { return *a < *b; });
    return q;
}

// Calls the frame or step hook of every component in the list that may have one, on live
// active objects, in instantiation order; objects made meanwhile wait for the next walk.
// An object's activity is read once, before its first component's hook, as an object walk
// would.
namespace {
constexpr std::size_t kWalkAhead = 4;
}

template <bool FrameHooks>
void Engine::walk(WorkList& w) {
    const std::uint64_t bound = nextSerial;
    std::uint64_t current = 0;
    bool currentOn = false;
    std::size_t i = 0;
    for (;;) {
        // Up to the next hook to call. Only hooks change the list (an object's activity is
        // only read), so between two hooks it is read once.
        const ComponentSlot* const slots = w.slots.data();
        const std::size_t count = w.slots.size();
        Component* c = nullptr;
        for (; i < count; ++i) {
            // The components and their objects are scattered over the heap and most hooks
            // are short: the ones a few places on are asked for ahead.
            if (i + kWalkAhead < count) {
                const ComponentSlot& ahead = slots[i + kWalkAhead];
                if (ahead.component) {
                    __builtin_prefetch(ahead.component);
                    ahead.object->prefetchActivity();
                }
            }
            const ComponentSlot& s = slots[i];
            if (s.serial >= bound) break;
            if (!s.component) continue;
            if (s.serial != current) {
                current = s.serial;
                currentOn = s.object->activeInHierarchy();  // slots are only kept for live objects
            }
            if (currentOn && s.component->enabled && s.component->hasStarted) {
                c = s.component;
                break;
            }
        }
        if (!c) break;
        w.cursor = i;
        w.cursorGone = false;
        if constexpr (FrameHooks) c->onFrame();
        else c->onPhysicsStep();
        // Slots added or taken away before the cursor have moved it.
        i = w.cursor;
        if (w.cursorGone) continue;  // its object went meanwhile; the cursor is past it
        if (FrameHooks ? c->noFrameHook : c->noStepHook) {
            w.slots[i].component = nullptr;
            w.anyIdle = true;
        }
        ++i;
    }
    w.cursor = std::size_t(-1);
    if (w.anyIdle) {
        w.anyIdle = false;
        w.slots.erase(std::remove_if(w.slots.begin(), w.slots.end(), [](const ComponentSlot& x) { return !x.component; }),
                      w.slots.end());
    }
}

// ---- the application's life ----

void Engine::tellComponents(const std::function<void(Component&)>& hook, const char* what) {
    // Objects made while the hooks run are not told; an object removed meanwhile is skipped.
    std::vector<Ref<GameObject>> order;
    for (bool kept : {false, true})
        for (auto& o : objectList) {
            const GameObject* root = o.get();
            while (root->transform.parent()) root = &root->transform.parent()->gameObject();
            if (root->persistent == kept) order.emplace_back(o.get());
        }
    for (auto& ref : order) {
        GameObject* o = ref.get();
        if (!o || o->markedForDestroy || !o->activeInHierarchy()) continue;
        for (std::size_t i = 0; i < o->components.size(); ++i) {
            Component* c = o->components[i].get();
            if (!c->enabled || !c->hasStarted) continue;
            try {
                hook(*c);
            } catch (const std::exception& e) {
                log.error(std::string(what) + " failed on " + o->name + ": " + e.what());
            }
        }
    }
}

void Engine::setFocus(bool hasFocus) {
    if (hasStopped || focused == hasFocus) return;
    focused = hasFocus;
    tellComponents([hasFocus](Component& c) { c.onFocus(hasFocus); }, "onFocus");
}

void Engine::setBackground(bool inBackground) {
    if (hasStopped || background == inBackground) return;
    background = inBackground;
    tellComponents([inBackground](Component& c) { c.onBackground(inBackground); }, "onBackground");
}

void Engine::quit() {
    quitRequested = true;
    if (!inFrame) shutDown();
}

void Engine::shutDown() {
    if (hasStopped) return;
    hasStopped = true;
    tellComponents([](Component& c) { c.onQuit(); }, "onQuit");
    removeAllObjects();
    // The removed objects are kept (not freed) until the engine goes: the component that
    // asked for the quit may still be running.
    for (auto& o : objectList) departed.push_back(std::move(o));
    objectList.clear();
    clearIndex();
    pendingStart.clear();
    pendingScene = -1;
}

void Engine::removeAllObjects() {
    // The scene's own objects leave first, so that what they do on leaving still finds the
    // objects kept across scenes (the player's data); those go last.
    for (bool kept : {false, true})
        for (auto& o : objectList) {
            if (!o->life()->alive) continue;
            const GameObject* root = o.get();
            while (root->transform.parent()) root = &root->transform.parent()->gameObject();
            if (root->persistent == kept) removeObject(*o);
        }
}

// ---- the loop ----

void Engine::runStartups() {
    while (!pendingStart.empty()) {
        // Two lists take turns, each keeping its room: a frame that makes a hundred objects
        // grows no fresh list (whose first large block has the allocator sort all its free
        // small ones, tens of microseconds late in a run). A pass inside a start-up gets a
        // list of its own.
        std::vector<Ref<GameObject>> batch = std::move(spareStartBatch);
        spareStartBatch.clear();
        batch.clear();
        batch.swap(pendingStart);
        for (auto& ref : batch) {
            GameObject* o = ref.get();
            if (!o || !o->created || !o->activeInHierarchy()) continue;
            for (std::size_t i = 0; i < o->components.size(); ++i) {
                Component* c = o->components[i].get();
                if (c->hasStarted) continue;
                c->hasStarted = true;
                try {
                    c->onStart();
                } catch (const std::exception& e) {
                    log.error(std::string("start-up failed on ") + o->name + ": " + e.what());
                }
            }
        }
        batch.clear();
        if (batch.capacity() > spareStartBatch.capacity()) spareStartBatch.swap(batch);
    }
}

void Engine::physicsStep() {
    runStartups();
    interp->beforeStep(objectList);
    time.inPhysicsStep = true;
    input.setPhysicsContext(true);
    walk<false>(stepWork);
    physics().step(float(Time::kFixedDelta));
    physics().dispatchContacts();
    interp->afterStep();
    input.endPhysicsStep();
    input.setPhysicsContext(false);
    time.inPhysicsStep = false;
}

void Engine::frame(double realDelta) {
    if (hasStopped) return;
    if (realDelta < 0) realDelta = 0;
    inFrame = true;
    // 1. Input.
    if (backend && !backend->pollInput(*this)) quit();
    for (auto& hook : inputHooks) hook(*this);
    input.beginFrame();

    time.unscaledDelta = realDelta;
    time.realTime += realDelta;
    const double clamped = std::min(realDelta, Time::kMaximumDelta);
    time.frameDelta = clamped * time.scale;
    time.gameTime += time.frameDelta;

    // 2. Start-ups.
    runStartups();

    // 3. Physics steps; a step that changes the time scale does not change this frame's
    // share already in the accumulator. A frozen frame's input edges are dropped here:
    // kept, they would act the instant the game thaws.
    time.frozen = time.scale == 0;
    time.accumulator += clamped * time.scale;
    time.frameSteps = 0;
    while (time.accumulator >= Time::kFixedDelta - 1e-9) {
        time.accumulator -= Time::kFixedDelta;
        time.fixedTime += Time::kFixedDelta;
        ++time.frameSteps;
        physicsStep();
    }
    if (time.accumulator < 0) time.accumulator = 0;
    time.steppingRun = time.frameSteps > 0 ? time.steppingRun + 1 : 0;
    if (time.frozen) input.dropPendingEdges();
    runStartups();

    // 4. Frame updates.
    walk<true>(frameWork);

    // 5. Timed sequences, then animation controllers.
    sched->resumeFrame();
    adService->update();
    updateAnimators();

    // 6. Render.
    if (backend) backend->render(*this);

    // 7. End of frame.
    sched->resumeEndOfFrame();

    // 8. Removal, then a requested quit or scene load.
    removeDestroyed();
    if (quitRequested) shutDown();
    else if (pendingScene >= 0) doSceneLoad();
    ++time.frames;
    inFrame = false;
}

void Engine::frames(int n, double realDelta) {
    for (int i = 0; i < n && !quitRequested; ++i) frame(realDelta);
}

void Engine::seconds(double s, double realDelta) {
    int n = int(s / realDelta + 0.5);
    frames(n, realDelta);
}

void Engine::enlist(Animator& a) { animators.emplace_back(&a); }

void Engine::updateAnimators() {
    bool gone = false;
    for (std::size_t i = 0; i < animators.size(); ++i) {
        Animator* a = animators[i].get();
        if (!a) {
            gone = true;
            continue;
        }
        if (a->enabled && a->gameObject().activeInHierarchy()) a->update();
    }
    if (gone)
        animators.erase(std::remove_if(animators.begin(), animators.end(), [](const Ref<Animator>& r) { return !r; }),
                        animators.end());
}

float Engine::physicsAlpha() const { return float(time.accumulator / Time::kFixedDelta); }

}  // namespace dr
