#pragma once
// Playing in a window (only in builds with the SDL backend).
#include "app/cli.hpp"

namespace dr::app {

int runWindow(const Options& options, std::string& whyNot);

}  // namespace dr::app
