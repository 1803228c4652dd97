// The render-scale row of the settings panels: its steps, what it shows, and that the main
// menu's panel and the tutorial's carry the same row.
#include "menus/render_scale_setting.hpp"
#include "menus/scene_fixture.hpp"
#include "platform/ui_layout.hpp"

#include <gtest/gtest.h>

using scenetest::SceneTest;

namespace {

// Automatic carries the same number as the full share, 1, so the flag alone tells the two apart.
// The steps depend on it: going back from 100% gives 90%, while going back from automatic gives
// 100%.
constexpr dr::DisplaySettings kAuto{1, true};
dr::DisplaySettings share(float s) { return {s, false}; }

TEST(RenderScaleSteps, ArrowsStepThroughTheSharesAndAutomaticRoundAndRound) {
    struct Case {
        dr::DisplaySettings from, next, previous;
        const char* caption;
    };
    // Values off the steps still need a neighbour on both sides. 0.25 lies below the lowest step,
    // so going back from it wraps to automatic, just as it does from 0.5. For 0.8000001 a plain
    // "largest step below" would answer 0.8 and the arrow would seem stuck; the expected answer is
    // 0.7.
    const Case cases[] = {
        {share(1), kAuto, share(0.9f), "100%"},
        {kAuto, share(0.5f), share(1), "AUTO"},
        {share(0.5f), share(0.6f), kAuto, "50%"},
        {share(0.7f), share(0.8f), share(0.6f), "70%"},
        // Shares that are none of the steps (the command line, an edited file) go to the
        // neighbouring steps; a half shows as its even neighbour.
        {share(0.625f), share(0.7f), share(0.6f), "62%"},
        {share(0.25f), share(0.5f), kAuto, "25%"},
        {share(0.95f), share(1), share(0.9f), "95%"},
        // A share read back from a file is a float near the step, not on it.
        {share(0.8000001f), share(0.9f), share(0.7f), "80%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(RenderScaleSetting::after(c.from), c.next);
        EXPECT_EQ(RenderScaleSetting::before(c.from), c.previous);
        EXPECT_EQ(RenderScaleSetting::caption(c.from), c.caption);
    }
    // Every step comes back after a full turn either way.
    for (const auto& start : RenderScaleSetting::steps()) {
        dr::DisplaySettings s = start, t = start;
        // As many moves as there are steps must lead back to the start. A step that was skipped or
        // visited twice would leave s or t somewhere else on the ring.
        for (std::size_t i = 0; i < RenderScaleSetting::steps().size(); ++i) {
            s = RenderScaleSetting::after(s);
            t = RenderScaleSetting::before(t);
        }
        EXPECT_EQ(s, start);
        EXPECT_EQ(t, start);
    }
}

class RenderScaleRow : public SceneTest {
protected:
    // An empty prefix reads the main menu's row and "Tutorial" reads the tutorial's. The lookup
    // throws if no active object has that name.
    std::string shown(const std::string& prefix) { return object(prefix + "RenderScaleValue").getComponent<dr::Text>()->text; }

    // On a phone held upright, one held sideways and a desktop window, the panel is on the
    // screen and everything on it stays inside it.
    void expectPanelFits(const std::string& panelName) {
        dr::GameObject& panel = object(panelName);
        // The layout is worked out for each size from the frame passed in, so the test needs no
        // real window of that size.
        for (auto [w, h] : {std::pair{390, 844}, std::pair{844, 390}, std::pair{1280, 720}}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            const auto nodes = dr::collectUi(*engine, dr::uiFrame(w, h));
            // Points into nodes, so it may be used only while this pass's list is alive and
            // unchanged. It stays null when the panel is not among the drawn nodes.
            const dr::ScreenRect* box = nullptr;
            for (const auto& n : nodes)
                if (n.object == &panel) box = &n.box;
            ASSERT_TRUE(box);
            EXPECT_GE(box->min.x, 0);
            EXPECT_GE(box->min.y, 0);
            EXPECT_LE(box->max.x, float(w));
            EXPECT_LE(box->max.y, float(h));
            int inside = 0;
            for (const auto& n : nodes) {
                bool onPanel = false;
                // Climbs from the node's parent to the root, so widgets nested at any depth count
                // as on the panel, while the panel itself and the rest of the scene do not.
                for (dr::Transform* t = n.object->transform.parent(); t && !onPanel; t = t->parent())
                    onPanel = &t->gameObject() == &panel;
                if (!onPanel) continue;
                ++inside;
                constexpr float kSlack = 0.5f;  // pixels
                EXPECT_GE(n.box.min.x, box->min.x - kSlack) << n.object->name;
                EXPECT_GE(n.box.min.y, box->min.y - kSlack) << n.object->name;
                EXPECT_LE(n.box.max.x, box->max.x + kSlack) << n.object->name;
                EXPECT_LE(n.box.max.y, box->max.y + kSlack) << n.object->name;
            }
            // Without this count the checks above would pass on an empty panel, since the loop
            // would have nothing to compare.
            EXPECT_GT(inside, 20) << "the panel's rows are drawn";
        }
    }
};

TEST_F(RenderScaleRow, ShowsTheStartingChoiceAndEveryStepTakesEffectAtOnce) {
    // 75% is set before the scene loads and is none of the steps, so the row must show a value it
    // did not choose itself. The first press up then lands on 80%.
    engine->display.startWith(share(0.75f));
    std::vector<dr::DisplaySettings> heard;
    engine->display.listen([&](const dr::DisplaySettings& s) { heard.push_back(s); });
    load("MainMenu");
    EXPECT_EQ(shown(""), "75%");
    EXPECT_TRUE(heard.empty()) << "showing the choice changes nothing";

    const char* const up[] = {"80%", "90%", "100%", "AUTO", "50%"};
    for (const char* expected : up) {
        press("RenderScaleSetting.NextRenderScale");
        EXPECT_EQ(shown(""), expected);
        ASSERT_FALSE(heard.empty());
        // No frame runs between the press and these checks, so the label, the listener and the
        // stored setting must all have changed within the press itself.
        EXPECT_EQ(heard.back(), engine->display.settings());
        EXPECT_EQ(RenderScaleSetting::caption(engine->display.settings()), expected);
    }
    // Five presses give five notifications; a setting announced twice in one press would show up
    // here.
    EXPECT_EQ(heard.size(), std::size(up));
    press("RenderScaleSetting.PreviousRenderScale");
    EXPECT_EQ(engine->display.settings(), kAuto);
    EXPECT_EQ(shown(""), "AUTO");
    EXPECT_EQ(object("RenderScaleHint").getComponent<dr::Text>()->text, "lowers itself if slow");
}

TEST_F(RenderScaleRow, TheTutorialsSettingsPanelHasTheSameRow) {
    writeSave([](PlayerData& p) { p.activateTutorial = true; });
    engine->display.startWith(kAuto);
    load("InfiniteRoll");
    engine->seconds(0.5);
    // The tutorial is walked in its own order, with half a second of game time after each press. A
    // press works on hidden buttons too, so the check that the raise arrow is on screen is what
    // proves the panel was reached.
    for (const char* step : {"TutorialManager.FromInstruction1IntoInstruction2", "TutorialManager.FromInstruction2IntoInstruction3",
                             "TutorialManager.FromInstruction3IntoSettings"}) {
        press(step);
        engine->seconds(0.5);
    }
    ASSERT_TRUE(dr::isOnScreen(object("TutorialRenderScaleRaise")));
    EXPECT_EQ(shown("Tutorial"), "AUTO");
    press("RenderScaleSetting.PreviousRenderScale");
    EXPECT_EQ(engine->display.settings(), share(1));
    EXPECT_EQ(shown("Tutorial"), "100%");
    expectPanelFits("TutorialSettingsPanel");
}

TEST_F(RenderScaleRow, TheMenusSettingsPanelFitsPhonesEitherWayAndTheDesktop) {
    load("MainMenu");
    engine->seconds(0.5);
    press("SettingsManager.SettingsMenuActivation");
    // The panel is measured after a second of game time, not in the frame of the press that opens
    // it.
    engine->seconds(1);
    expectPanelFits("SettingsPanel");
}

}  // namespace
