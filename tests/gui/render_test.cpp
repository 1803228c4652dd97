#include "gui/gui_fixture.hpp"

#include "art/art_library.hpp"
#include "core/player_data.hpp"
#include "scenes/level_previews.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/sdl/gl_util.hpp"
#include "platform/sdl/gpu_cache.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/screenshot.hpp"
#include "platform/terrain.hpp"
#include "platform/ui.hpp"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

namespace drtest {
namespace {

// A small scene of our own: a flat ground tile with a grey road band along x through
// z = 0, grass either side, a red box on the road, a sun and a camera looking down the road.
void buildTestScene(dr::Engine& e, float sunPitch = 50) {
    e.spawn("Ground", [](dr::GameObject& o) {
        auto& t = o.addComponent<dr::Terrain>();
        auto& d = *t.terrainData;
        d.setHeightmapResolution(65);
        d.setSize(Vec3{400, 40, 400});
        auto plain = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
            return std::make_shared<dr::Texture>("plain", 4, 4, [=](std::vector<std::uint8_t>& px) {
                for (std::size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b;
            });
        };
        d.setLayers({{plain(60, 140, 50), {10, 10}}, {plain(120, 120, 125), {10, 10}}});
        d.setAlphamapResolution(64, 64);
        std::vector<float> a(64 * 64 * 2);
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                const bool road = r >= 31 && r <= 32;
                a[std::size_t((r * 64 + c) * 2 + 0)] = road ? 0.0f : 1.0f;
                a[std::size_t((r * 64 + c) * 2 + 1)] = road ? 1.0f : 0.0f;
            }
        d.setAlphamaps(0, 0, 64, 64, a);
    }, Vec3{-50, 0, -200});
    e.spawn("Sun", [](dr::GameObject& o) {
        auto& l = o.addComponent<dr::Light>();
        l.type = dr::LightType::Directional;
    }, Vec3{0}, dr::eulerDegrees(sunPitch, -30, 0));
    e.spawn("Box", [](dr::GameObject& o) {
        auto& r = o.addComponent<dr::MeshRenderer>();
        r.mesh = dr::art::mesh("cube");
        r.material->color = dr::Color{0.8f, 0.2f, 0.1f, 1};
        r.castsBlobShadow = true;
    }, Vec3{20, 1, 0});
    e.spawn("Camera", [](dr::GameObject& o) {
        o.tag = "MainCamera";
        o.addComponent<dr::Camera>();
        o.addComponent<dr::Environment>();
    }, Vec3{0, 6, 0}, dr::lookRotation(Vec3{1, -0.15f, 0}));
}

bool isGrey(Vec3 c, float tolerance = 0.08f) {
    return std::fabs(c.x - c.y) < tolerance && std::fabs(c.y - c.z) < tolerance;
}

TEST(GuiRender, OwnSceneShowsSkyAboveRoadAndGrass) {
    GuiGame game(1280, 720, false);
    DR_NEED_WINDOW(game);
    buildTestScene(game.engine());
    game.frames(2);
    Picture p = game.picture("own_scene");
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    const Vec3 sky = p.mean(0.0f, 0.0f, 1.0f, 0.15f);
    const Vec3 road = p.mean(0.47f, 0.88f, 0.53f, 0.98f);
    const Vec3 grass = p.mean(0.0f, 0.6f, 0.12f, 0.7f);
    EXPECT_GT(sky.z, sky.x + 0.1f) << "the sky is blue";
    EXPECT_GT(grass.y, grass.x + 0.05f) << "grass is green";
    EXPECT_TRUE(isGrey(road)) << "the road is grey: " << road.x << " " << road.y << " " << road.z;
    // The red box sits on the road, in the middle of the picture.
    const Vec3 box = p.mean(0.49f, 0.5f, 0.51f, 0.6f);
    EXPECT_GT(box.x, box.y + 0.05f) << "the box is red";
    EXPECT_TRUE(game.stats().hasCamera);
    EXPECT_GE(game.stats().terrainChunks, 1);
    EXPECT_EQ(game.stats().meshInstances, 1);
    EXPECT_TRUE(dr::sdl::gl::checkErrors("own scene"));
}

// Any shape of window from portrait to 21:9 gets a full picture: sky up, ground down.
TEST(GuiRender, EveryAspectShowsSkyAndGround) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{960, 720}, Case{1260, 540}, Case{405, 720}}) {
        GuiGame game(c.width, c.height, false);
        DR_NEED_WINDOW(game);
        buildTestScene(game.engine());
        game.frames(1);
        Picture p = game.picture("aspect_" + std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_EQ(p.width, c.width);
        ASSERT_EQ(p.height, c.height);
        EXPECT_EQ(game.engine().input.screenWidth(), c.width);
        const Vec3 sky = p.mean(0, 0, 1, 0.1f), ground = p.mean(0, 0.9f, 1, 1);
        EXPECT_GT(sky.z, sky.x + 0.1f) << c.width << "x" << c.height;
        EXPECT_LT(ground.z, sky.z - 0.1f) << c.width << "x" << c.height;
        EXPECT_TRUE(dr::sdl::gl::checkErrors("aspect"));
    }
}

