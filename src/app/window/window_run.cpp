// Playing in a window: the SDL backend drives the same engine and scenes as the headless run.
#include "app/window_run.hpp"

#include "app/autopilot.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "app/script.hpp"
#include "art/art_library.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_platform.hpp"

#include <algorithm>
#include <iostream>
#include <memory>

#ifdef __EMSCRIPTEN__
#include "app/web/web_probe.hpp"
#else
#include "app/window_module.hpp"
#endif

namespace dr::app {

int runWindow(const Options& options, std::string& whyNot) {
    sdl::WindowOptions w;
    w.width = options.windowWidth;
    w.height = options.windowHeight;
    w.fullscreen = options.fullscreen;
    if (!options.screenshot.empty()) {
        w.screenshotPath = options.screenshot;
        w.screenshotFrames = options.frames;
        // A capture advances the same virtual time every frame, so it shows the same moment.
        w.fixedFrameTime = 1.0 / 60;
    }
    auto backend = sdl::createSdlBackend(w, &whyNot);
    if (!backend) return -1;
    // Every clip and symbol is made when the scenes first ask for it, so no sound's first
    // play and no symbol's first sight waits for its making.
    art::makeMediaUpFront(true);
    Engine e;
    configureEngine(e, options);
    backend->followDisplaySettings(e);
    e.setPlatform(std::make_unique<sdl::SdlPlatform>());
    std::string error;
    std::string scene = firstScene(options, error);
    if (scene.empty()) {
        std::cerr << "drumroll: " << error << "\n";
        return 2;
    }
    Autopilot autopilot(levelSceneName(options.level));
    autopilot.enabled = options.autopilot;
    autopilot.restartAfterDeath = true;
    std::unique_ptr<ScriptRunner> script;
    if (!options.script.empty()) {
        auto commands = loadScript(options.script, sceneNames(), error);
        if (!commands) {
            std::cerr << "drumroll: script " << error << "\n";
            return 2;
        }
        script = std::make_unique<ScriptRunner>(std::move(*commands), &autopilot);
        script->install(e);
    }
    autopilot.install(e);
    e.loadSceneNow(scene);
#ifdef __EMSCRIPTEN__
    setProbedEngine(&e);  // the browser tests read the game through it
#endif
    backend->run(e);
    int status = 0;
    if (!options.screenshot.empty() && !backend->screenshotWritten()) {
        std::cerr << "drumroll: could not write " << options.screenshot << "\n";
        status = 1;
    }
    if (script) {
        std::string stopped;
        if (!script->ranToEnd())
            stopped = !options.screenshot.empty() ? "the screenshot ended the game after " +
                                                        std::to_string(options.frames) + " frames"
                                                  : "the window closed";
        status = std::max(status, scriptStatus(*script, stopped, std::cerr));
    }
    return status;
}

}  // namespace dr::app

#ifndef __EMSCRIPTEN__
// What the desktop game looks up when it opens this module (app/window_module.hpp).
extern "C" const dr::app::WindowModuleEntry drumroll_window_entry = dr::app::windowModuleEntry(&dr::app::runWindow);
#endif
