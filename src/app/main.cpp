#include "app/cli.hpp"

#if defined(DRUMROLL_HAS_WINDOW)
#include "app/window_run.hpp"
#elif defined(DRUMROLL_HAS_WINDOW_MODULE)
#include "app/window_module.hpp"

#include <iostream>

namespace {

// The window's module: beside the executable in a build folder, in the game's library
// folder once installed.
int openWindow(const dr::app::Options& options, std::string& whyNot) {
    return dr::app::runDesktopWindow({DRUMROLL_WINDOW_MODULE_FILE, DRUMROLL_WINDOW_MODULE_INSTALLED}, options,
                                     whyNot, std::cerr);
}

}  // namespace
#endif

int main(int argc, char** argv) {
#if defined(DRUMROLL_HAS_WINDOW)
    return dr::app::runMain(argc, argv, &dr::app::runWindow);
#elif defined(DRUMROLL_HAS_WINDOW_MODULE)
    return dr::app::runMain(argc, argv, &openWindow);
#else
    return dr::app::runMain(argc, argv, nullptr);
#endif
}
