#include "app/headless_run.hpp"

#include "app/autopilot.hpp"
#include "app/game_setup.hpp"
#include "app/run_observer.hpp"
#include "app/script.hpp"
#include "platform/engine.hpp"
#include "platform/headless/headless_backend.hpp"

#include <algorithm>
#include <memory>

namespace dr::app {

namespace {
// A safety net: a headless run that has not started or ended by then is over.
constexpr double kMaxSimulatedSeconds = 4 * 3600;
constexpr double kNoRunAfter = 300;  // real (virtual) seconds without a run starting
}  // namespace

std::optional<RunSummary> playOneRun(Engine& e, HeadlessBackend& backend, RunObserver& observer, double secondsLimit,
                                     std::ostream& err) {
    (void)err;
    std::string ended;
    const double startReal = e.time.realtimeSinceStartup();
    const long maxFrames = long(kMaxSimulatedSeconds / backend.frameTime);
    backend.run(e, maxFrames, [&](Engine& en) {
        // A run the game left by a scene load (a restart from the death screen before its
        // credit ended, a way back to the menu) ends there, with what it had counted.
        if (observer.runStarted() && observer.sceneChangedSince(en)) {
            ended = observer.dead() ? "dead" : "left";
            return false;
        }
        observer.update(en);
        if (observer.dead() && observer.creditFinished(en)) {
            ended = "dead";
            return false;
        }
        if (secondsLimit > 0 && observer.runStarted() && !observer.dead() && observer.runSeconds(en) >= secondsLimit) {
            ended = "time limit";
            return false;
        }
        if (!observer.runStarted() && en.time.realtimeSinceStartup() - std::max(startReal, observer.lastLoadAt()) > kNoRunAfter) {
            ended = "no run";
            return false;
        }
        return true;
    });
    if (ended.empty()) ended = e.quitting() ? "quit" : "time limit";
    return observer.summary(e, ended);
}

int runHeadless(const Options& options, std::ostream& out, std::ostream& err) {
    if (options.simulate) return runSimulation(options, out, err);
    Engine e;
    configureEngine(e, options);
    std::string error;
    std::string scene = firstScene(options, error);
    if (scene.empty()) {
        err << "drumroll: " << error << "\n";
        return 2;
    }
    Autopilot autopilot(levelSceneName(options.level));
    std::unique_ptr<ScriptRunner> script;
    if (!options.script.empty()) {
        auto commands = loadScript(options.script, sceneNames(), error);
        if (!commands) {
            err << "drumroll: script " << error << "\n";
            return 2;
        }
        script = std::make_unique<ScriptRunner>(std::move(*commands), &autopilot);
        autopilot.enabled = options.autopilot;
        script->install(e);
    }
    autopilot.install(e);
    RunObserver observer;
    observer.install(e);
    HeadlessBackend backend;
    e.loadSceneNow(scene);
    auto summary = playOneRun(e, backend, observer, options.seconds, err);
    printSummary(*summary, out, options.json);
    if (options.json) out << "\n";
    return 0;
}

}  // namespace dr::app
