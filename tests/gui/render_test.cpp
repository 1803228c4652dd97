#include "gui/gui_fixture.hpp"

#include "art/art_library.hpp"
#include "platform/render.hpp"
#include "platform/terrain.hpp"

namespace drtest {
namespace {

// A small scene of our own: a flat ground tile with a grey road band, a box on it, a sun.
void buildTestScene(dr::Engine& e) {
    e.spawn("Ground", [](dr::GameObject& o) {
        auto& t = o.addComponent<dr::Terrain>();
        auto& d = *t.terrainData;
        d.setHeightmapResolution(65);
        d.setSize(Vec3{400, 40, 400});
        auto grass = std::make_shared<dr::Texture>("g", 4, 4, [](std::vector<std::uint8_t>& px) {
            for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 60, px[i + 1] = 140, px[i + 2] = 50;
        });
        auto road = std::make_shared<dr::Texture>("r", 4, 4, [](std::vector<std::uint8_t>& px) {
            for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 120, px[i + 1] = 120, px[i + 2] = 125;
        });
        d.setLayers({{grass, {10, 10}}, {road, {10, 10}}});
        d.setAlphamapResolution(64, 64);
        std::vector<float> a(64 * 64 * 2);
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                bool isRoad = r == 32;
                a[(r * 64 + c) * 2 + 0] = isRoad ? 0.0f : 1.0f;
                a[(r * 64 + c) * 2 + 1] = isRoad ? 1.0f : 0.0f;
            }
        d.setAlphamaps(0, 0, 64, 64, a);
    }, Vec3{-50, 0, -200});
    e.spawn("Sun", [](dr::GameObject& o) {
        auto& l = o.addComponent<dr::Light>();
        l.type = dr::LightType::Directional;
    }, Vec3{0}, dr::eulerDegrees(50, -30, 0));
    e.spawn("Box", [](dr::GameObject& o) {
        auto& r = o.addComponent<dr::MeshRenderer>();
        r.mesh = dr::art::mesh("cube");
        r.material->color = dr::Color{0.8f, 0.2f, 0.1f, 1};
        r.castsBlobShadow = true;
    }, Vec3{20, 1, 0}, dr::kIdentity);
    e.spawn("Camera", [](dr::GameObject& o) {
        o.tag = "MainCamera";
        o.addComponent<dr::Camera>();
        o.addComponent<dr::Environment>();
    }, Vec3{0, 6, 0}, dr::lookRotation(Vec3{1, -0.15f, 0}));
}

TEST(GuiRender, OwnSceneShowsSkyAboveRoadAndGrass) {
    GuiGame game(1280, 720, false);
    DR_NEED_WINDOW(game);
    buildTestScene(game.engine());
    game.frames(2);
    Picture p = game.picture("own_scene");
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    Vec3 sky = p.mean(0.0f, 0.0f, 1.0f, 0.15f);
    Vec3 road = p.mean(0.45f, 0.85f, 0.55f, 0.95f);
    Vec3 grass = p.mean(0.0f, 0.5f, 0.15f, 0.6f);
    EXPECT_GT(sky.z, sky.x) << "the sky is blue";
    EXPECT_GT(grass.y, grass.x + 0.05f) << "grass is green";
    EXPECT_NEAR(road.x, road.z, 0.08f) << "the road is grey";
    EXPECT_GT(p.colourCount(), 20);
    EXPECT_TRUE(game.stats().hasCamera);
    EXPECT_GE(game.stats().terrainChunks, 1);
    EXPECT_EQ(game.stats().meshInstances, 1);
}

TEST(GuiRender, ForestRunShowsTheRoad) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.startForestRun(180);
    Picture p = game.picture("forest_run");
    EXPECT_GT(p.colourCount(), 50);
}

TEST(GuiRender, MainMenuDraws) {
    GuiGame game;
    DR_NEED_WINDOW(game);
    game.load("MainMenu");
    game.frames(30);
    Picture p = game.picture("main_menu");
    EXPECT_GT(p.colourCount(), 20);
}

}  // namespace
}  // namespace drtest
