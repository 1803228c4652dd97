/*
 * Reads a line-based script into commands and plays them into the engine frame by frame.
 * loadScript fetches the text and parseScript checks it whole, so a bad line is reported before
 * anything runs and the runner can rely on names and arguments having the right form. ScriptRunner
 * then works as an input hook: think first completes what earlier commands left open, then takes
 * commands until one needs a frame to pass. Its state between frames is the index of the next
 * command, a wait or frame count, the swipe stage and the keys to release.
 */
#include "app/script.hpp"

#include "app/autopilot.hpp"
#include "app/cli.hpp"
#include "app/ui_driver.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dr::app {

namespace {
constexpr int kScriptFinger = 11;
constexpr std::size_t kMaxScriptBytes = 1 << 20;

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// parseScript uses this to check a key and think uses it to press one, so a key added here works
// in both.
std::optional<Key> keyNamed(const std::string& s) {
    if (s == "A") return Key::A;
    if (s == "D") return Key::D;
    if (s == "Space") return Key::Space;
    if (s == "Escape") return Key::Escape;
    return std::nullopt;
}

bool number(const std::string& s, double& out, bool whole) {
    // Plain decimal notation, as on the command line: no sign, exponent, 0x or inf.
    const auto dot = s.find('.');
    const bool digitsOnly = std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    // The test for empty comes first because front() and back() need a character. It turns away
    // ".5", "5." and "1.2.3".
    if (s.empty() || !digitsOnly || s.front() == '.' || s.back() == '.' || (dot != s.npos && s.find('.', dot + 1) != s.npos))
        return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The upper limit also keeps the conversion to long on the next line within range.
    if (s.empty() || *end != '\0' || !(v >= 0) || v > 1e7) return false;
    // A whole number may be written "2.0", but "2.5" is refused; out is left untouched on failure.
    if (whole && v != double(long(v))) return false;
    out = v;
    return true;
}
}  // namespace

// Stops at the first bad line and returns nothing; a text with only blank lines and comments gives
// an empty list, which is not an error.
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text, const std::vector<std::string>& sceneNames,
                                                      std::string& error) {
    std::vector<ScriptCommand> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto bad = [&](const std::string& why) -> std::optional<std::vector<ScriptCommand>> {
        error = "line " + std::to_string(lineNo) + ": " + printable(why) + " (\"" + printable(raw) + "\")";
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // getline leaves the carriage return of a Windows line ending in place, and the error
        // message would quote it.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        auto hash = raw.find('#');
        // A # starts a comment wherever it stands, even inside a word, so no name or argument can
        // contain one.
        auto w = words(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (w.empty()) continue;
        // Quit is only a starting value: each branch below sets the kind or returns an error.
        ScriptCommand c{ScriptCommand::Kind::Quit, lineNo};
        const std::string& cmd = w[0];
        if (cmd == "scene") {
            if (w.size() != 2) return bad("scene needs one scene name");
            // Checked here so that a misspelt scene fails at once and not halfway through the run.
            if (std::find(sceneNames.begin(), sceneNames.end(), w[1]) == sceneNames.end())
                return bad("no scene named " + w[1]);
            c.kind = ScriptCommand::Kind::Scene;
            c.name = w[1];
        } else if (cmd == "wait") {
            if (w.size() != 2 || !number(w[1], c.amount, false)) return bad("wait needs a number of seconds");
            c.kind = ScriptCommand::Kind::Wait;
        } else if (cmd == "frames") {
            if (w.size() != 2 || !number(w[1], c.amount, true)) return bad("frames needs a whole number");
            c.kind = ScriptCommand::Kind::Frames;
        } else if (cmd == "press") {
            // The dot must stand inside the word: "UIManager.QuitGame" passes, while "QuitGame",
            // ".QuitGame" and "UIManager." do not.
            if (w.size() < 2 || w.size() > 3 || w[1].find('.') == std::string::npos || w[1].front() == '.' ||
                w[1].back() == '.')
                return bad("press needs Component.Operation and at most one argument");
            c.kind = ScriptCommand::Kind::Press;
            c.name = w[1];
            if (w.size() == 3) c.argument = w[2];
        } else if (cmd == "key") {
            if (w.size() != 2 || !keyNamed(w[1])) return bad("key needs A, D, Space or Escape");
            c.kind = ScriptCommand::Kind::Key;
            c.name = w[1];
        } else if (cmd == "button") {
            if (w.size() != 3 || (w[2] != "down" && w[2] != "up")) return bad("button needs a name and down or up");
            c.kind = ScriptCommand::Kind::Button;
            c.name = w[1];
            c.argument = w[2];
        } else if (cmd == "swipe") {
            if (w.size() != 2 || (w[1] != "left" && w[1] != "right")) return bad("swipe needs left or right");
            c.kind = ScriptCommand::Kind::Swipe;
            c.argument = w[1];
        } else if (cmd == "autopilot") {
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return bad("autopilot needs on or off");
            c.kind = ScriptCommand::Kind::Autopilot;
            c.argument = w[1];
        } else if (cmd == "focus") {
            if (w.size() != 2 || (w[1] != "lost" && w[1] != "gained")) return bad("focus needs lost or gained");
            c.kind = ScriptCommand::Kind::Focus;
            c.argument = w[1];
        } else if (cmd == "background" || cmd == "foreground") {
            if (w.size() != 1) return bad(cmd + " takes nothing");
            // Both words share one kind, and the argument tells think which of them was written.
            c.kind = ScriptCommand::Kind::Background;
            c.argument = cmd;
        } else if (cmd == "quit") {
            if (w.size() != 1) return bad("quit takes nothing");
            c.kind = ScriptCommand::Kind::Quit;
        } else {
            return bad("unknown command " + cmd);
        }
        out.push_back(c);
    }
    return out;
}

std::optional<std::vector<ScriptCommand>> loadScript(const std::string& path, const std::vector<std::string>& sceneNames,
                                                     std::string& error) {
    // A folder opens as a stream that reads as empty: it would run as a script of nothing.
    std::error_code ec;
    // With an error code a path that cannot be examined does not throw; it counts as no folder,
    // and opening it below reports the trouble.
    if (std::filesystem::is_directory(path, ec)) {
        error = printable(path) + " is a folder, not a script";
        return std::nullopt;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read " + printable(path);
        return std::nullopt;
    }
    std::string text;
    // One byte more than the limit is asked for, since a file of exactly 1 MiB could not otherwise
    // be told from a longer one.
    text.resize(kMaxScriptBytes + 1);
    f.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(f.gcount()));
    if (text.size() > kMaxScriptBytes) {
        error = printable(path) + " is larger than 1 MiB";
        return std::nullopt;
    }
    return parseScript(text, sceneNames, error);
}

