#include "gui/gui_fixture.hpp"

#include "app/ui_driver.hpp"
#include "core/player_data.hpp"
#include "core/saving_data_system.hpp"
#include "hud/ui_manager.hpp"
#include "menus/rewarded_ads_script1.hpp"
#include "platform/sdl/gl_util.hpp"
#include "vehicle/main_roller.hpp"

#include <SDL.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace drtest {
namespace {

TEST(GuiRun, ForestRunLooksLikeARun) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.startForestRun(120);
    Picture p = game.picture("forest_run");
    // Sky above, a grey road straight ahead below the drum, grass at the sides.
    const Vec3 sky = p.mean(0.3f, 0.2f, 0.7f, 0.25f);
    const Vec3 road = p.mean(0.42f, 0.8f, 0.58f, 0.9f);
    const Vec3 side = p.mean(0.0f, 0.7f, 0.15f, 0.8f);
    EXPECT_GT(sky.z, road.z) << "the sky is the brightest blue";
    EXPECT_LT(std::fabs(road.x - road.z), 0.12f) << "the road is grey";
    EXPECT_GT(std::fabs(side.y - road.y) + std::fabs(side.x - road.x), 0.05f) << "the roadside is not road";
    EXPECT_GT(p.colourCount(), 200);
    EXPECT_GE(game.stats().terrainChunks, 10);
    EXPECT_GE(game.stats().meshInstances, 10);
    EXPECT_TRUE(dr::sdl::gl::checkErrors("forest run"));
}

// Bodies move in 50 Hz steps, frames come at 60 Hz: the drum is drawn between its steps, so
// it advances every frame by about the same amount, and the booster, which the game puts
// behind the drum every frame, stays at the same distance from the drawn drum.
TEST(GuiRun, DrumMovesSmoothlyAndTheBoosterRidesWithIt) {
    GuiGame game(640, 360);
    DR_NEED_WINDOW(game);
    game.startForestRun(60);
    dr::GameObject* roller = game.engine().find("MainRoller");
    dr::GameObject* booster = game.engine().find("Booster");
    dr::GameObject* holder = game.engine().find("BoosterHolder");
    ASSERT_TRUE(roller && booster && holder);
    const dr::sdl::Renderer& r = game.backend().renderer();
    std::vector<float> steps, gaps;
    Vec3 last{0};
    for (int i = 0; i < 40; ++i) {
        game.frames(1);
        Vec3 drum, boost, arms;
        ASSERT_TRUE(r.drawnPosition(*roller, drum) && r.drawnPosition(*booster, boost));
        ASSERT_TRUE(r.drawnPosition(*holder, arms)) << "the booster's holder is drawn";
        EXPECT_LT(glm::length(arms - drum), 0.05f) << "the holder stays on the drawn drum's centre";
        if (i > 0) steps.push_back(drum.x - last.x);
        gaps.push_back(drum.x - boost.x);
        last = drum;
    }
    float mean = 0;
    for (float s : steps) mean += s / float(steps.size());
    ASSERT_GT(mean, 0.05f) << "the drum rolls";
    for (float s : steps) EXPECT_NEAR(s, mean, 0.35f * mean) << "no frame stands still or jumps";
    for (float g : gaps) EXPECT_NEAR(g, 3.0f, 0.05f) << "the booster stays 3 units behind the drawn drum";
}

// Losing the window's focus in the middle of a run pauses it, as the pause button does;
// during the start countdown nothing changes.
TEST(GuiRun, FocusLossPausesARunningRun) {
    GuiGame game(640, 360);
    DR_NEED_WINDOW(game);
    auto focusEvent = [&](Uint8 which) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = which;
        ev.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        SDL_PushEvent(&ev);
        game.frames(1);
    };
    // The window gets the focus back in between, as it does on a desktop.
    auto loseFocus = [&] {
        focusEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        focusEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    };
    game.load("InfiniteRoll");
    game.frames(20);  // frozen for the countdown (or the tutorial)
    ASSERT_EQ(game.engine().time.timeScale(), 0.0f);
    loseFocus();
    auto* ui = game.engine().findComponent<UIManager>("UIManager");
    ASSERT_TRUE(ui && ui->pauseCanvas);
    EXPECT_FALSE(ui->pauseCanvas->enabled);

    game.startForestRun(30);
    ui = game.engine().findComponent<UIManager>("UIManager");
    ASSERT_EQ(game.engine().time.timeScale(), 1.0f);
    loseFocus();
    EXPECT_TRUE(ui->pauseCanvas->enabled);
    EXPECT_EQ(game.engine().time.timeScale(), 0.0f);
    loseFocus();  // already paused: stays paused
    EXPECT_TRUE(ui->pauseCanvas->enabled);
}

