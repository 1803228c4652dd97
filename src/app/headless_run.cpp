#include "app/headless_run.hpp"

#include "app/autopilot.hpp"
#include "app/game_setup.hpp"
#include "app/run_observer.hpp"
#include "app/script.hpp"
#include "core/player_data.hpp"
#include "menus/main_menu_manager.hpp"
#include "platform/engine.hpp"
#include "platform/headless/headless_backend.hpp"

#include <algorithm>
#include <memory>

namespace dr::app {

namespace {
// A safety net: a headless run that has not started or ended by then is over.
constexpr double kMaxSimulatedSeconds = 4 * 3600;
constexpr double kNoRunAfter = 300;  // real (virtual) seconds without a run starting
// Virtual seconds a finished script leaves for the run it asked for to start (a level's
// loading screen takes 3), or for a frozen game to go on.
constexpr double kAfterScript = 30;

// A scripted game plays its script to the end, then on like an unscripted one: to the end
// of the run under way, or soon when none is. `stopped` tells why the script could not run
// to its end, when it could not.
RunSummary playScript(Engine& e, HeadlessBackend& backend, RunObserver& observer, const ScriptRunner& script,
                      double secondsLimit, std::string& stopped) {
    std::string ended;
    double finishedAt = -1, frozenSince = -1;
    bool runLimit = false;
    const long maxFrames = long(kMaxSimulatedSeconds / backend.frameTime);
    backend.run(e, maxFrames, [&](Engine& en) {
        observer.update(en);
        const double now = en.time.realtimeSinceStartup();
        if (secondsLimit > 0 && observer.runStarted() && !observer.dead() && observer.runSeconds(en) >= secondsLimit) {
            ended = "time limit";
            runLimit = true;
            return false;
        }
        if (!script.ranToEnd()) return true;
        if (finishedAt < 0) finishedAt = now;
        frozenSince = en.time.timeScale() > 0 ? -1 : frozenSince < 0 ? now : frozenSince;
        if (observer.dead()) {
            if (!observer.creditFinished(en)) return true;
            ended = "dead";
            return false;
        }
        bool idle = !observer.runStarted() && now - std::max(finishedAt, observer.lastLoadAt()) > kAfterScript;
        bool frozen = frozenSince >= 0 && now - std::max(finishedAt, frozenSince) > kAfterScript;
        if (idle || frozen) {
            ended = "script ended";
            return false;
        }
        return true;
    });
    if (ended.empty()) ended = e.quitting() ? "quit" : "time limit";
    if (!script.ranToEnd())
        stopped = runLimit      ? "the run reached its --seconds limit"
                  : e.quitting() ? "the game quit"
                                 : "a headless game ends after 4 hours of game time";
    return observer.summary(e, ended);
}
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

bool levelOpen(Engine& e, const std::string& level) {
    if (level != "desert") return true;
    auto* pd = e.findComponent<PlayerData>("PlayerData");
    return pd && (pd->LV2Unllocked || pd->bestScoreValueLV1 >= MainMenuManager::kDesertUnlockScore);
}

std::string lockedLevelReason(const std::string& level) {
    std::string why = "the ";
    why += level;
    why += " is locked in this save: a best score of 6500 in the forest opens it";
    return why;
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
    // The autopilot starts its level from the menu, which refuses a locked one: say so
    // rather than wait for a run that cannot begin.
    if (!script && scene == "MainMenu" && options.level != "forest") {
        e.frame(backend.frameTime);
        if (!levelOpen(e, options.level)) {
            err << "drumroll: " << lockedLevelReason(options.level) << "\n";
            return 1;
        }
    }
    if (!script) {
        auto summary = playOneRun(e, backend, observer, options.seconds, err);
        printSummary(*summary, out, options.json);
        if (options.json) out << "\n";
        return 0;
    }
    std::string stopped;
    RunSummary summary = playScript(e, backend, observer, *script, options.seconds, stopped);
    printSummary(summary, out, options.json);
    if (options.json) out << "\n";
    return scriptStatus(*script, stopped, err);
}

int scriptStatus(const ScriptRunner& script, const std::string& stopped, std::ostream& err) {
    int status = 0;
    if (!stopped.empty()) {
        err << "drumroll: the script stopped at line " << script.currentLine() << ": " << stopped << "\n";
        status = 1;
    }
    if (int n = script.refusedPresses(); n > 0) {
        err << "drumroll: the script had " << n << (n == 1 ? " press" : " presses")
            << " refused (no such button on screen; the warnings name them)\n";
        status = 1;
    }
    return status;
}

}  // namespace dr::app
