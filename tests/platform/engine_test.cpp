// The engine model, ticked by hand: lifecycle order, physics stepping, timed sequences,
// destruction, scene loads and input edges.
#include "platform/engine.hpp"
#include "platform/scheduler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dr;

namespace {

// Writes every hook it sees into a shared journal.
struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
    int countOf(const std::string& s) const { return int(std::count(lines.begin(), lines.end(), s)); }
    int indexOf(const std::string& s) const {
        auto it = std::find(lines.begin(), lines.end(), s);
        return it == lines.end() ? -1 : int(it - lines.begin());
    }
};

struct Recorder : Component {
    Journal* journal = nullptr;
    std::string id;
    std::function<void(Recorder&)> onFrameDo;
    void onCreate() override { journal->add(id + ".create"); }
    void onStart() override { journal->add(id + ".start"); }
    void onPhysicsStep() override { journal->add(id + ".step"); }
    void onFrame() override {
        journal->add(id + ".frame");
        if (onFrameDo) {
            auto f = onFrameDo;
            onFrameDo = nullptr;
            f(*this);
        }
    }
    void onDestroy() override { journal->add(id + ".destroy"); }
    void onFocus(bool has) override { journal->add(id + (has ? ".focus" : ".unfocus")); }
    void onBackground(bool in) override { journal->add(id + (in ? ".background" : ".foreground")); }
    void onQuit() override { journal->add(id + ".quit"); }
};

GameObject& recorder(Engine& e, Journal& j, const std::string& id) {
    return e.spawn(id, [&](GameObject& o) {
        auto& r = o.addComponent<Recorder>();
        r.journal = &j;
        r.id = id;
    });
}

struct StepCounter : Component {
    int steps = 0;
    void onPhysicsStep() override { ++steps; }
};

}  // namespace

TEST(EngineLifecycle, StartUpsRunInInstantiationOrderBeforeTheFirstStepAndFrame) {
    Engine e;
    Journal j;
    recorder(e, j, "a");
    recorder(e, j, "b");
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.create", "b.create"}));
    e.frame(1.0 / 60);
    ASSERT_GE(j.lines.size(), 4u);
    EXPECT_EQ(j.lines[2], "a.start");
    EXPECT_EQ(j.lines[3], "b.start");
}

TEST(EngineLifecycle, ObjectMadeDuringAFrameStartsBeforeItIsFirstSteppedOrUpdated) {
    Engine e;
    Journal j;
    auto& maker = recorder(e, j, "maker");
    maker.getComponent<Recorder>()->onFrameDo = [&](Recorder&) { recorder(e, j, "late"); };
    e.frame(1.0 / 60);  // maker makes "late" in its frame update
    e.frames(5, 1.0 / 60);
    int start = j.indexOf("late.start");
    ASSERT_GE(start, 0);
    EXPECT_LT(start, j.indexOf("late.step"));
    EXPECT_LT(start, j.indexOf("late.frame"));
    EXPECT_EQ(j.countOf("late.start"), 1);
}

// Start-ups that make objects whose start-ups make more (a tile's spawners, a crate's
// coins), in frame after frame: every object starts once, in the pass that found it or the
// next, before its first frame update, and in instantiation order within its generation.
TEST(EngineLifecycle, ObjectsMadeByStartUpsStartOnceEachFrameAfterFrame) {
    struct Maker : Component {
        Journal* journal = nullptr;
        std::string id;
        int children = 0, grandchildren = 0;
        void onStart() override {
            journal->add(id + ".start");
            for (int i = 0; i < children; ++i)
                engine().spawn("child", [&](GameObject& o) {
                    auto& m = o.addComponent<Maker>();
                    m.journal = journal;
                    m.id = id + "." + std::to_string(i);
                    m.children = grandchildren;
                });
        }
        void onFrame() override { journal->add(id + ".frame"); }
    };
    Engine e;
    Journal j;
    // Rounds of growing and shrinking size, so the start-up lists grow, are kept and refill.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        j.lines.clear();
        const int children = round % 2 == 0 ? 150 : 3;
        const std::string root = "r" + std::to_string(round);
        e.spawn(root, [&](GameObject& o) {
            auto& m = o.addComponent<Maker>();
            m.journal = &j;
            m.id = root;
            m.children = children;
            m.grandchildren = 2;
        });
        e.frame(1.0 / 60);
        int starts = 0;
        for (const auto& l : j.lines) starts += l.size() > 6 && l.compare(l.size() - 6, 6, ".start") == 0;
        EXPECT_EQ(starts, 1 + 3 * children);
        for (int i = 0; i < children; ++i) {
            const std::string child = root + "." + std::to_string(i);
            EXPECT_EQ(j.countOf(child + ".start"), 1) << child;
            EXPECT_EQ(j.countOf(child + ".1.start"), 1) << child;
            if (i > 0) {
                EXPECT_LT(j.indexOf(root + "." + std::to_string(i - 1) + ".start"), j.indexOf(child + ".start"));
            }
            EXPECT_LT(j.indexOf(child + ".1.start"), j.indexOf(child + ".frame"));
        }
    }
}

