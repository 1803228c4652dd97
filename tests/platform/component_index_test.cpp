// The engine's component index: `allComponents<T>` and the frame and step walks read it
// instead of every object. Whatever happens to objects and components during a frame (added,
// destroyed, switched off, scene loads), both must give what a walk over every object in
// instantiation order would.
#include "platform/engine.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace dr;

namespace {

struct Heard {
    std::vector<std::string> lines;
};

// Says its name in every frame and step; does what it is told once, in its frame hook.
struct Tap : Component {
    Heard* heard = nullptr;
    std::string id;
    std::function<void(Tap&)> once;
    void onFrame() override {
        heard->lines.push_back(id);
        if (once) {
            auto f = std::move(once);
            once = nullptr;
            f(*this);
        }
    }
    void onPhysicsStep() override { heard->lines.push_back(id + ".step"); }
};
struct LoudTap : Tap {};        // a class derived from an indexed one
struct Quiet : Component {};    // no hooks: leaves the walks after its first empty call
struct Marker {                 // not a component: asked for through a cross cast
    virtual ~Marker() = default;
};
struct MarkedTap : Tap, Marker {};

// What an object walk finds: every component of type T on live objects, in order.
template <class T>
std::vector<T*> byWalk(const Engine& e) {
    std::vector<T*> out;
    for (auto& o : e.objects())
        if (o->life()->alive)
            for (auto& c : o->allComponents())
                if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
}

struct LateTap : Tap {};  // a class first seen after the index has answered questions

// What a caller that keeps a list of T while slotsChangedAt<T> stays saw last.
template <class T>
struct KeptList {
    bool asked = false;
    std::uint64_t changedAt = 0;
    std::vector<T*> list;
    void check(const Engine& e, const std::string& when) {
        const std::uint64_t at = e.slotsChangedAt<T>();
        const std::vector<T*> now = e.allComponents<T>();
        if (asked && at == changedAt) {
            EXPECT_EQ(now, list) << when << ": changed without a new version";
        }
        asked = true;
        changedAt = at;
        list = now;
    }
};
struct KeptLists {
    KeptList<Tap> tap;
    KeptList<LoudTap> loud;
    KeptList<LateTap> late;
    KeptList<Quiet> quiet;
    KeptList<Marker> marker;
    KeptList<Component> any;
};

void expectIndexMatchesWalk(const Engine& e, const std::string& when, KeptLists* kept = nullptr) {
    EXPECT_EQ(e.allComponents<Tap>(), byWalk<Tap>(e)) << when;
    EXPECT_EQ(e.allComponents<LoudTap>(), byWalk<LoudTap>(e)) << when;
    EXPECT_EQ(e.allComponents<LateTap>(), byWalk<LateTap>(e)) << when;
    EXPECT_EQ(e.allComponents<Quiet>(), byWalk<Quiet>(e)) << when;
    EXPECT_EQ(e.allComponents<Marker>(), byWalk<Marker>(e)) << when;
    EXPECT_EQ(e.allComponents<Component>(), byWalk<Component>(e)) << when;
    if (!kept) return;
    kept->tap.check(e, when);
    kept->loud.check(e, when);
    kept->late.check(e, when);
    kept->quiet.check(e, when);
    kept->marker.check(e, when);
    kept->any.check(e, when);
}

// Objects a, b, c, d in that order, each with hookless components around its tap, so the
// walks drop slots while they run; b's tap is a derived class, c carries a second tap.
struct Scene {
    Engine e;
    Heard heard;
    std::vector<GameObject*> objects;
    Tap& tap(int i) { return *objects[std::size_t(i)]->getComponent<Tap>(); }

    template <class T = Tap>
    T& addTap(GameObject& o, const std::string& id) {
        auto& t = o.addComponent<T>();
        t.heard = &heard;
        t.id = id;
        return t;
    }
    Scene() {
        for (const char* id : {"a", "b", "c", "d"}) {
            objects.push_back(&e.spawn(id, [&](GameObject& o) {
                o.addComponent<Quiet>();
                if (std::string(id) == "b") addTap<LoudTap>(o, id);
                else if (std::string(id) == "d") addTap<MarkedTap>(o, id);
                else addTap(o, id);
                o.addComponent<Quiet>();
                if (std::string(id) == "c") addTap(o, "c2");
            }));
        }
    }
    // The frame hooks heard in one frame of exactly one step.
    std::vector<std::string> frame() {
        heard.lines.clear();
        e.frame(Time::kFixedDelta);
        std::vector<std::string> frames;
        for (auto& l : heard.lines)
            if (l.find(".step") == std::string::npos) frames.push_back(l);
        return frames;
    }
};

using Lines = std::vector<std::string>;

struct DuringAFrame {
    const char* name;
    int actor;                         // whose tap acts, in its frame hook
    std::function<void(Scene&)> act;
    Lines sameFrame, nextFrame;
};

}  // namespace

