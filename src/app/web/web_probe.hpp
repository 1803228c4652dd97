#pragma once
// What the browser tests read of the running game: the scene, the time scale, the buttons a
// finger could press (with where they are drawn), the loading tip, the pause and death screens,
// the drum's lane and its boost, the render scale, as one JSON line for the page's JavaScript (drumroll_probe()).
#include "platform/engine.hpp"

#include <string>

namespace dr::app {

// The engine the page's probe reads (null: none yet).
void setProbedEngine(Engine* engine);
// The JSON text of what the probe reports for `engine`.
std::string probeJson(Engine& engine);

}  // namespace dr::app
