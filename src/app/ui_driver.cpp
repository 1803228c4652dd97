#include "app/ui_driver.hpp"

#include "platform/ui_layout.hpp"

namespace dr::app {

namespace {
// What a button needs before the screen is looked at: only such a one costs a layout.
bool live(const Button& b) { return b.interactable && b.enabled && b.gameObject().activeInHierarchy(); }
// The screen is laid out once per question, not once per button.
bool pressable(const Button& b, const std::vector<UiNode>& nodes) { return live(b) && isOnScreen(nodes, b.gameObject()); }
}  // namespace

Button* findOnScreenButton(Engine& e, const std::string& operation, const std::string& argument) {
    std::vector<UiNode> nodes;
    bool laidOut = false;
    for (Button* b : e.allComponents<Button>()) {
        if (!b->hasOperation(operation, argument)) continue;
        if (!laidOut) {
            nodes = collectUi(e);
            laidOut = true;
        }
        if (pressable(*b, nodes)) return b;
    }
    return nullptr;
}

Button* findOnScreenButton(Engine& e, ScreenLayout& layout, const std::string& operation, const std::string& argument) {
    for (Button* b : e.allComponents<Button>()) {
        // A hidden or switched-off button is not pressed whatever the screen shows; the
        // autopilot asks every frame for buttons of panels not yet shown.
        if (!b->hasOperation(operation, argument) || !live(*b)) continue;
        if (layout.frame != e.time.frameCount()) {
            layout.nodes = collectUi(e);
            layout.frame = e.time.frameCount();
        }
        if (isOnScreen(layout.nodes, b->gameObject())) return b;
    }
    return nullptr;
}

Button* findAnyButton(Engine& e, const std::string& operation, const std::string& argument) {
    for (Button* b : e.allComponents<Button>())
        if (b->hasOperation(operation, argument)) return b;
    return nullptr;
}

std::vector<Button*> pressableButtons(Engine& e) {
    const std::vector<UiNode> nodes = collectUi(e);
    std::vector<Button*> out;
    for (Button* b : e.allComponents<Button>())
        if (pressable(*b, nodes)) out.push_back(b);
    return out;
}

}  // namespace dr::app
