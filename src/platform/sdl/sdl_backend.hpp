#pragma once
// The window backend: an SDL2 window with an OpenGL 3.3 core context, the event loop and
// frame pacing, drawing the 3D scene and the UI over it, and playing the sound.
//
// The app's life is told to the engine as its events: the window's focus (lost, gained),
// minimising or hiding it and the system's background notices (to the background, back),
// and closing the window or the system ending the app (quit). What the game does about
// them is the game's business.
#include "platform/engine.hpp"
#include "platform/sdl/render_scale.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dr::sdl {

class Renderer;
struct RenderStats;

struct WindowOptions {
    int width = 1280, height = 720;  // window size in window units
    bool fullscreen = false;
    bool vsync = true;
    bool audio = true;
    bool hidden = false;  // no window on screen (offscreen tests)
    std::string title = "Drumroll";
    // Write a PNG of frame number `screenshotFrames` (counting from 1), then stop.
    std::string screenshotPath;
    int screenshotFrames = 0;
    // 0: frames advance with the real clock. Otherwise every frame advances this many
    // seconds, whatever the wall clock says (tests and captures).
    double fixedFrameTime = 0;
};

// Whether SDL can open a video display here. On false, `reason` says why in one line.
bool sdlAvailable(std::string* reason = nullptr);

class SdlBackend : public Backend {
public:
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool pollInput(Engine& engine) override;
    void render(Engine& engine) override;

    // Runs frames until the window closes, the game quits, the screenshot is written or
    // `maxFrames` frames have run (negative: no limit). Returns the number of frames run.
    long run(Engine& engine, long maxFrames = -1);
    // One frame of `seconds` (0: by the clock).
    void frame(Engine& engine, double seconds = 0);

    // Reads back every rendered frame into lastFrame() (before the swap) while on.
    void setCapture(bool on) { capture = on; }
    const std::vector<std::uint8_t>& lastFrame() const { return captured; }  // RGBA, top row first

    int drawableWidth() const { return drawW; }
    int drawableHeight() const { return drawH; }
    void setWindowSize(int width, int height);
    void toggleFullscreen();
    // The PNG asked for was written (false before, and when writing it failed).
    bool screenshotWritten() const { return shotDone && !shotFailed; }
    bool screenshotFailed() const { return shotFailed; }
    long framesRendered() const { return rendered; }
    const RenderStats& renderStats() const;
    Renderer& renderer() { return *scene; }
    // The share of the window the 3D frame is drawn at (see RenderScale); the automatic
    // mode follows the frames run by the clock, not those of a fixed frame time.
    void setRenderScale(float scale, bool automatic);
    const RenderScale& renderScale() const { return scaleRule; }
    // Draws at the share `engine`'s display settings hold now and at every one chosen later
    // (the settings panel's row). The window must outlive the engine's changes.
    void followDisplaySettings(Engine& engine);
    // Times the UI pass of every frame (waiting for it: benchmarks only).
    void setProfileUi(bool on) { profileUi = on; }
    float uiMilliseconds() const { return uiMs; }
    // Wall seconds, over every frame so far, from the swap of the frame before to this
    // frame's hand-over to the rasterizer: the frame's drawing calls (vertex work and
    // binning, in a software rasterizer). Its thread has nothing of the frame to draw
    // until then, so a frame takes about the rasterizer's work, the swap and this.
    double submitSeconds() const { return submitTotal; }
    bool vsyncActive() const { return vsyncOn; }
    // Shows the last frame drawn if it is still waiting for its swap (see render).
    void presentPending();

private:
    friend std::unique_ptr<SdlBackend> createSdlBackend(const WindowOptions&, std::string*);
    struct Parts;
    SdlBackend();
    bool open(const WindowOptions& options, std::string* reason);
    void updateSizes(Engine* engine);

    WindowOptions opts;
    std::unique_ptr<Parts> parts;
    std::unique_ptr<Renderer> scene;
    int winW = 0, winH = 0, drawW = 0, drawH = 0;
    bool capture = false;
    std::vector<std::uint8_t> captured;
    bool shotDone = false, shotFailed = false;
    bool closed = false;
    bool vsyncOn = false;
    int refreshRate = 60;
    long rendered = 0;
    bool swapPending = false;
    bool profileUi = false;
    float uiMs = 0;
    double submitTotal = 0;
    std::uint64_t lastCounter = 0;
    RenderScale scaleRule;
    int seenSceneLoads = -1;
};

// Opens the window and its GL context; null (with `reason`) when there is no display,
// no GL 3.3 or the shaders do not build.
std::unique_ptr<SdlBackend> createSdlBackend(const WindowOptions& options, std::string* reason = nullptr);

}  // namespace dr::sdl