// Closing the window is the game's quit: during the menu's bonus count-up, the save holds
// the whole reward and the login it counted, then the game stops.
TEST(GuiRun, ClosingTheWindowSavesWhatWasEarned) {
    GuiGame game(640, 360);
    DR_NEED_WINDOW(game);
    PlayerData start;
    start.totalCoinsValue = 100;
    start.loginTimes = 3;  // the game start makes it 4: the bonus offer shows
    ASSERT_TRUE(SavingDataSystem::SavePlayerData(game.engine(), start));
    game.load("MainMenu");
    game.frames(90);
    auto offers = game.engine().allComponents<RewardedAdsScript1>();
    ASSERT_EQ(offers.size(), 1u);
    const int reward = offers.front()->awardedCoins;
    dr::Button* show = dr::app::findOnScreenButton(game.engine(), "RewardedAdsScript1.OnClickShowAds", "rewardedVideo");
    ASSERT_TRUE(show);
    show->press();
    game.frames(int(60 * 6.3));
    ASSERT_GT(offers.front()->bloodStillToAdd(), 0) << "the count-up is under way";
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    const long ran = game.backend().run(game.engine(), 50);
    EXPECT_LE(ran, 2);
    EXPECT_TRUE(game.engine().stopped());
    auto saved = SavingDataSystem::LoadPlayerData(game.engine());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->totalCoinsValue, 100 + reward);
    EXPECT_EQ(saved->loginTimes, 5);
}

// `--screenshot FILE --frames N`: N frames, then a PNG of the last one, then stop.
TEST(GuiRun, ScreenshotOptionWritesAPngAndStops) {
    const std::string path = (std::filesystem::temp_directory_path() / "drumroll_gui_shot.png").string();
    std::filesystem::remove(path);
    dr::Engine e;
    dr::sdl::WindowOptions o;
    o.width = 320;
    o.height = 200;
    o.audio = false;
    o.vsync = false;
    o.fixedFrameTime = 1.0 / 60;
    o.screenshotPath = path;
    o.screenshotFrames = 3;
    std::string why;
    auto window = dr::sdl::createSdlBackend(o, &why);
    if (!window) GTEST_SKIP() << "no window: " << why;
    EXPECT_EQ(window->run(e, 100), 3);
    EXPECT_TRUE(window->screenshotWritten());
    EXPECT_FALSE(window->screenshotFailed());
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    ASSERT_TRUE(in);
    EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
    auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(be32(16), 320);
    EXPECT_EQ(be32(20), 200);
    std::filesystem::remove(path);
}

TEST(GuiRun, UnwritableScreenshotIsReported) {
    dr::Engine e;
    dr::sdl::WindowOptions o;
    o.width = 160;
    o.height = 120;
    o.audio = false;
    o.fixedFrameTime = 1.0 / 60;
    o.screenshotPath = "/nonexistent-folder/shot.png";
    o.screenshotFrames = 1;
    auto window = dr::sdl::createSdlBackend(o);
    if (!window) GTEST_SKIP() << "no window";
    EXPECT_EQ(window->run(e, 10), 1);
    EXPECT_TRUE(window->screenshotFailed());
}

}  // namespace
}  // namespace drtest


