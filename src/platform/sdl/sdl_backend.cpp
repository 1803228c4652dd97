#include "platform/sdl/sdl_backend.hpp"

#include "platform/interpolation.hpp"
#include "platform/sdl/audio_mixer.hpp"
#include "platform/sdl/gl_util.hpp"
#include "platform/sdl/input_mapper.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/screenshot.hpp"
#include "platform/sdl/ui_renderer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#ifdef __EMSCRIPTEN__
#include "platform/web/browser.hpp"
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dr::sdl {

struct SdlBackend::Parts {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;
    std::unique_ptr<UiRenderer> ui;
    std::unique_ptr<AudioMixer> audio;
    std::unique_ptr<InputMapper> input;
    bool audioOpen = false;
    int fastFrames = 0;  // frames that came back from the swap much sooner than a refresh
};

bool sdlAvailable(std::string* reason) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason) *reason = std::string("no video: ") + SDL_GetError();
        return false;
    }
    const bool any = SDL_GetNumVideoDisplays() > 0;
    if (!any && reason) *reason = "no display";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return any;
}

SdlBackend::SdlBackend() : parts(std::make_unique<Parts>()) {}

SdlBackend::~SdlBackend() {
    // GL objects go while their context is still current.
    if (parts->context) SDL_GL_MakeCurrent(parts->window, parts->context);
    if (parts->audio) parts->audio->close();
    parts->audio.reset();
    parts->ui.reset();
    parts->input.reset();
    scene.reset();
    if (parts->context) SDL_GL_DeleteContext(parts->context);
    if (parts->window) SDL_DestroyWindow(parts->window);
    // The closing window's last events (hidden, focus lost) must not reach a window opened
    // later in this process, which may get the same id.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (parts->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// Drawing data comes and goes in blocks of megabytes (a ground tile's vertices, and the GL
// driver's copies of them). glibc raises its threshold for giving such blocks their own
// mapping each time one is freed, and from then on serves them from the heap, where they
// leave holes that are never handed back: the window grew by 10 MB or more over its first
// minutes. A fixed threshold keeps large blocks in mappings returned when freed. Fixing it
// also fixes the heap's trim threshold at 128 KB, which would hand back and fault in again
// the top of the heap every frame (the driver's per-frame buffers): that one is raised, and
// freed memory goes back at scene loads and every two seconds or so instead.
void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
    static const bool done = mallopt(M_MMAP_THRESHOLD, 256 * 1024) != 0 && mallopt(M_TRIM_THRESHOLD, 16 << 20) != 0;
    (void)done;
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

constexpr long kTrimEveryFrames = 120;  // about two seconds

}  // namespace

bool SdlBackend::open(const WindowOptions& options, std::string* reason) {
    keepLargeBlocksMapped();
    auto fail = [&](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    opts = options;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no video: ") + SDL_GetError());
    parts->videoStarted = true;
    if (SDL_GetNumVideoDisplays() < 1) return fail("no display");

#ifdef __EMSCRIPTEN__
    // WebGL 2: OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

#ifdef __EMSCRIPTEN__
    // The page sizes the canvas; the pixel ratio is ours to cap (web::fitCanvas).
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
#else
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    flags |= opts.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (opts.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int w = std::clamp(opts.width, 64, 16384), h = std::clamp(opts.height, 64, 16384);
    parts->window = SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!parts->window) return fail(std::string("no window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(parts->window, 160, 120);
    parts->context = SDL_GL_CreateContext(parts->window);
    if (!parts->context) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(parts->window, parts->context);
#ifdef __EMSCRIPTEN__
    // The browser paces frames to the display (requestAnimationFrame).
    vsyncOn = true;
#else
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33) return fail("OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is below 3.3");

    vsyncOn = opts.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!opts.vsync) SDL_GL_SetSwapInterval(0);
#endif
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(parts->window)), &mode) == 0 &&
        mode.refresh_rate > 0)
        refreshRate = mode.refresh_rate;

    scene = std::make_unique<Renderer>();
    std::string error;
    if (!scene->init(&error)) return fail("renderer: " + error);
    parts->ui = std::make_unique<UiRenderer>();
    if (!parts->ui->init()) return fail("UI renderer did not start");
    // Every shader is built: the compiler's library of built-in functions (megabytes in
    // Mesa, kept per context) is made again only for a shader built later.
    glReleaseShaderCompiler();
    parts->input = std::make_unique<InputMapper>();
    parts->audio = std::make_unique<AudioMixer>();
    parts->audioOpen = opts.audio && parts->audio->open();
    updateSizes(nullptr);
    gl::checkErrors("window start");
    return true;
}