TEST(EngineLifecycle, SceneObjectsAreAllCreatedBeforeAnyCreationHookRuns) {
    Engine e;
    Journal j;
    bool sawPartner = false;
    struct Looker : Component {
        bool* saw;
        void onCreate() override { *saw = engine().find("partner") != nullptr; }
    };
    e.setBuildList({{"S", [&](Engine& en) {
                         en.spawn("looker", [&](GameObject& o) { o.addComponent<Looker>().saw = &sawPartner; });
                         en.spawn("partner", {});
                     }}});
    e.loadSceneNow("S");
    EXPECT_TRUE(sawPartner);
    EXPECT_EQ(e.activeSceneName(), "S");
}

struct StepCase {
    double frameTime;
    float timeScale;
    int frames;
    int expectedSteps;
};

class PhysicsStepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(PhysicsStepping, StepsPerFrameFollowTheClampedScaledFrameTime) {
    const StepCase c = GetParam();
    Engine e;
    auto& o = e.spawn("counter", [](GameObject& g) { g.addComponent<StepCounter>(); });
    e.time.setTimeScale(c.timeScale);
    e.frames(c.frames, c.frameTime);
    EXPECT_EQ(o.getComponent<StepCounter>()->steps, c.expectedSteps);
}

INSTANTIATE_TEST_SUITE_P(FrameTimesAndScales, PhysicsStepping,
                         ::testing::Values(StepCase{1.0 / 60, 1, 60, 50},    // one second at 60 fps
                                           StepCase{1.0 / 30, 1, 30, 50},    // one second at 30 fps
                                           StepCase{1.0 / 3, 1, 1, 16},      // the longest frame
                                           StepCase{2.0, 1, 1, 16},          // clamped to 1/3 s
                                           StepCase{1.0 / 60, 0, 120, 0},    // frozen
                                           StepCase{1.0 / 60, 0.5f, 60, 25}  // slow motion
                                           ));

