#pragma once
// The headless main job: one autopiloted run from the main menu to death or a time limit.
#include "app/cli.hpp"

#include <ostream>

namespace dr::app {

int runHeadless(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace dr::app
