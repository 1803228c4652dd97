#pragma once
// Runs the real game in a window for the GUI tests: the game's build list, a fresh data
// folder, frames of a fixed 1/60 s, scripted input, and the pixels of what was drawn.
//
// Set DRUMROLL_GUI_SHOTS to a folder to keep a PNG of every picture a test looks at.
#include "platform/engine.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/sdl_backend.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace drtest {

using dr::Vec3;

// An RGBA picture, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    // Mean colour (0..1) of a rectangle given in fractions of the picture, top-left origin.
    Vec3 mean(float x0, float y0, float x1, float y1) const;
    // How many distinct colours (quantised to 4 bits a channel) the picture holds.
    int colourCount() const;
    bool empty() const { return rgba.empty(); }
    bool save(const std::string& path) const;
};

class GuiGame {
public:
    // Opens a window of `width` x `height`. With `gameScenes` the engine gets the game's
    // build list; the test then loads what it needs.
    GuiGame(int width = 1280, int height = 720, bool gameScenes = true);
    ~GuiGame();

    bool ok() const { return window != nullptr; }
    const std::string& whyNot() const { return reason; }
    dr::Engine& engine() { return *eng; }
    dr::sdl::SdlBackend& backend() { return *window; }
    const dr::sdl::RenderStats& stats() const { return window->renderStats(); }
    const std::string& dataDir() const { return folder; }

    // Loads a scene at once, outside any frame.
    void load(const std::string& scene);
    // Runs `n` frames of 1/60 s. `script`, when given, runs at the start of each frame
    // (before input is worked out) with the frame's number, counting from 0.
    void frames(int n, const std::function<void(dr::Engine&, int)>& script = {});
    // Runs one more frame and returns what it drew (3D and UI, before the swap).
    Picture picture(const std::string& name = {});
    // A run of the forest level past its start: the tutorial off, the countdown over.
    void startForestRun(int extraFrames = 120);

private:
    std::unique_ptr<dr::Engine> eng;
    std::unique_ptr<dr::sdl::SdlBackend> window;
    std::string reason;
    std::string folder;
};

// Skips the test (with the reason) when no window can be opened here.
#define DR_NEED_WINDOW(game)                                            \
    do {                                                                \
        if (!(game).ok()) GTEST_SKIP() << "no window: " << (game).whyNot(); \
    } while (0)

}  // namespace drtest