// Each frame's physics steps as the frame's updates read them, and whether the frame has
// room for work that can wait: a frame that ran no step has, and after eight stepping frames
// in a row every frame has, until one runs no step again.
TEST(EngineTime, WorkThatCanWaitGetsTheFramesWithoutAStepOrEveryFrameAfterEightThatStepped) {
    struct Probe : Component {
        int seen = 0;  // steps since the last frame update
        std::string steps, room;
        bool agreed = true;
        void onPhysicsStep() override { ++seen; }
        void onFrame() override {
            const Time& t = engine().time;
            agreed = agreed && t.physicsSteps() == seen && (t.steppingFrames() == 0) == (seen == 0);
            steps += char('0' + seen);
            room += t.roomForDeferredWork() ? 'R' : '-';
            seen = 0;
        }
    };
    struct Part {
        int frames;
        double frameTime;
        float timeScale;
    };
    struct Case {
        const char* what;
        std::vector<Part> parts;
        const char* steps;
        const char* room;
    } cases[] = {
        {"60 frames a second: one frame in six runs no step", {{18, 1.0 / 60, 1}},
         "011111011111011111", "R-----R-----R-----"},
        {"30 frames a second: every frame steps", {{14, 1.0 / 30, 1}}, "12212212212212", "-------RRRRRRR"},
        {"twice the speed at 60 frames a second", {{10, 1.0 / 60, 2}}, "1221221221", "-------RRR"},
        {"frozen", {{4, 1.0 / 60, 0}}, "0000", "RRRR"},
        {"a frame without a step starts the wait again", {{10, 1.0 / 30, 1}, {1, 0.001, 1}, {9, 1.0 / 30, 1}},
         "1221221221" "0" "221221221", "-------RRR" "R" "-------RR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        auto* probe = e.spawn("probe", [](GameObject& g) { g.addComponent<Probe>(); }).getComponent<Probe>();
        for (const Part& p : c.parts) {
            e.time.setTimeScale(p.timeScale);
            e.frames(p.frames, p.frameTime);
        }
        EXPECT_EQ(probe->steps, c.steps);
        EXPECT_EQ(probe->room, c.room);
        EXPECT_TRUE(probe->agreed) << "the steps counted by the clock and by a step hook differ";
    }
}

TEST(EngineTime, GameTimeWaitsStopWhilePausedAndRealTimeWaitsDoNot) {
    Engine e;
    int gameDone = 0, realDone = 0;
    struct Waiter : Component {
        int *game, *real;
        Sequence gameWait() {
            co_await waitGameSeconds(0.5);
            ++*game;
        }
        Sequence realWait() {
            co_await waitRealSeconds(0.5);
            ++*real;
        }
        void onStart() override {
            startSequence(gameWait());
            startSequence(realWait());
        }
    };
    e.spawn("w", [&](GameObject& o) {
        auto& w = o.addComponent<Waiter>();
        w.game = &gameDone;
        w.real = &realDone;
    });
    e.time.setTimeScale(0);
    e.seconds(1.0);
    EXPECT_EQ(gameDone, 0);
    EXPECT_EQ(realDone, 1);
    e.time.setTimeScale(1);
    e.seconds(0.6);
    EXPECT_EQ(gameDone, 1);
}

TEST(EngineTime, EndOfFrameResumesAfterFrameUpdatesAndNextFrameWaits) {
    Engine e;
    Journal j;
    struct Seq : Component {
        Journal* j;
        Sequence eof() {
            co_await endOfFrame();
            j->add("eof");
        }
        Sequence next() {
            co_await nextFrame();
            j->add("next");
        }
        void onStart() override {
            startSequence(eof());
            startSequence(next());
        }
        void onFrame() override { j->add("frame" + std::to_string(engine().time.frameCount())); }
    };
    e.spawn("s", [&](GameObject& o) { o.addComponent<Seq>().j = &j; });
    e.frames(2);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"frame0", "eof", "frame1", "next"}));
}

TEST(EngineTime, SequenceRunsAtOnceUntilItsFirstWait) {
    Engine e;
    int steps = 0;
    struct Seq : Component {
        int* steps;
        Sequence run() {
            ++*steps;
            co_await waitGameSeconds(0.01);
            ++*steps;
        }
    };
    auto& o = e.spawn("s", [&](GameObject& g) { g.addComponent<Seq>().steps = &steps; });
    auto* s = o.getComponent<Seq>();
    s->startSequence(s->run());
    EXPECT_EQ(steps, 1);
    e.frame(1.0 / 60);
    EXPECT_EQ(steps, 2);
}

TEST(EngineDestruction, RemovalWaitsForTheEndOfTheFrameAndDelaysCountGameTime) {
    Engine e;
    Journal j;
    auto& now = recorder(e, j, "now");
    recorder(e, j, "later");
    e.frame(1.0 / 60);
    e.destroy(now);
    EXPECT_NE(e.find("now"), nullptr) << "still there until the frame ends";
    e.frame(1.0 / 60);
    EXPECT_EQ(e.find("now"), nullptr);
    EXPECT_EQ(j.countOf("now.destroy"), 1);

    e.destroy(e.find("later"), 0.5);
    e.time.setTimeScale(0);
    e.seconds(2.0);
    EXPECT_NE(e.find("later"), nullptr) << "a paused game does not count down";
    e.time.setTimeScale(1);
    e.seconds(0.45);
    EXPECT_NE(e.find("later"), nullptr);
    e.seconds(0.1);
    EXPECT_EQ(e.find("later"), nullptr);
}

