/*
 * Takes up to three close-up pictures of an enemy ahead during a forest run, printing its name,
 * with no expectations on the result.
 */
#include "gui/gui_fixture.hpp"
#include "vehicle/camera_follow.hpp"
#include <cstdio>
#include <cstdlib>
namespace drtest {
TEST(Probe, Zombie) {
    GuiGame game(1280, 720);
    DR_NEED_WINDOW(game);
    game.startForestRun(10);
    for (int shot = 0; shot < 3; ++shot) {
        game.frames(90);
        float rx = game.engine().find("MainRoller")->transform.position().x;
        dr::GameObject* best = nullptr;
        for (auto* z : game.engine().findAllWithTag("Enemy")) {
            float dx = z->transform.position().x - rx;
            // Keeps the nearest enemy more than 10 units ahead along x: distances 8, 14 and 30
            // pick 14.
            if (dx > 10 && (!best || dx < best->transform.position().x - rx)) best = z;
        }
        if (!best) continue;
        auto* cam = game.engine().findWithTag("MainCamera");
        // Following stays off until the picture is taken, so it cannot override the placement
        // below.
        cam->getComponent<CameraFollow>()->enabled = false;
        Vec3 zp = best->transform.position();
        cam->transform.setPosition(zp + Vec3{-5, 2.2f, 2.5f});
        cam->transform.lookAt(zp + Vec3{0, 1, 0});
        float scale = game.engine().time.timeScale();
        game.frames(3);
        game.picture("zombie_" + std::to_string(shot));
        std::printf("zombie %s\n", best->name.c_str());
        cam->getComponent<CameraFollow>()->enabled = true;
        (void)scale;
    }
}
}
