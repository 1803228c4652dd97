/*
 * Drives engine frames in a plain loop, with no device to read.
 */
#include "platform/headless/headless_backend.hpp"

namespace dr {

bool HeadlessBackend::pollInput(Engine& engine) { return !engine.quitting(); }

long HeadlessBackend::run(Engine& engine, long maxFrames, const std::function<bool(Engine&)>& keepGoing) {
    Backend* previous = engine.currentBackend();
    engine.setBackend(this);
    long n = 0;
    // keepGoing is asked before each frame, so a first answer of false returns 0.
    while (n < maxFrames && !engine.quitting() && (!keepGoing || keepGoing(engine))) {
        engine.frame(frameTime);
        ++n;
    }
    engine.setBackend(previous);
    return n;
}

}  // namespace dr
