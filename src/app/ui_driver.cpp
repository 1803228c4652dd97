#include "app/ui_driver.hpp"

namespace dr::app {

namespace {
bool pressable(const Button& b) { return b.interactable && b.enabled && isOnScreen(b.gameObject()); }
}  // namespace

Button* findOnScreenButton(Engine& e, const std::string& operation, const std::string& argument) {
    for (Button* b : e.allComponents<Button>())
        if (b->hasOperation(operation, argument) && pressable(*b)) return b;
    return nullptr;
}

Button* findAnyButton(Engine& e, const std::string& operation, const std::string& argument) {
    for (Button* b : e.allComponents<Button>())
        if (b->hasOperation(operation, argument)) return b;
    return nullptr;
}

std::vector<Button*> pressableButtons(Engine& e) {
    std::vector<Button*> out;
    for (Button* b : e.allComponents<Button>())
        if (pressable(*b)) out.push_back(b);
    return out;
}

}  // namespace dr::app
