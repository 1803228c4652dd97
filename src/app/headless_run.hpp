#pragma once
// The headless jobs: one autopiloted run from the main menu to death or a time limit,
// and `simulate`, many runs in a row with shopping in the garage between them.
#include "app/cli.hpp"
#include "app/run_observer.hpp"

#include <optional>
#include <ostream>

namespace dr {
class Engine;
class HeadlessBackend;
}  // namespace dr

namespace dr::app {
class ScriptRunner;
}

namespace dr::app {

// The exit status of a game that ran a script: 0, or 1 with a line on `err` for each fault
// (the script stopped before its end, presses refused).
int scriptStatus(const ScriptRunner& script, const std::string& stopped, std::ostream& err);

int runHeadless(const Options& options, std::ostream& out, std::ostream& err);
int runSimulation(const Options& options, std::ostream& out, std::ostream& err);

// Plays frames until the observed run has ended (death and its credit) or hit the limit.
std::optional<RunSummary> playOneRun(Engine& e, HeadlessBackend& backend, RunObserver& observer, double secondsLimit,
                                     std::ostream& err);

}  // namespace dr::app
