#pragma once
// Pressing the game's buttons the way a person does: only what is on screen and pressable.
#include "platform/engine.hpp"
#include "platform/ui.hpp"

#include <string>
#include <vector>

namespace dr::app {

// The on-screen, pressable button bound to `operation` (and `argument`, when given).
Button* findOnScreenButton(Engine& e, const std::string& operation, const std::string& argument = {});
// Any button bound to `operation`, on screen or not (to tell a hidden button from none).
Button* findAnyButton(Engine& e, const std::string& operation, const std::string& argument = {});
// Every button a person could press right now.
std::vector<Button*> pressableButtons(Engine& e);

}  // namespace dr::app