TEST(EngineDestruction, SequencesDieWithTheirObjectAndReferencesEmpty) {
    Engine e;
    int ticks = 0;
    struct Ticker : Component {
        int* ticks;
        Sequence run() {
            for (;;) {
                ++*ticks;
                co_await nextFrame();
            }
        }
        void onStart() override { startSequence(run()); }
    };
    auto& o = e.spawn("t", [&](GameObject& g) { g.addComponent<Ticker>().ticks = &ticks; });
    Ref<GameObject> ref(&o);
    e.frames(3);
    e.destroy(o);
    e.frame(1.0 / 60);
    int atRemoval = ticks;
    e.frames(5);
    EXPECT_EQ(ticks, atRemoval);
    EXPECT_FALSE(ref);
    EXPECT_EQ(e.scheduler().running(), 0u);
}

namespace {
struct Singleton : Component {
    static inline Ref<Singleton> instance;
    int value = 0;
    bool started = false;
    void onCreate() override {
        if (!instance) {
            instance = this;
            engine().dontDestroyOnLoad(gameObject());
        } else if (instance.get() != this) {
            engine().destroy(gameObject());
        }
    }
    void onStart() override { started = true; }
};
}  // namespace

TEST(EngineScenes, PersistentObjectsSurviveLoadsAndASecondCopyGivesWay) {
    Engine e;
    Singleton::instance.reset();
    std::vector<Singleton*> made;
    auto scene = [&](Engine& en) {
        en.spawn("Keeper", [&](GameObject& o) { made.push_back(&o.addComponent<Singleton>()); });
        en.spawn("Local", {});
    };
    e.setBuildList({{"A", scene}, {"B", scene}});
    e.loadSceneNow("A");
    e.frame(1.0 / 60);
    Singleton::instance->value = 7;
    e.loadScene("B");
    EXPECT_EQ(e.activeSceneName(), "A") << "a load takes effect at the end of the frame";
    e.frame(1.0 / 60);
    EXPECT_EQ(e.activeSceneName(), "B");
    e.frame(1.0 / 60);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(e.findAllWithTag("Untagged").size(), 2u) << "one keeper, one new local object";
    EXPECT_EQ(Singleton::instance->value, 7);
    EXPECT_EQ(e.find("Keeper")->getComponent<Singleton>(), Singleton::instance.get());
    EXPECT_TRUE(Singleton::instance->started);
    Singleton::instance.reset();
}

TEST(EngineScenes, LoadByIndexAndUnknownScenesAreLogged) {
    Engine e;
    e.log.setCapture(true);
    e.setBuildList({{"MainMenu", [](Engine&) {}}, {"X", [](Engine&) {}}, {"Garage", [](Engine&) {}}});
    e.loadScene(2);
    e.frame(1.0 / 60);
    EXPECT_EQ(e.activeSceneName(), "Garage");
    e.loadScene("Nowhere");
    e.loadScene(9);
    e.frame(1.0 / 60);
    EXPECT_EQ(e.activeSceneName(), "Garage");
    EXPECT_EQ(e.log.entries().size(), 2u);
}

namespace {
// The journal's lines of one kind of hook, in order ("kept.quit", "local.quit", ...).
std::vector<std::string> linesEnding(const Journal& j, const std::string& hook) {
    std::vector<std::string> out;
    for (auto& l : j.lines)
        if (l.size() > hook.size() && l.compare(l.size() - hook.size(), hook.size(), hook) == 0) out.push_back(l);
    return out;
}
using Lines = std::vector<std::string>;

// An object kept across scenes made before the scene's own, an inactive one, and one
// made after the last frame (not started yet).
void keptLocalOffFresh(Engine& e, Journal& j) {
    e.dontDestroyOnLoad(recorder(e, j, "kept"));
    recorder(e, j, "local");
    recorder(e, j, "off").setActive(false);
    e.frame(1.0 / 60);
    recorder(e, j, "fresh");
}
}  // namespace