std::unique_ptr<SdlBackend> createSdlBackend(const WindowOptions& options, std::string* reason) {
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    if (!b->open(options, reason)) return nullptr;
    return b;
}

void SdlBackend::updateSizes(Engine* engine) {
#ifdef __EMSCRIPTEN__
    // Window units are the page's CSS pixels, as SDL reports the mouse in them.
    if (!web::fitCanvas(winW, winH, drawW, drawH)) {
        SDL_GetWindowSize(parts->window, &winW, &winH);
        SDL_GL_GetDrawableSize(parts->window, &drawW, &drawH);
    }
#else
    SDL_GetWindowSize(parts->window, &winW, &winH);
    SDL_GL_GetDrawableSize(parts->window, &drawW, &drawH);
#endif
    drawW = std::max(1, drawW);
    drawH = std::max(1, drawH);
    if (engine) engine->input.setScreenSize(drawW, drawH);
}

void SdlBackend::setWindowSize(int width, int height) {
    SDL_SetWindowSize(parts->window, std::max(64, width), std::max(64, height));
    updateSizes(nullptr);
}

void SdlBackend::toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(parts->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(parts->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateSizes(nullptr);
}

const RenderStats& SdlBackend::renderStats() const { return scene->stats(); }

void SdlBackend::setRenderScale(float scale, bool automatic) {
    scaleRule.set(scale, automatic);
    scene->setScale(scaleRule.scale());
}

void SdlBackend::followDisplaySettings(Engine& engine) {
    const DisplaySettings& now = engine.display.settings();
    setRenderScale(now.renderScale, now.autoRenderScale);
    engine.display.listen([this](const DisplaySettings& s) { setRenderScale(s.renderScale, s.autoRenderScale); });
}

bool SdlBackend::pollInput(Engine& engine) {
    if (closed) return false;
    // A window draws between physics steps: the engine keeps what the steps moved.
    engine.interpolation().setTracking(true);
    parts->input->beginFrame(engine);
    updateSizes(&engine);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            closed = true;
            engine.quit();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            engine.setBackground(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            engine.setBackground(false);
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.windowID != SDL_GetWindowID(parts->window)) break;
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                engine.setFocus(false);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                engine.setFocus(true);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                engine.setBackground(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                engine.setBackground(false);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                updateSizes(&engine);
                break;
            default:
                break;
            }
            parts->input->handleEvent(ev, engine, winW, winH, drawW, drawH);
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode k = ev.key.keysym.sym;
            const bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
            if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
                if (!ev.key.repeat) toggleFullscreen();
                updateSizes(&engine);
                break;  // not a game key
            }
            parts->input->handleEvent(ev, engine, winW, winH, drawW, drawH);
            break;
        }
        default:
            parts->input->handleEvent(ev, engine, winW, winH, drawW, drawH);
            break;
        }
    }
    return !closed;
}

void SdlBackend::presentPending() {
    if (!swapPending) return;
    swapPending = false;
    SDL_GL_SwapWindow(parts->window);
}

