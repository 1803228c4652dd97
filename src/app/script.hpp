#pragma once
// Scripted input, one command a line:
//   scene NAME | wait SECONDS | frames N | press Component.Operation [argument]
//   key A|D|Space|Escape | button NAME down|up | swipe left|right | autopilot on|off
//   focus lost|gained | background | foreground | quit
// `focus`, `background` and `foreground` are the app's life as a window or a phone reports
// it; `quit` is the game quitting, the same way as its quit buttons and closing the window.
// `wait` counts real (frame) time, so it passes while the game is frozen or paused.
// The whole script is parsed before anything runs; a malformed line is an error naming it,
// with control characters escaped. A folder is no script.
#include "platform/engine.hpp"

#include <optional>
#include <string>
#include <vector>

namespace dr::app {

class Autopilot;

struct ScriptCommand {
    enum class Kind { Scene, Wait, Frames, Press, Key, Button, Swipe, Autopilot, Focus, Background, Quit };
    Kind kind;
    int line = 0;
    std::string name;      // scene, operation, key, button
    std::string argument;  // press argument; "down"/"up"; "left"/"right"; "on"/"off"; "lost"/"gained";
                           // "background"/"foreground"
    double amount = 0;     // seconds or frames
};

// Parses a script; on error returns nothing and sets `error` to "line N: ...".
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text, const std::vector<std::string>& sceneNames,
                                                      std::string& error);
std::optional<std::vector<ScriptCommand>> loadScript(const std::string& path, const std::vector<std::string>& sceneNames,
                                                     std::string& error);

class ScriptRunner {
public:
    ScriptRunner(std::vector<ScriptCommand> commands, Autopilot* autopilot)
        : commands(std::move(commands)), autopilot(autopilot) {}
    void install(Engine& e);
    void think(Engine& e);
    // Every command has been started (the last wait or frame count may still be running).
    bool finished() const { return next >= commands.size() && keyRelease.empty() && swipeStage == 0; }
    // Every command has been started and the last wait or frame count has passed too.
    bool ranToEnd() const { return finished() && waitUntil < 0 && framesLeft <= 0; }
    int refusedPresses() const { return refused; }
    // The line of the command running or next to run (the last line once finished).
    int currentLine() const;

private:
    std::vector<ScriptCommand> commands;
    Autopilot* autopilot;
    std::size_t next = 0;
    double waitUntil = -1;
    long framesLeft = -1;
    std::vector<Key> keyRelease;
    int swipeStage = 0, swipeDirection = 0;
    int refused = 0;
};

}  // namespace dr::app
