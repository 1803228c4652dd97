#pragma once
// The headless backend: no window, a virtual clock with a fixed frame time, and input
// that comes from a script or a controller (see Engine::inputHooks).
#include "platform/engine.hpp"

#include <functional>

namespace dr {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(double frameTime = 1.0 / 60) : frameTime(frameTime) {}
    bool pollInput(Engine& engine) override;

    // Runs frames as fast as the CPU allows until `keepGoing` says no, the game quits,
    // or `maxFrames` have run. Returns the number of frames run.
    long run(Engine& engine, long maxFrames, const std::function<bool(Engine&)>& keepGoing = {});

    double frameTime;
};

}  // namespace dr
