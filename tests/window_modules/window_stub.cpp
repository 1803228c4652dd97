// A stand-in for the window's module: its run plays nothing, it answers with what it was
// given, so the test sees the options cross and the status and reason come back.
#include "app/window_module.hpp"

namespace {

// A width of 0 stands for "no display here"; otherwise the status is the window's height.
[[maybe_unused]] int run(const dr::app::Options& options, std::string& whyNot) {
    if (options.windowWidth == 0) {
        whyNot = "stub has no display for " + options.screenshot;
        return -1;
    }
    return options.windowHeight;
}

}  // namespace

#if defined(STUB_FITS)
extern "C" const dr::app::WindowModuleEntry drumroll_window_entry = dr::app::windowModuleEntry(&run);
#elif defined(STUB_OTHER_BUILD)
extern "C" const dr::app::WindowModuleEntry drumroll_window_entry = {dr::app::kWindowModuleMagic, "0.0.0-other",
                                                                      sizeof(dr::app::Options), &run};
#else
extern "C" int drumroll_window_something_else() { return 0; }
#endif
