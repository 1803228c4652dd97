#pragma once
// Pressing the game's buttons the way a person does: only what is on screen and pressable.
#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "platform/ui_layout.hpp"

#include <string>
#include <vector>

namespace dr::app {

// The screen as laid out in one frame, kept for several questions in that frame (forget()
// it after pressing anything: a press may change what is shown).
struct ScreenLayout {
    long frame = -1;
    std::vector<UiNode> nodes;
    void forget() { frame = -1; }
};

// The on-screen, pressable button bound to `operation` (and `argument`, when given).
Button* findOnScreenButton(Engine& e, const std::string& operation, const std::string& argument = {});
// The same, laying the screen out at most once a frame into `layout`.
Button* findOnScreenButton(Engine& e, ScreenLayout& layout, const std::string& operation, const std::string& argument = {});
// Any button bound to `operation`, on screen or not (to tell a hidden button from none).
Button* findAnyButton(Engine& e, const std::string& operation, const std::string& argument = {});
// Every button a person could press right now.
std::vector<Button*> pressableButtons(Engine& e);

}  // namespace dr::app