void SdlBackend::render(Engine& engine) {
    if (engine.sceneLoads() != seenSceneLoads || rendered % kTrimEveryFrames == kTrimEveryFrames - 1) {
        seenSceneLoads = engine.sceneLoads();
        returnFreedMemory();
    }
    updateSizes(nullptr);
    // What the frame draws is worked out while the frame before may still be drawing; that
    // frame is shown only now, when this one is about to draw over its buffer.
    if (!profileUi) scene->prepare(engine, drawW, drawH);
    presentPending();
    const std::uint64_t submitStart = SDL_GetPerformanceCounter();
    scene->render(engine, drawW, drawH);
    if (profileUi) {
        glFinish();
        const std::uint64_t start = SDL_GetPerformanceCounter();
        parts->ui->draw(engine, drawW, drawH);
        glFinish();
        uiMs = float(double(SDL_GetPerformanceCounter() - start) * 1000.0 / double(SDL_GetPerformanceFrequency()));
    } else {
        parts->ui->draw(engine, drawW, drawH);
    }
    if (parts->audioOpen) parts->audio->update(engine);
    ++rendered;
    if (capture) captured = readPixels(drawW, drawH);
    if (!opts.screenshotPath.empty() && !shotDone && rendered >= std::max(1, opts.screenshotFrames)) {
        shotFailed = !saveScreenshot(opts.screenshotPath, drawW, drawH);
        if (shotFailed) std::fprintf(stderr, "drumroll: could not write the screenshot %s\n", opts.screenshotPath.c_str());
        shotDone = true;
    }
#ifdef __EMSCRIPTEN__
    SDL_GL_SwapWindow(parts->window);
#else
    // With a software rasterizer the swap waits for the whole frame to be drawn, and the
    // game's thread would idle through it. Instead the frame is handed to the rasterizer
    // now and swapped at the start of the next frame's drawing, so the next frame's input,
    // physics, updates and culling run while this one is being drawn. Every frame is still
    // drawn and shown whole, in order, and read back (screenshots) before its swap.
    glFlush();
    swapPending = true;
#endif
    submitTotal += double(SDL_GetPerformanceCounter() - submitStart) / double(SDL_GetPerformanceFrequency());
}

void SdlBackend::frame(Engine& engine, double seconds) {
    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    const std::uint64_t start = SDL_GetPerformanceCounter();
    double dt = seconds;
    if (dt <= 0) dt = opts.fixedFrameTime;
    if (dt <= 0) dt = lastCounter ? double(start - lastCounter) / double(freq) : 1.0 / refreshRate;
    lastCounter = start;
    engine.frame(dt);
#ifdef __EMSCRIPTEN__
    return;  // the browser calls each frame at the display's refresh
#endif
    if (opts.fixedFrameTime > 0 || seconds > 0) return;

    // Pacing: with a working vsync the swap already waited for the display. Without one
    // (or when the swap returns at once, as on a virtual display) hold the frame to the
    // display's refresh so the game does not spin a core for frames nobody sees.
    const double period = 1.0 / refreshRate;
    double spent = double(SDL_GetPerformanceCounter() - start) / double(freq);
    if (scaleRule.frameTook(spent, period)) scene->setScale(scaleRule.scale());
    if (vsyncOn) {
        parts->fastFrames = spent < period * 0.5 ? parts->fastFrames + 1 : 0;
        if (parts->fastFrames < 30) return;
    }
    if (spent < period) SDL_Delay(Uint32((period - spent) * 1000.0));
}

long SdlBackend::run(Engine& engine, long maxFrames) {
    Backend* previous = engine.currentBackend();
    engine.setBackend(this);
    updateSizes(&engine);
    long n = 0;
#ifdef __EMSCRIPTEN__
    // The browser drives the frames. A hidden page gets no frames and a closed one none
    // ever again, so the page's own events tell the engine at once.
    web::onPageVisibility([&engine](bool hidden) { engine.setBackground(hidden); });
    web::runFrames([this, &engine, previous, maxFrames, n]() mutable {
        if (closed || engine.quitting() || engine.stopped() || shotDone || (maxFrames >= 0 && n >= maxFrames)) {
            // The game quit through the engine (which saved); the page says so.
            engine.setBackend(previous);
            web::showEnded();
            return false;
        }
        frame(engine);
        ++n;
        return true;
    });
#endif
    while (!closed && !engine.quitting() && !shotDone && (maxFrames < 0 || n < maxFrames)) {
        frame(engine);
        ++n;
    }
    presentPending();
    engine.setBackend(previous);
    return n;
}

}  // namespace dr::sdl