// A sun below the horizon gives the night look: a dark sky with the ground still readable.
TEST(GuiRender, SunBelowTheHorizonMakesNight) {
    Vec3 skies[2], grounds[2];
    bool night[2];
    for (int i = 0; i < 2; ++i) {
        GuiGame game(640, 360, false);
        DR_NEED_WINDOW(game);
        buildTestScene(game.engine(), i == 0 ? 50.0f : 230.0f);
        game.frames(1);
        Picture p = game.picture(i == 0 ? "day" : "night");
        skies[i] = p.mean(0, 0, 1, 0.2f);
        grounds[i] = p.mean(0, 0.8f, 1, 1);
        night[i] = game.stats().night;
    }
    EXPECT_FALSE(night[0]);
    EXPECT_TRUE(night[1]);
    EXPECT_LT(skies[1].x + skies[1].y + skies[1].z, 0.5f * (skies[0].x + skies[0].y + skies[0].z));
    EXPECT_GT(grounds[1].x + grounds[1].y + grounds[1].z, 0.05f) << "the night ground is not black";
}

// Repeated meshes share draws; what the camera cannot see is not drawn.
TEST(GuiRender, RepeatedMeshesBatchAndHiddenOnesAreCulled) {
    GuiGame game(640, 360, false);
    DR_NEED_WINDOW(game);
    buildTestScene(game.engine());
    for (int i = 0; i < 120; ++i)
        game.engine().spawn("Crate", [](dr::GameObject& o) {
            o.addComponent<dr::MeshRenderer>().mesh = dr::art::mesh("crate");
        }, Vec3{25 + float(i % 10) * 2.5f, 1.5f, -4.5f + float(i / 10 % 3) * 4.5f});
    for (int i = 0; i < 10; ++i)  // behind the camera
        game.engine().spawn("Behind", [](dr::GameObject& o) {
            o.addComponent<dr::MeshRenderer>().mesh = dr::art::mesh("crate");
        }, Vec3{-30, 1.5f, float(i)});
    game.frames(1);
    const auto& s = game.stats();
    EXPECT_GE(s.culled, 10);
    EXPECT_GE(s.meshInstances, 100);
    EXPECT_LT(s.drawCalls - s.terrainChunks, 20) << "120 crates in a few instanced draws";
}

// The level previews: a live picture per clip, drawn by the clip's reel camera while its
// player plays; none for a player without a reel, nor before the first play.
TEST(GuiRender, LevelPreviewsRenderWhilePlaying) {
    GuiGame game(640, 360, false);
    DR_NEED_WINDOW(game);
    buildTestScene(game.engine());
    dr::VideoPlayer* players[3];
    const char* clips[3] = {"forestPreview", "desertPreview", "introMovie"};
    for (int i = 0; i < 3; ++i)
        game.engine().spawn("Card", [&](dr::GameObject& o) {
            players[i] = &o.addComponent<dr::VideoPlayer>();
            players[i]->clip = clips[i];
            if (i < 2) looks::showLevelPreview(game.engine(), *players[i]);
        });
    game.frames(2);
    EXPECT_EQ(dr::sdl::renderTextureId(players[0]->targetTexture.get()), 0u) << "not played yet";
    for (dr::VideoPlayer* p : players) p->play();
    game.frames(2);
    Vec3 ground[2];
    for (int i = 0; i < 2; ++i) {
        const unsigned tex = dr::sdl::renderTextureId(players[i]->targetTexture.get());
        ASSERT_NE(tex, 0u) << clips[i];
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        Picture p;
        p.width = 320;
        p.height = 180;
        p.rgba = dr::sdl::readPixels(320, 180);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        if (const char* dir = std::getenv("DRUMROLL_GUI_SHOTS")) p.save(std::string(dir) + "/" + clips[i] + ".png");
        EXPECT_GT(p.colourCount(), 20) << clips[i];
        const Vec3 sky = p.mean(0, 0, 1, 0.15f);
        ground[i] = p.mean(0, 0.85f, 0.2f, 1);
        EXPECT_GT(sky.z, ground[i].z) << clips[i];
    }
    EXPECT_GT(ground[0].y, ground[0].x) << "the forest is green";
    EXPECT_GT(ground[1].x, ground[1].y) << "the desert is sand";
    EXPECT_EQ(players[2]->targetTexture, nullptr);
}

