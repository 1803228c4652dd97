/*
 * Drives an engine through an SDL window for the tests and measures the pixels that come out.
 * Frames reach the engine through window->frame(), so without a window frames() does nothing and
 * picture() gives an empty Picture. A test checks ok() first, then loads a scene, runs frames and
 * takes a picture, which itself costs one more frame. The data folder is temporary and goes with
 * the GuiGame.
 */
#include "gui/gui_fixture.hpp"

#include "core/player_data.hpp"
#include "platform/sdl/screenshot.hpp"
#include "scenes/build_list.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace drtest {

Vec3 Picture::mean(float x0, float y0, float x1, float y1) const {
    // The far edge stays at least one pixel past the near one, so a very thin strip still has
    // something to average: at width 1280, 0.5 to 0.5 covers pixel 640.
    int ax = std::clamp(int(x0 * float(width)), 0, width - 1), bx = std::clamp(int(x1 * float(width)), ax + 1, width);
    int ay = std::clamp(int(y0 * float(height)), 0, height - 1), by = std::clamp(int(y1 * float(height)), ay + 1, height);
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (int y = ay; y < by; ++y)
        for (int x = ax; x < bx; ++x) {
            const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            r += p[0], g += p[1], b += p[2];
            ++n;
        }
    if (n == 0) return Vec3{0};
    return Vec3{float(r / n / 255), float(g / n / 255), float(b / n / 255)};
}

int Picture::colourCount() const {
    std::set<int> seen;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        seen.insert((rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | (rgba[i + 2] >> 4));
    return int(seen.size());
}

bool Picture::save(const std::string& path) const { return dr::sdl::writePng(path, rgba, width, height); }

GuiGame::GuiGame(int width, int height, bool gameScenes) : eng(std::make_unique<dr::Engine>()) {
    // Tells apart several games in one process; the process id does so for test programs running
    // side by side.
    static int counter = 0;
    folder = (std::filesystem::temp_directory_path() /
              ("drumroll_gui_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
                 .string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    eng->persistentDataPath = folder;
    if (gameScenes) eng->setBuildList(gameBuildList());
    dr::sdl::WindowOptions o;
    o.width = width;
    o.height = height;
    o.vsync = false;
    o.audio = false;
    o.fixedFrameTime = 1.0 / 60;
    window = dr::sdl::createSdlBackend(o, &reason);
    if (window) eng->setBackend(window.get());
}

GuiGame::~GuiGame() {
    if (eng) eng->setBackend(nullptr);
    // The engine's objects go before the window, whose renderer may still hold their art.
    eng.reset();
    window.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void GuiGame::load(const std::string& scene) { eng->loadSceneNow(scene); }

void GuiGame::frames(int n, const std::function<void(dr::Engine&, int)>& script) {
    if (!window) return;
    std::size_t hook = eng->inputHooks.size();
    int frame = 0;
    // Captures the loop's counter by reference, so the script sees the current frame. The hook
    // must be removed before returning, as it refers to locals.
    if (script) eng->inputHooks.push_back([&](dr::Engine& e) { script(e, frame); });
    for (frame = 0; frame < n && !eng->quitting(); ++frame) window->frame(*eng);
    if (script) eng->inputHooks.erase(eng->inputHooks.begin() + long(hook));
}

Picture GuiGame::picture(const std::string& name) {
    Picture p;
    if (!window) return p;
    window->setCapture(true);
    window->frame(*eng);
    window->setCapture(false);
    p.width = window->drawableWidth();
    p.height = window->drawableHeight();
    p.rgba = window->lastFrame();
    if (const char* dir = std::getenv("DRUMROLL_GUI_SHOTS"); dir && *dir && !name.empty())
        p.save(std::string(dir) + "/" + name + ".png");
    return p;
}

// The time scale is 1 both before the freeze and after the countdown. The freeze comes about 6
// frames in, so the first 11 run unchecked; the wait gives up after 600.
void GuiGame::startForestRun(int extraFrames) {
    // As every way out of a run does: a run starts from full speed.
    eng->time.setTimeScale(1);
    load("InfiniteRoll");
    if (auto* pd = eng->findComponent<PlayerData>("PlayerData")) pd->activateTutorial = false;
    // The run freezes 0.1 s in, and the countdown lets it go 3.7 s of real time later.
    for (int i = 0; i < 600 && !(i > 10 && eng->time.timeScale() == 1.0f); ++i) frames(1);
    frames(extraFrames);
}

}  // namespace drtest
