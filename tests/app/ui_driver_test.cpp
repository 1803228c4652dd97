// Finding the button a person could press: the layout kept for a frame answers as a fresh
// look at the screen does, and a button that cannot be pressed whatever the screen shows
// (its panel hidden, switched off, greyed out) costs no layout.
#include "app/ui_driver.hpp"

#include "support/ui_fixture.hpp"

namespace {

using dr::app::findOnScreenButton;
using dr::app::ScreenLayout;

class UiDriver : public UiFixture {};

TEST_F(UiDriver, TheFrameLayoutAnswersAsAFreshLookAndHiddenButtonsCostNoLayout) {
    dr::GameObject& root = layer("Menu");
    auto bound = [](dr::Button& b, const std::string& op) {
        b.bind(op, [] {});
        return &b;
    };
    dr::Button* shown = bound(button(root, "Shown", {-600, 0}, {200, 100}), "Menu.Shown");
    dr::GameObject& closed = panel(root, "Closed", {0, 300}, {400, 200});
    bound(button(closed, "InClosed", {0, 0}, {200, 100}), "Menu.InClosed");
    closed.setActive(false);
    bound(button(root, "Off", {-300, 0}, {200, 100}), "Menu.Off")->enabled = false;
    bound(button(root, "Grey", {0, 0}, {200, 100}), "Menu.Grey")->interactable = false;
    bound(button(root, "Covered", {300, 0}, {200, 100}), "Menu.Covered");
    panel(root, "Cover", {300, 0}, {400, 300});  // drawn over the button, takes its touches

    struct Case {
        const char* operation;
        bool pressable;
        bool laysOut;  // asked alone in a new frame: whether the screen is laid out
    } cases[] = {
        {"Menu.Shown", true, true},     {"Menu.InClosed", false, false}, {"Menu.Off", false, false},
        {"Menu.Grey", false, false},    {"Menu.Covered", false, true},   {"Menu.NoSuchButton", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        ScreenLayout layout;
        dr::Button* kept = findOnScreenButton(e, layout, c.operation);
        EXPECT_EQ(kept, findOnScreenButton(e, c.operation));
        EXPECT_EQ(kept != nullptr, c.pressable);
        EXPECT_EQ(layout.frame == e.time.frameCount(), c.laysOut);
    }
    // One layout serves every question of the frame.
    ScreenLayout layout;
    EXPECT_EQ(findOnScreenButton(e, layout, "Menu.Covered"), nullptr);
    const auto* laidOut = layout.nodes.data();
    EXPECT_EQ(findOnScreenButton(e, layout, "Menu.Shown"), shown);
    EXPECT_EQ(layout.nodes.data(), laidOut);
}

}  // namespace
