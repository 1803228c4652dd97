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

// Whether the save in play lets the menu start `level`: the desert opens with a forest best
// score of 6500. Reads the menu's player data, so the menu must have played a frame.
bool levelOpen(Engine& e, const std::string& level);
// Why an autopiloted game cannot start `level` from the menu of the player's own save.
std::string lockedLevelReason(const std::string& level);

// Plays frames until the observed run has ended (death and its credit) or hit the limit.
std::optional<RunSummary> playOneRun(Engine& e, HeadlessBackend& backend, RunObserver& observer, double secondsLimit,
                                     std::ostream& err);

}  // namespace dr::app
