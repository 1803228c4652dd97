#pragma once
// A headless engine with a stand-in roller and bare tiles, for the world components.
#include "platform/engine.hpp"
#include "platform/scheduler.hpp"
#include "platform/terrain.hpp"
#include "vehicle/main_roller.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace worldtest {

constexpr float kTileWidth = 640;  // z size of the test tiles; row 128 lies on z = 0

inline dr::TemplateRef plainTemplate(const std::string& name) {
    auto t = std::make_shared<dr::Template>();
    t->name = name;
    return t;
}

inline std::shared_ptr<dr::TerrainData> tileData(float fill = 0) {
    auto d = std::make_shared<dr::TerrainData>();
    d->setHeightmapResolution(257);
    d->setSize(dr::Vec3{2000, 60, kTileWidth});
    if (fill != 0) d->setHeights(0, 0, 257, 257, std::vector<float>(257 * 257, fill));
    return d;
}

class WorldTest : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<dr::Engine>();
        engine->log.setCapture(true);
        engine->log.setEcho([](const dr::LogEntry&) {});
    }

    // The object "MainRoller" with a roller component that neither drives nor drains:
    // only what the test writes into it counts.
    MainRoller& standInRoller(dr::Vec3 position = dr::Vec3{0}, float sceneTime = 100) {
        dr::GameObject& o = engine->spawn("MainRoller", [](dr::GameObject& g) { g.addComponent<MainRoller>().enabled = false; },
                                          position);
        engine->frame(0);  // its start-up, which resets the run clock
        auto* r = o.getComponent<MainRoller>();
        r->sceneTime = sceneTime;
        return *r;
    }

    // Runs frames until no timed sequence is left (or `limit` frames have run); the first
    // frame runs the start-ups of new objects, which may start sequences.
    void runSequencesOut(double frameTime = 0.1, int limit = 3000) {
        for (int i = 0; i < limit && (i == 0 || engine->scheduler().running() > 0); ++i) engine->frame(frameTime);
    }

    std::vector<dr::GameObject*> named(const std::string& prefix) const {
        std::vector<dr::GameObject*> out;
        for (auto& o : engine->objects())
            if (o->life()->alive && o->name.rfind(prefix, 0) == 0) out.push_back(o.get());
        return out;
    }

    std::unique_ptr<dr::Engine> engine;
};

}  // namespace worldtest
