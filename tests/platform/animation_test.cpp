// Animation controllers: curves, transitions, the fresh start of a re-shown object, and the
// one rule that decides what is on screen for presses.
#include "platform/animation.hpp"
#include "platform/ui.hpp"
#include "platform/ui_layout.hpp"

#include "scenes/ui_looks.hpp"
#include "support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace dr;

namespace {

TEST(Curve, KeysEasesAndWavesGiveTheirValues) {
    struct Case {
        const char* what;
        Curve curve;
        float t;
        float want;
    };
    Curve bob = Curve::wave(1, 0.5f, 1);
    Curve late = Curve::wave(0, 2, 1);
    late.waveFrom = 1;
    Curve fading = Curve::wave(0, 2, 0.25f);
    fading.waveFadeOut = 2;
    const Case cases[] = {
        {"before the first key", Curve::ramp(1, 3, 2, 5), 0, 3},
        {"after the last key", Curve::ramp(1, 3, 2, 5), 9, 5},
        {"linear halfway", Curve::ramp(0, 0, 2, 10), 1, 5},
        {"ease in halfway", Curve::ramp(0, 0, 1, 1, Ease::In), 0.5f, 0.25f},
        {"ease out halfway", Curve::ramp(0, 0, 1, 1, Ease::Out), 0.5f, 0.875f},
        {"hold keeps the key", Curve{{{0, 2, Ease::Hold}, {1, 7}}}, 0.99f, 2},
        {"hold ends on the next key", Curve{{{0, 2, Ease::Hold}, {1, 7}}}, 1, 7},
        {"bump peaks midway", Curve::ramp(0, 0, 1, 4, Ease::Bump), 0.5f, 4},
        {"bump ends where it began", Curve::ramp(0, 0, 1, 4, Ease::Bump), 3, 0},
        {"two keys at one moment jump", Curve{{{0, 1}, {1, 0.2f}, {1, 0}, {2, 1}}}, 1, 0},
        {"wave a quarter in", bob, 0.25f, 1.5f},
        {"wave waits for its start", late, 0.75f, 0},
        {"wave starts its own time", late, 1.25f, 2},
        {"wave fades out", fading, 1, 1},
        {"wave gone after its fade", fading, 3, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve.at(c.t), c.want, 1e-4) << c.what;
}

// A controller with priorities from any state, a trigger that may restart its state, a
// timed way out and a plain state-to-state transition.
std::shared_ptr<AnimatorController> testController() {
    auto c = std::make_shared<AnimatorController>();
    c->state("Rest");
    c->state("Walk").track(Channel::OffsetX, Curve::ramp(0, 0, 1, 10));
    c->state("Attack");
    c->state("Flash").track(Channel::FlashA, Curve::ramp(0, 1, 0.5f, 0));
    c->state("Out").track(Channel::Hidden, Curve{{{0, 0, Ease::Hold}, {0.3f, 1}}});
    c->fromAny("Attack", {{Condition::IfTrue, "attack"}});
    c->fromAny("Walk", {{Condition::IfTrue, "walk"}});
    c->fromAny("Flash", {{Condition::Trigger, "hit"}}).restarts = true;
    c->after("Flash", "Rest", 0.5f);
    c->on("Rest", "Out", {{Condition::IfTrue, "close"}});
    return c;
}

class Controllers : public UiFixture {
protected:
    Animator& anim = *e.spawn("a", [](GameObject& g) { g.addComponent<Animator>(); }).getComponent<Animator>();
    void SetUp() override { anim.controller = testController(); }
    void frame() { e.frame(1.0 / 60); }
};

TEST_F(Controllers, TransitionsAreTakenByTheFrameLoopInPriorityOrder) {
    anim.setBool("walk", true);
    EXPECT_EQ(anim.stateName(), "Rest");  // parameters are read in the frame loop, not when set
    frame();
    EXPECT_EQ(anim.stateName(), "Walk");
    e.seconds(0.5);
    EXPECT_NEAR(anim.look().offset.x, 5, 0.3);  // the state's time runs on

    // With both set, the earlier transition wins and the state stays; it does not flip.
    anim.setBool("attack", true);
    frame();
    EXPECT_EQ(anim.stateName(), "Attack");
    frame();
    EXPECT_EQ(anim.stateName(), "Attack");
    anim.setBool("attack", false);
    frame();
    EXPECT_EQ(anim.stateName(), "Walk");
    EXPECT_EQ(anim.stateTime(), 0);  // entered afresh, this frame
}

TEST_F(Controllers, ATriggerIsTakenOnceRestartsItsStateAndATimedWayOutFollows) {
    anim.setTrigger("hit");
    frame();
    EXPECT_EQ(anim.stateName(), "Flash");
    EXPECT_FALSE(anim.isTriggerSet("hit"));  // taken by the transition
    e.seconds(0.3);
    anim.setTrigger("hit");
    frame();
    EXPECT_EQ(anim.stateName(), "Flash");
    EXPECT_LT(anim.stateTime(), 0.05);  // started over
    EXPECT_EQ(anim.triggerCount("hit"), 2);
    e.seconds(0.6);
    EXPECT_EQ(anim.stateName(), "Rest");
}

TEST_F(Controllers, AnObjectShownAgainStartsAfreshFromItsDefaultState) {
    anim.setBool("close", true);
    frame();
    e.seconds(0.4);
    EXPECT_TRUE(anim.look().hidden);

    // Set while switched off, then shown: nothing of it is left.
    anim.gameObject().setActive(false);
    anim.setBool("walk", true);
    frame();
    EXPECT_EQ(anim.stateName(), "Out");  // switched-off controllers are not updated
    anim.gameObject().setActive(true);
    EXPECT_FALSE(anim.getBool("close"));
    EXPECT_FALSE(anim.getBool("walk"));
    EXPECT_EQ(anim.stateName(), "Rest");
    frame();
    EXPECT_EQ(anim.stateName(), "Rest");
    EXPECT_FALSE(anim.look().hidden);
}

TEST_F(Controllers, EachParameterReadsItsOwnValueWhateverWasAskedBefore) {
    // Names alike in length or start, one asked for before it is ever set (the controller's
    // default answers), and the asking string itself rewritten between asks: every answer
    // must be that parameter's own, against a plain model of what was set.
    auto c = testController();
    c->defaults["talk"] = true;
    anim.controller = c;
    const std::vector<std::string> names = {"walk", "talk", "walker", "wal", "attack", "hit"};
    std::map<std::string, bool> model;  // the parameters set so far
    std::map<std::string, int> fired;
    std::mt19937 rng(3);
    std::string asked;  // one string object, rewritten for every ask
    for (int i = 0; i < 3000; ++i) {
        const std::string& name = names[rng() % names.size()];
        asked = name;
        switch (rng() % 4) {
            case 0: {
                const bool v = rng() % 2 == 0;
                anim.setBool(asked, v);
                model[name] = v;
                break;
            }
            case 1:
                anim.setTrigger(asked);
                ++fired[name];
                model.emplace(name, false);  // a trigger is a parameter too, not true
                break;
            default:
                ASSERT_EQ(anim.getBool(asked), model.count(name) ? model[name] : name == "talk") << name << " at " << i;
                ASSERT_EQ(anim.triggerCount(asked), fired[name]) << name << " at " << i;
        }
    }
}

TEST_F(Controllers, ObjectsOfTheSceneShowTheirDefaultStateAsLaidOut) {
    // A panel that was always there shows no entry; one shown again plays it from the start.
    Animator& panel = *e.spawn("p", [](GameObject& g) { g.addComponent<Animator>(); }).getComponent<Animator>();
    panel.controller = looks::controller("panel");
    frame();
    EXPECT_FLOAT_EQ(panel.look().alpha, 1);
    panel.gameObject().setActive(false);
    panel.gameObject().setActive(true);
    EXPECT_FLOAT_EQ(panel.look().alpha, 0);
    e.seconds(looks::kIn);
    EXPECT_FLOAT_EQ(panel.look().alpha, 1);
}

// Every way the evaluated look keeps a button from being pressed, and the way back.
class OnScreen : public UiFixture {
protected:
    GameObject& base = layer("base", 0);
    GameObject& dialog = panel(base, "dialog", {0, 0}, {600, 400});
    Button& ok = button(dialog, "ok", {0, 0}, {200, 100});
    Animator& anim = dialog.addComponent<Animator>();
    void SetUp() override {
        anim.controller = looks::controller("panel");
        e.frames(2);
    }
};

TEST_F(OnScreen, TheEvaluatedLookDecidesWhatCanBePressed) {
    ASSERT_TRUE(isOnScreen(ok.gameObject()));

    anim.setBool("Deactive", true);
    e.frame(1.0 / 60);
    EXPECT_FALSE(isOnScreen(ok.gameObject()));  // playing its way out: seen, not pressable
    e.seconds(looks::kOut);
    EXPECT_FALSE(isOnScreen(ok.gameObject()));  // hidden, though active
    anim.setBool("Deactive", false);
    anim.setBool("Active", true);
    e.seconds(looks::kIn);
    EXPECT_TRUE(isOnScreen(ok.gameObject()));

    // A faded-out look is not on screen either.
    auto fade = std::make_shared<AnimatorController>();
    fade->state("Gone").track(Channel::Alpha, Curve::constant(0));
    anim.controller = fade;
    dialog.setActive(false);
    dialog.setActive(true);
    EXPECT_FALSE(isOnScreen(ok.gameObject()));
}

TEST_F(OnScreen, ALayerAboveThatTakesTheTouchCoversIt) {
    GameObject& top = layer("top", 3);
    GameObject& cover = panel(top, "cover", {0, 0}, {1920, 1080});
    EXPECT_FALSE(isOnScreen(ok.gameObject()));
    // A see-through layer takes no touch.
    cover.getComponent<Image>()->color.a = 0;
    EXPECT_TRUE(isOnScreen(ok.gameObject()));
    cover.getComponent<Image>()->color.a = 1;
    top.getComponent<Canvas>()->enabled = false;
    EXPECT_TRUE(isOnScreen(ok.gameObject()));
}

}  // namespace