TEST(EngineAppLife, FocusAndBackgroundReachStartedComponentsSceneObjectsFirstOnlyOnAChange) {
    Journal j;  // outlives the engine, whose objects say goodbye in it
    Engine e;
    keptLocalOffFresh(e, j);
    EXPECT_TRUE(e.hasFocus());
    EXPECT_FALSE(e.inBackground());
    e.setFocus(true);  // no change
    e.setFocus(false);
    e.setFocus(false);
    e.setBackground(true);
    e.setBackground(true);
    e.setBackground(false);
    e.setFocus(true);
    EXPECT_EQ(linesEnding(j, "focus"), (Lines{"local.unfocus", "kept.unfocus", "local.focus", "kept.focus"}));
    EXPECT_EQ(linesEnding(j, "ground"),
              (Lines{"local.background", "kept.background", "local.foreground", "kept.foreground"}));
}

// Quitting inside a frame takes effect at its end; outside a frame, at once. Either way
// everyone started hears onQuit before anyone leaves, the scene's objects leave before
// the kept ones, a scene load asked for in the same frame does not happen, and no frame
// runs afterwards.
TEST(EngineAppLife, QuitTellsEveryoneThenTheSceneLeavesThenTheKeptObjects) {
    for (bool insideAFrame : {true, false}) {
        SCOPED_TRACE(insideAFrame ? "inside a frame" : "outside a frame");
        Journal j;
        Engine e;
        int built = 0;
        e.setBuildList({{"S", [&](Engine&) { ++built; }}});
        keptLocalOffFresh(e, j);
        e.frame(1.0 / 60);  // "fresh" starts
        j.lines.clear();
        if (insideAFrame) {
            e.find("local")->getComponent<Recorder>()->onFrameDo = [](Recorder& r) {
                r.engine().loadScene("S");
                r.engine().quit();
                EXPECT_TRUE(r.engine().quitting());
                EXPECT_FALSE(r.engine().stopped()) << "the frame goes on to its end";
            };
            e.frame(1.0 / 60);
            EXPECT_GE(j.indexOf("fresh.frame"), 0) << "every frame update of the quitting frame runs";
        } else {
            e.quit();
        }
        EXPECT_TRUE(e.stopped());
        EXPECT_EQ(linesEnding(j, ".quit"), (Lines{"local.quit", "fresh.quit", "kept.quit"}));
        EXPECT_EQ(linesEnding(j, ".destroy"), (Lines{"local.destroy", "off.destroy", "fresh.destroy", "kept.destroy"}));
        EXPECT_LT(j.indexOf("kept.quit"), j.indexOf("local.destroy"));
        EXPECT_EQ(e.find("kept"), nullptr);
        EXPECT_EQ(e.objectCount(), 0u);
        EXPECT_EQ(built, 0);
        const std::size_t lines = j.lines.size();
        e.quit();
        e.frames(3);
        EXPECT_EQ(j.lines.size(), lines) << "nothing runs after the quit";
    }
}

TEST(EngineAppLife, AnEngineThatGoesWithoutQuittingRemovesTheSceneBeforeTheKeptObjects) {
    Journal j;
    {
        Engine e;
        keptLocalOffFresh(e, j);
    }
    EXPECT_EQ(linesEnding(j, ".quit"), Lines{});
    EXPECT_EQ(linesEnding(j, ".destroy"), (Lines{"local.destroy", "off.destroy", "fresh.destroy", "kept.destroy"}));
}

namespace {
struct EdgeReader : Component {
    int stepDowns = 0, frameDowns = 0, buttonStepDowns = 0, buttonStepUps = 0;
    void onPhysicsStep() override {
        stepDowns += engine().input.getKeyDown(Key::A);
        buttonStepDowns += engine().input.getButtonDown("LeftMove");
        buttonStepUps += engine().input.getButtonUp("LeftMove");
    }
    void onFrame() override { frameDowns += engine().input.getKeyDown(Key::A); }
};

int stepsIn(Engine& e, StepCounter& c, double dt) {
    int before = c.steps;
    e.frame(dt);
    return c.steps - before;
}
}  // namespace

