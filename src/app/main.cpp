#include "app/cli.hpp"

#ifdef DRUMROLL_HAS_WINDOW
#include "app/window_run.hpp"
#endif

int main(int argc, char** argv) {
#ifdef DRUMROLL_HAS_WINDOW
    return dr::app::runMain(argc, argv, &dr::app::runWindow);
#else
    return dr::app::runMain(argc, argv, nullptr);
#endif
}
