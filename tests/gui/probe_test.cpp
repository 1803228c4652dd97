/*
 * Plays a forest run and, at regular frame gaps, saves a picture and prints render counts for
 * reading by eye, with environment variables setting size, shot count and gap.
 */
#include "gui/gui_fixture.hpp"
#include "hud/ui_manager.hpp"
#include "core/player_data.hpp"
#include <cstdio>
#include "platform/media.hpp"
#include <cstdlib>
namespace drtest {
TEST(Probe, Shots) {
    int w = getenv("PW") ? atoi(getenv("PW")) : 1280, h = getenv("PH") ? atoi(getenv("PH")) : 720;
    GuiGame game(w, h);
    DR_NEED_WINDOW(game);
    game.startForestRun(10);
    // Zero, a negative number or text that atoi reads as 0 skips the loop.
    int n = getenv("PN") ? atoi(getenv("PN")) : 4;
    int gap = getenv("PG") ? atoi(getenv("PG")) : 120;
    for (int i = 0; i < n; ++i) {
        // The button is held while f is 0 to 59, released from 60 to 119, then held again.
        game.frames(gap, [](dr::Engine& e, int f) { e.input.setButton("BoostButton", (f / 60) % 2 == 0); });
        game.picture("probe_" + std::to_string(i));
        // Being set is enough: even PPS=0 lists the playing systems.
        if (getenv("PPS")) for (auto* ps : game.engine().allComponents<dr::ParticleSystem>()) if (ps->isPlaying()) { auto p = ps->transform().position(); std::printf("  ps %s %s at %.0f %.0f %.0f\n", ps->gameObject().name.c_str(), ps->kind.c_str(), p.x, p.y, p.z); }
        int nz = 0; float rx = game.engine().find("MainRoller")->transform.position().x;
        for (auto* z : game.engine().findAllWithTag("Enemy")) { float dx = z->transform.position().x - rx; if (dx > 0 && dx < 60) ++nz; }
        std::printf("  zombies ahead within 60: %d\n", nz);
        auto& s = game.stats();
        auto* r = game.engine().find("MainRoller");
        std::printf("shot %d: calls %d inst %d culled %d tris %d chunks %d particles %d lights %d night %d  roller x %.1f\n", i, s.drawCalls, s.meshInstances, s.culled, s.triangles, s.terrainChunks, s.particles, s.pointLights, int(s.night), r ? r->transform.position().x : -1.f);
    }
}
}