TEST(ComponentIndex, WalksAndLookupsFollowObjectOrderWhateverHappensDuringAFrame) {
    const std::vector<DuringAFrame> cases = {
        {"nothing", 0, [](Scene&) {}, {"a", "b", "c", "c2", "d"}, {"a", "b", "c", "c2", "d"}},
        // Components added during a walk start with the next frame; nobody is heard twice
        // or skipped, wherever the new slot goes.
        {"a tap added to an earlier object", 2, [](Scene& s) { s.addTap(*s.objects[0], "a2"); },
         {"a", "b", "c", "c2", "d"}, {"a", "a2", "b", "c", "c2", "d"}},
        {"a tap added to its own object", 1, [](Scene& s) { s.addTap(*s.objects[1], "b2"); },
         {"a", "b", "c", "c2", "d"}, {"a", "b", "b2", "c", "c2", "d"}},
        {"a tap added to a later object", 1, [](Scene& s) { s.addTap(*s.objects[3], "d2"); },
         {"a", "b", "c", "c2", "d"}, {"a", "b", "c", "c2", "d", "d2"}},
        {"a tap of a class not seen before added", 1, [](Scene& s) { s.addTap<LateTap>(*s.objects[3], "late"); },
         {"a", "b", "c", "c2", "d"}, {"a", "b", "c", "c2", "d", "late"}},
        {"a new object with a tap", 0,
         [](Scene& s) { s.objects.push_back(&s.e.spawn("n", [&](GameObject& o) { s.addTap(o, "n"); })); },
         {"a", "b", "c", "c2", "d"}, {"a", "b", "c", "c2", "d", "n"}},
        // Destroyed objects are heard to the end of the frame, then leave every list.
        {"an earlier object destroyed", 2, [](Scene& s) { s.e.destroy(*s.objects[0]); },
         {"a", "b", "c", "c2", "d"}, {"b", "c", "c2", "d"}},
        {"the one object of its class destroyed", 2, [](Scene& s) { s.e.destroy(*s.objects[1]); },
         {"a", "b", "c", "c2", "d"}, {"a", "c", "c2", "d"}},
        {"its own object destroyed", 2, [](Scene& s) { s.e.destroy(*s.objects[2]); },
         {"a", "b", "c", "c2", "d"}, {"a", "b", "d"}},
        // Switching off: an object's activity is read before its first hook.
        {"a later object switched off", 0, [](Scene& s) { s.objects[2]->setActive(false); },
         {"a", "b", "d"}, {"a", "b", "d"}},
        {"its own object switched off", 2, [](Scene& s) { s.objects[2]->setActive(false); },
         {"a", "b", "c", "c2", "d"}, {"a", "b", "d"}},
        {"a parent switched off", 0,
         [](Scene& s) {
             s.objects[3]->transform.setParent(&s.objects[1]->transform);
             s.objects[1]->setActive(false);
         },
         {"a", "c", "c2"}, {"a", "c", "c2"}},
        {"a later tap disabled", 0, [](Scene& s) { s.tap(3).enabled = false; },
         {"a", "b", "c", "c2"}, {"a", "b", "c", "c2"}},
    };
    for (const DuringAFrame& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // Every list is asked for, and kept, before anything happens; a kept list must
        // be asked for again whenever it has changed.
        KeptLists kept;
        EXPECT_EQ(s.frame(), (Lines{"a", "b", "c", "c2", "d"}));
        expectIndexMatchesWalk(s.e, "after the first frame", &kept);
        s.tap(c.actor).once = [&](Tap&) {
            c.act(s);
            expectIndexMatchesWalk(s.e, "inside the hook", &kept);
        };
        EXPECT_EQ(s.frame(), c.sameFrame);
        expectIndexMatchesWalk(s.e, "after the frame", &kept);
        EXPECT_EQ(s.frame(), c.nextFrame);
        expectIndexMatchesWalk(s.e, "a frame later", &kept);
    }
}

TEST(ComponentIndex, StepsHearOnlyLiveActiveObjectsAndSwitchedOnObjectsComeBack) {
    Scene s;
    s.frame();
    s.objects[1]->setActive(false);
    s.e.destroy(*s.objects[2]);
    s.heard.lines.clear();
    s.e.frame(Time::kFixedDelta);
    s.e.frame(Time::kFixedDelta);
    // The destroyed object is heard to the end of the frame.
    EXPECT_EQ(s.heard.lines,
              (Lines{"a.step", "c.step", "c2.step", "d.step", "a", "c", "c2", "d", "a.step", "d.step", "a", "d"}));
    s.objects[1]->setActive(true);
    EXPECT_EQ(s.frame(), (Lines{"a", "b", "d"}));
    expectIndexMatchesWalk(s.e, "after switching back on");
}

TEST(ComponentIndex, SceneLoadsAndQuitEmptyTheIndexOfEverythingThatLeft) {
    Engine e;
    Heard heard;
    auto scene = [&](Engine& en) {
        en.spawn("local", [&](GameObject& o) {
            auto& t = o.addComponent<Tap>();
            t.heard = &heard;
            t.id = "local";
        });
    };
    e.setBuildList({{"A", scene}});
    GameObject& kept = e.spawn("kept", [&](GameObject& o) {
        auto& t = o.addComponent<LoudTap>();
        t.heard = &heard;
        t.id = "kept";
    });
    e.dontDestroyOnLoad(kept);
    KeptLists lists;
    expectIndexMatchesWalk(e, "before the scene", &lists);
    e.loadSceneNow("A");
    e.frame(1.0 / 60);
    expectIndexMatchesWalk(e, "after the first load", &lists);
    e.loadScene("A");
    e.frame(1.0 / 60);
    expectIndexMatchesWalk(e, "after a reload", &lists);
    EXPECT_EQ(e.allComponents<Tap>().size(), 2u);
    heard.lines.clear();
    e.frame(Time::kFixedDelta);
    EXPECT_EQ(heard.lines, (Lines{"kept.step", "local.step", "kept", "local"}));
    e.quit();
    expectIndexMatchesWalk(e, "after the quit", &lists);
    EXPECT_TRUE(e.allComponents<Tap>().empty());
    EXPECT_TRUE(e.allComponents<Component>().empty());
}