namespace drtest {
namespace {

// Heavy damage plays both smokes; the road ahead of the drum still reads through them
// from the behind camera.
TEST(GuiRun, HeavySmokeLeavesTheRoadAheadReadable) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.startForestRun(60);
    auto* roller = game.engine().findComponent<MainRoller>("MainRoller");
    auto* ui = game.engine().findComponent<UIManager>("UIManager");
    ASSERT_TRUE(roller && ui);
    // The road ahead: the middle of the picture between the drum and the horizon.
    auto road = [](const Picture& p) { return p.mean(0.44f, 0.33f, 0.56f, 0.5f); };
    Picture clear = game.picture("smoke_none");
    roller->health = ui->startHealth * 0.1f;
    game.frames(150, [&](dr::Engine&, int) { roller->health = std::max(roller->health, ui->startHealth * 0.1f); });
    Picture smoky = game.picture("smoke_heavy");
    Vec3 a = road(clear), b = road(smoky);
    EXPECT_LT(std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z), 0.25f);
}

}  // namespace
}  // namespace drtest

namespace drtest {
namespace {

// A run under a sun below the horizon: the road ahead stands apart from the grass beside
// it and the drum from the road, so lanes and zombies show at night.
TEST(GuiRun, ANightRunKeepsTheRoadAndTheDrumReadable) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.startForestRun(1);
    dr::GameObject* sun = game.engine().find("Sun");
    ASSERT_NE(sun, nullptr);
    sun->transform.setEulerAngles(dr::Vec3{270, -73, 40});
    game.frames(60);
    Picture p = game.picture("night_run");
    ASSERT_TRUE(game.stats().night);
    auto luma = [](Vec3 c) { return 0.3f * c.x + 0.59f * c.y + 0.11f * c.z; };
    // The road some way ahead of the drum, and the grass beside it at the same distance.
    const float road = luma(p.mean(0.47f, 0.36f, 0.53f, 0.44f));
    const float grass = luma(p.mean(0.1f, 0.36f, 0.3f, 0.44f));
    // Under the old, darker moon these were about 0.12 and 0.05.
    EXPECT_GT(road, 0.135f) << "the road is not lost in the dark";
    EXPECT_GT(std::abs(road - grass), 0.06f) << "road and grass stand apart";
}

}  // namespace
}  // namespace drtest

namespace drtest {
namespace {

// The pause veil darkens the whole screen on a phone held upright, out to every corner,
// margins included, and on a landscape wider than 2:1.
TEST(GuiRun, PauseVeilCoversEveryCornerOfPhoneScreens) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{390, 844}, Case{844, 390}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        GuiGame game(c.width, c.height);
        DR_NEED_WINDOW(game);
        game.startForestRun(60);
        auto* ui = game.engine().findComponent<UIManager>("UIManager");
        ASSERT_TRUE(ui);
        ui->PauseGame();
        game.frames(1);
        // The frozen world, then the same world under the veil once the pause menu is in.
        ui->pauseCanvas->enabled = false;
        Picture bare = game.picture("pause_bare");
        ui->pauseCanvas->enabled = true;
        game.frames(60);
        Picture veiled = game.picture("pause_veiled");
        struct Corner {
            const char* name;
            float x0, y0, x1, y1;
        };
        for (Corner k : {Corner{"top left", 0, 0, 0.06f, 0.02f}, Corner{"top right", 0.94f, 0, 1, 0.02f},
                         Corner{"bottom left", 0, 0.98f, 0.06f, 1}, Corner{"bottom right", 0.94f, 0.98f, 1, 1},
                         Corner{"upper side", 0, 0.12f, 0.03f, 0.16f}, Corner{"lower side", 0.97f, 0.84f, 1, 0.88f}}) {
            const Vec3 before = bare.mean(k.x0, k.y0, k.x1, k.y1);
            const Vec3 after = veiled.mean(k.x0, k.y0, k.x1, k.y1);
            const float b = before.x + before.y + before.z, a = after.x + after.y + after.z;
            ASSERT_GT(b, 0.05f) << k.name << ": something to darken";
            EXPECT_LT(a, 0.7f * b) << k.name << " is veiled";
        }
    }
}

}  // namespace
}  // namespace drtest