// A frame drawn smaller and stretched still fills the window.
TEST(GuiRender, ScaledFrameFillsTheWindow) {
    GuiGame game(640, 360, false);
    DR_NEED_WINDOW(game);
    buildTestScene(game.engine());
    game.backend().renderer().setScale(0.5f);
    game.frames(1);
    Picture p = game.picture("scaled");
    ASSERT_EQ(p.width, 640);
    const Vec3 sky = p.mean(0, 0, 1, 0.1f), ground = p.mean(0, 0.9f, 1, 1);
    EXPECT_GT(sky.z, sky.x + 0.1f);
    EXPECT_LT(ground.z, sky.z - 0.1f);
    EXPECT_TRUE(dr::sdl::gl::checkErrors("scaled frame"));
}

// The coarse copies for far away: fewer triangles, the same place, no collapsed faces.
TEST(MeshLevels, SimplifiedMeshesShrinkInPlace) {
    const auto sphere = dr::art::mesh("sphere");
    const dr::Mesh coarse = dr::sdl::simplifyMesh(*sphere, 3);
    ASSERT_FALSE(coarse.indices.empty());
    EXPECT_LT(coarse.indices.size() * 10, sphere->shape().indices.size() * 6);
    Vec3 lo = sphere->shape().vertices[0].position, hi = lo;
    for (const auto& v : sphere->shape().vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
    for (std::size_t i = 0; i + 2 < coarse.indices.size(); i += 3) {
        const Vec3 a = coarse.vertices[coarse.indices[i]].position, b = coarse.vertices[coarse.indices[i + 1]].position,
                   c = coarse.vertices[coarse.indices[i + 2]].position;
        EXPECT_GT(glm::length(glm::cross(b - a, c - a)), 1e-7f);
        for (Vec3 p : {a, b, c}) {
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, lo - Vec3{1e-4f})) && glm::all(glm::lessThanEqual(p, hi + Vec3{1e-4f})));
        }
        EXPECT_NEAR(glm::length(coarse.vertices[coarse.indices[i]].normal), 1.0f, 1e-4f);
    }
    // A box's corners lie in different cells: nothing to merge, nothing lost.
    const auto cube = dr::art::mesh("cube");
    EXPECT_EQ(dr::sdl::simplifyMesh(*cube, 7).indices.size(), cube->shape().indices.size());
}

TEST(GuiRender, MainMenuDraws) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.load("MainMenu");
    game.frames(30);
    Picture p = game.picture("main_menu");
    EXPECT_GT(p.colourCount(), 20);
    EXPECT_TRUE(dr::sdl::gl::checkErrors("main menu"));
}

}  // namespace
}  // namespace drtest

namespace drtest {
namespace {

void pushKey(SDL_Scancode code) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.keysym.scancode = code;
        SDL_PushEvent(&ev);
    }
}