TEST(EngineInput, AnEdgeInAFrameWithoutAPhysicsStepReachesTheNextStepExactlyOnce) {
    Engine e;
    auto& o = e.spawn("r", [](GameObject& g) {
        g.addComponent<EdgeReader>();
        g.addComponent<StepCounter>();
    });
    auto* r = o.getComponent<EdgeReader>();
    auto* c = o.getComponent<StepCounter>();
    // At 60 fps with 50 Hz steps one frame in six runs no step; 100 presses spread over
    // three frames each land in such frames many times.
    int pressFramesWithoutStep = 0;
    for (int press = 0; press < 100; ++press) {
        e.input.setKey(Key::A, true);
        pressFramesWithoutStep += stepsIn(e, *c, 1.0 / 60) == 0;
        e.input.setKey(Key::A, false);
        e.frame(1.0 / 60);
        e.frame(1.0 / 60);
    }
    EXPECT_GT(pressFramesWithoutStep, 5);
    EXPECT_EQ(r->stepDowns, 100);
    EXPECT_EQ(r->frameDowns, 100);
}

TEST(EngineInput, AFrameWithTwoStepsReportsTheEdgeToTheFirstOnly) {
    Engine e;
    auto& o = e.spawn("r", [](GameObject& g) { g.addComponent<EdgeReader>(); });
    auto* r = o.getComponent<EdgeReader>();
    e.input.setButton("LeftMove", true);
    e.frame(0.05);  // two steps
    e.input.setButton("LeftMove", false);
    e.frame(0.05);
    EXPECT_EQ(r->buttonStepDowns, 1);
    EXPECT_EQ(r->buttonStepUps, 1);
    EXPECT_FALSE(e.input.getButton("LeftMove"));
}

// While the time scale is 0 no step runs and the frame's edges are dropped: nothing given
// on a frozen screen acts when the game thaws. Frame code still sees them in their frame.
TEST(EngineInput, EdgesOfAFrozenFrameAreDroppedAndOthersWaitForTheNextStep) {
    struct Case {
        const char* name;
        float pressScale;   // time scale of the frame the key goes down in
        double pressDelta;  // its length: 0.001 s runs no step at scale 1
        int frozenFrames;   // frames at time scale 0 between the press and the thaw
        int stepDowns;      // what the steps after the thaw see
    };
    const Case cases[] = {
        {"pressed frozen", 0, 1.0 / 60, 0, 0},
        {"pressed frozen, held frozen a while", 0, 1.0 / 60, 30, 0},
        {"pressed running without a step, then frozen", 1, 0.001, 1, 0},
        {"pressed running without a step", 1, 0.001, 0, 1},
        {"pressed running with a step", 1, 0.02, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        auto& o = e.spawn("r", [](GameObject& g) { g.addComponent<EdgeReader>(); });
        auto* r = o.getComponent<EdgeReader>();
        e.frame(0);
        e.time.setTimeScale(c.pressScale);
        e.input.setKey(Key::A, true);
        e.input.setButton("LeftMove", true);
        e.frame(c.pressDelta);
        e.input.setButton("LeftMove", false);  // a tap: the release is in the next frame
        e.time.setTimeScale(0);
        for (int i = 0; i < c.frozenFrames; ++i) e.frame(1.0 / 60);
        e.time.setTimeScale(1);
        e.frames(5, 0.02);
        EXPECT_EQ(r->frameDowns, 1);
        EXPECT_EQ(r->stepDowns, c.stepDowns);
        EXPECT_EQ(r->buttonStepDowns, c.stepDowns);
        EXPECT_TRUE(e.input.getKey(Key::A));  // what is held stays held
    }
}

TEST(EngineInput, TouchPhasesFollowTheFinger) {
    Engine e;
    std::vector<TouchPhase> phases;
    auto look = [&] {
        e.input.beginFrame();
        if (e.input.touchCount() == 1) phases.push_back(e.input.getTouch(0).phase);
    };
    e.input.touchDown(3, {10, 10});
    look();
    e.input.touchDown(3, {10, 10});
    look();
    e.input.touchDown(3, {40, 10});
    look();
    e.input.touchUp(3);
    look();
    look();
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Moved,
                                              TouchPhase::Ended}));
    EXPECT_EQ(e.input.touchCount(), 0);
}

