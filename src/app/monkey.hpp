#pragma once
// The monkey: random input for soak tests. It presses whatever a person could press in
// every scene (menus, garage, runs, pause, resume, restart, death screens, ads), taps keys,
// swipes and holds the virtual buttons, and keeps an eye on the game's health.
#include "app/cli.hpp"
#include "platform/engine.hpp"

#include <ostream>

namespace dr::app {

struct MonkeyReport {
    long frames = 0;
    long presses = 0;
    long sceneLoads = 0;
    std::size_t maxObjects = 0;
    int maxTiles = 0;
    long residentStartKiB = 0, residentEndKiB = 0, residentMaxKiB = 0;
    int saveChecks = 0, saveFailures = 0;
    bool ok() const { return maxTiles <= 3 && saveFailures == 0; }
};

MonkeyReport runMonkey(Engine& e, double simulatedSeconds, std::uint64_t seed);
int runMonkeyJob(const Options& options, std::ostream& out, std::ostream& err);
long residentKiB();

}  // namespace dr::app