// The keys move a visible ring over the menu's buttons: none before, a gold one around
// the button in focus after, and it follows the arrow down to the next button.
TEST(GuiRender, MenuFocusRingFollowsTheKeys) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.load("MainMenu");
    game.frames(30);
    // Just above the PLAY button's top edge, and above GARAGE's, in fractions of the window.
    auto ringAbovePlay = [](const Picture& p) { return p.mean(0.42f, 279.5f / 720, 0.58f, 282.5f / 720); };
    auto ringAboveGarage = [](const Picture& p) { return p.mean(0.42f, 403.0f / 720, 0.58f, 405.5f / 720); };
    auto gold = [](Vec3 c) { return c.x > 0.6f && c.y > 0.45f && c.z < 0.4f; };
    Picture before = game.picture("menu_no_focus");
    EXPECT_FALSE(gold(ringAbovePlay(before)));
    pushKey(SDL_SCANCODE_DOWN);
    game.frames(2);
    Picture first = game.picture("menu_focus_play");
    EXPECT_TRUE(gold(ringAbovePlay(first)));
    EXPECT_FALSE(gold(ringAboveGarage(first)));
    pushKey(SDL_SCANCODE_DOWN);
    game.frames(2);
    Picture second = game.picture("menu_focus_garage");
    EXPECT_FALSE(gold(ringAbovePlay(second)));
    EXPECT_TRUE(gold(ringAboveGarage(second)));
}

// The settings panel's render-scale row is reached by the keys like every other control,
// and the window draws at the share it picks from that frame on.
TEST(GuiRender, RenderScaleRowTakesTheKeysAndTheWindowFollows) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.engine().display.startWith({0.7f, false});
    game.backend().followDisplaySettings(game.engine());
    EXPECT_FLOAT_EQ(game.backend().renderScale().scale(), 0.7f);
    game.load("MainMenu");
    game.frames(30);
    game.engine().find("SettingsButton")->getComponent<dr::Button>()->press();
    game.frames(40);
    auto focused = [&]() -> std::string {
        for (dr::Button* b : game.engine().allComponents<dr::Button>())
            if (b->focused && !b->actions.empty()) return b->actions.front().operation;
        return "";
    };
    for (int i = 0; i < 12 && focused() != "RenderScaleSetting.PreviousRenderScale"; ++i) {
        pushKey(SDL_SCANCODE_DOWN);
        game.frames(2);
    }
    ASSERT_EQ(focused(), "RenderScaleSetting.PreviousRenderScale");
    pushKey(SDL_SCANCODE_RETURN);
    game.frames(2);
    EXPECT_EQ(game.engine().display.settings(), (dr::DisplaySettings{0.6f, false}));
    EXPECT_FLOAT_EQ(game.backend().renderScale().scale(), 0.6f);
    EXPECT_FALSE(game.backend().renderScale().automatic());

    pushKey(SDL_SCANCODE_RIGHT);
    game.frames(2);
    ASSERT_EQ(focused(), "RenderScaleSetting.NextRenderScale");
    for (int i = 0; i < 5; ++i) {  // 70, 80, 90, 100 %, then automatic
        pushKey(SDL_SCANCODE_RETURN);
        game.frames(2);
    }
    EXPECT_TRUE(game.backend().renderScale().automatic());
    EXPECT_FLOAT_EQ(game.backend().renderScale().ceiling(), 1.0f);
    Picture p = game.picture("settings_render_scale_auto");
    EXPECT_GT(p.colourCount(), 20);
}

}  // namespace
}  // namespace drtest

namespace drtest {
namespace {

// The main menu stands on the game's world: the forest's grass shows at the sides of the
// screen, dimmed under the menu's veil, where the menu used to be a flat dark colour.
TEST(GuiRender, MainMenuShowsTheForestBehindItsButtons) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.load("MainMenu");
    game.frames(30);
    Picture p = game.picture("menu_backdrop");
    Vec3 side = p.mean(0.02f, 0.55f, 0.2f, 0.8f);
    EXPECT_GT(side.y, side.x + 0.03f) << "green grass on the left";
    EXPECT_GT(side.y, side.z + 0.03f);
}

// Every line's level shows on the garage model: the top levels look unlike the first.
TEST(GuiRender, GarageModelChangesWithTheLevelsOwned) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.load("Garage");
    game.frames(20);
    // The model between the title and the cards.
    auto model = [](const Picture& p) { return p.mean(0.3f, 0.15f, 0.7f, 0.55f); };
    Picture first = game.picture("garage_level1");
    auto* pd = game.engine().findComponent<PlayerData>("PlayerData");
    ASSERT_NE(pd, nullptr);
    pd->mainoRollerLevel = pd->rotatingEdgesLevel = pd->boosterLevel = pd->mainWeaponLevel = 15;
    game.frames(5);
    Picture top = game.picture("garage_level15");
    Vec3 a = model(first), b = model(top);
    EXPECT_GT(std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z), 0.03f);
}

}  // namespace
}  // namespace drtest