int ScriptRunner::currentLine() const {
    if (commands.empty()) return 0;
    // A wait or a frame count in progress is the command before `next`.
    if ((waitUntil >= 0 || framesLeft > 0) && next > 0) return commands[next - 1].line;
    return next < commands.size() ? commands[next].line : commands.back().line;
}

void ScriptRunner::install(Engine& e) {
    // The hook keeps a pointer to this runner, which must stay in place while the engine may call
    // it.
    e.inputHooks.push_back([this](Engine& en) { think(en); });
}

void ScriptRunner::think(Engine& e) {
    // Releases of last frame's key taps and swipe steps.
    for (Key k : keyRelease) e.input.setKey(k, false);
    keyRelease.clear();
    const Vec2 centre{e.input.screenWidth() * 0.5f, e.input.screenHeight() * 0.4f};
    // A swipe takes three calls: touch at the centre, move 90 to the side, lift. Each returns, so
    // the next command waits until the finger is up.
    if (swipeStage == 1) {
        e.input.touchDown(kScriptFinger, centre + Vec2{float(swipeDirection) * 90.0f, 0});
        swipeStage = 2;
        return;
    }
    if (swipeStage == 2) {
        e.input.touchUp(kScriptFinger);
        swipeStage = 0;
        return;
    }
    const double now = e.time.realtimeSinceStartup();
    if (waitUntil >= 0) {
        // The small margin keeps a rounding error in the clock from costing one more frame.
        if (now < waitUntil - 1e-9) return;
        waitUntil = -1;
    }
    // The call that read the command counts as the first frame. For "frames 3" framesLeft starts
    // at 2, two calls count it down, and the next command runs on the third call after it. "frames
    // 0" and "frames 1" both go on at the next call.
    if (framesLeft > 0) {
        --framesLeft;
        return;
    }
    framesLeft = -1;
    // Commands run until one of them takes time.
    while (next < commands.size()) {
        // next moves on before the command is carried out, so one that returns is not run again on
        // the next call.
        const ScriptCommand& c = commands[next++];
        using K = ScriptCommand::Kind;
        switch (c.kind) {
            case K::Scene: e.loadScene(c.name); return;
            case K::Wait: waitUntil = now + c.amount; return;
            case K::Frames: framesLeft = long(c.amount) - 1; return;
            case K::Press:
                if (Button* b = findOnScreenButton(e, c.name, c.argument)) {
                    b->press();
                } else {
                    // A missing button does not stop the script; it is counted in refused and
                    // logged with its line.
                    ++refused;
                    e.log.warning("script line " + std::to_string(c.line) + ": no button for " + printable(c.name) +
                                  (c.argument.empty() ? "" : " " + printable(c.argument)) + " on screen; not pressed");
                }
                return;
            case K::Key: {
                // Dereferenced without a test because parseScript lets through only names that
                // keyNamed knows.
                Key k = *keyNamed(c.name);
                e.input.setKey(k, true);
                keyRelease.push_back(k);
                return;
            }
            // The button keeps its state until another command changes it. No frame is used up, so
            // several buttons can change in the same call.
            case K::Button: e.input.setButton(c.name, c.argument == "down"); break;
            case K::Swipe:
                swipeDirection = c.argument == "left" ? -1 : 1;
                e.input.touchDown(kScriptFinger, centre);
                swipeStage = 1;
                return;
            case K::Autopilot:
                // Without an autopilot attached the command does nothing.
                if (autopilot) autopilot->enabled = c.argument == "on";
                break;
            case K::Focus: e.setFocus(c.argument == "gained"); break;
            case K::Background: e.setBackground(c.argument == "background"); break;
            case K::Quit: e.quit(); return;
        }
    }
}

}  // namespace dr::app