TEST(EngineRandom, IntegersExcludeTheUpperBoundAndRealsStayWithinBoth) {
    Random r(42);
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 3000; ++i) {
        int v = r.range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ++seen[std::size_t(v)];
    }
    for (int n : seen) EXPECT_GT(n, 800);
    EXPECT_EQ(r.range(5, 5), 5);
    for (int i = 0; i < 3000; ++i) {
        float f = r.range(150.0f, 200.0f);
        ASSERT_GE(f, 150.0f);
        ASSERT_LE(f, 200.0f);
    }
    EXPECT_EQ(r.range(1.0f, 1.0f), 1.0f);
    Random a(9), b(9);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000000), b.range(0, 1000000));
}

TEST(EngineRandom, PerlinNoiseStaysInZeroToOneAndIsSmooth) {
    float prev = perlinNoise(100.0f, 100.0f);
    for (int i = 1; i < 2000; ++i) {
        float v = perlinNoise(100.0f + float(i) * 0.01f, 100.0f + float(i) * 0.003f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        EXPECT_LT(std::fabs(v - prev), 0.05f);
        prev = v;
    }
    EXPECT_NE(perlinNoise(0.3f, 0.7f), perlinNoise(5.3f, 2.7f));
}

namespace {
struct Silent : Component {};  // neither hook of its own
struct Counter : Component {
    int frames = 0, steps = 0;
    void onFrame() override { ++frames; }
    void onPhysicsStep() override { ++steps; }
};
struct Latecomer : Silent {
    int frames = 0;
    void onFrame() override { ++frames; }
};
}  // namespace

TEST(EngineLifecycle, ComponentsWithoutHooksArePassedOverAndOthersStillHearEveryFrameAndStep) {
    Engine e;
    // A hookless component first and between others, on one object, and a class whose
    // parent has no hook but which has one itself.
    GameObject& o = e.spawn("o", [](GameObject& g) {
        g.addComponent<Silent>();
        g.addComponent<Counter>();
        g.addComponent<Silent>();
        g.addComponent<Latecomer>();
    });
    for (int i = 0; i < 10; ++i) e.frame(Time::kFixedDelta);
    auto* c = o.getComponent<Counter>();
    auto* l = o.getComponent<Latecomer>();
    EXPECT_EQ(c->frames, 10);
    EXPECT_EQ(c->steps, 10);
    EXPECT_EQ(l->frames, 10);
    // A component added later to the same object is heard too.
    auto& late = o.addComponent<Counter>();
    e.frames(3, Time::kFixedDelta);
    EXPECT_EQ(late.frames, 3);
    EXPECT_EQ(c->frames, 13);
}

TEST(EngineDestruction, EachDelayedRemovalGoesWhenItsOwnDelayIsDue) {
    // Delays asked in any order, one shortened and one lengthening ask that is ignored;
    // the engine looks at objects only when the earliest is due, so each must still go on time.
    struct Ask {
        const char* name;
        double delay, second;  // second ask (0: none)
        double goneBy;         // game seconds after the asks
    };
    // (Delays fall between frames, so no frame is due by a rounding.)
    const std::vector<Ask> asks = {{"late", 0.91, 0, 0.91},         {"early", 0.21, 0, 0.21},
                                   {"mid", 0.51, 0, 0.51},          {"shortened", 0.91, 0.31, 0.31},
                                   {"kept short", 0.41, 2.0, 0.41}};
    Engine e;
    for (const Ask& a : asks) e.spawn(a.name, {});
    e.frame(1.0 / 60);
    for (const Ask& a : asks) {
        e.destroy(e.find(a.name), a.delay);
        if (a.second > 0) e.destroy(e.find(a.name), a.second);
    }
    const double start = e.time.gameClock();
    for (int i = 0; i < 90; ++i) {
        e.frame(1.0 / 60);
        const double elapsed = e.time.gameClock() - start;
        for (const Ask& a : asks)
            EXPECT_EQ(e.find(a.name) == nullptr, elapsed >= a.goneBy) << a.name << " at " << elapsed;
    }
}
