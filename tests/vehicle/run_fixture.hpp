#pragma once
// A small run scene for the vehicle and HUD tests: the real vehicle and HUD builders on a
// stand-in world of flat ground tiles (a terrain 2000 long, tagged "Ground"), a generation
// marker and a ground destroyer, with "PlayerData" in a fresh data folder. The engine is
// ticked by hand; scripted input goes through the engine's input hooks.
#include "core/player_data.hpp"
#include "hud/distance_calculator.hpp"
#include "hud/ui_manager.hpp"
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"
#include "platform/terrain.hpp"
#include "platform/ui.hpp"
#include "scenes/run_scene.hpp"
#include "vehicle/booster.hpp"
#include "vehicle/camera_follow.hpp"
#include "vehicle/main_roller.hpp"
#include "vehicle/main_roller_garage.hpp"
#include "vehicle/main_weapon.hpp"
#include "vehicle/rotating_edges.hpp"
#include "vehicle/swipe_control.hpp"
#include "world/ground_destroyer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace runtest {

namespace fs = std::filesystem;

constexpr float kTileLength = 2000;
constexpr float kTileWidth = 40;  // z from -20 to 20 covers the three lanes
constexpr int kTileResolution = 33;

// Road height above the tile's base at tile-local x (flat unless a test shapes it).
using Profile = std::function<float(float x)>;

inline dr::TemplateRef groundTemplate(int index, const Profile& profile, int resolution) {
    return std::make_shared<dr::Template>(dr::Template{
        "Ground" + std::to_string(index),
        [profile, resolution](dr::GameObject& o) {
            auto& t = o.addComponent<dr::Terrain>();
            t.terrainData->setHeightmapResolution(resolution);
            t.terrainData->setSize(dr::Vec3{kTileLength, 50, kTileWidth});
            if (profile) {
                std::vector<float> h(std::size_t(resolution) * std::size_t(resolution));
                for (int r = 0; r < resolution; ++r)
                    for (int c = 0; c < resolution; ++c)
                        h[std::size_t(r * resolution + c)] = profile(kTileLength * float(c) / float(resolution - 1)) / 50;
                t.terrainData->setHeights(0, 0, resolution, resolution, h);
            }
            o.addComponent<dr::TerrainCollider>();
        },
        dr::Vec3{0, 0, -kTileWidth / 2}, dr::kIdentity, "Ground"});
}

class RunFixture : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::path(testing::TempDir()) / ("drumroll_run_" + std::to_string(::getpid())) / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine = std::make_unique<dr::Engine>();
        engine->persistentDataPath = dir.string();
        engine->log.setCapture(true);
        engine->log.setEcho([](const dr::LogEntry&) {});
        engine->inputHooks.push_back([this](dr::Engine& e) {
            if (script) script(e, frameNumber);
            ++frameNumber;
        });
        dr::Engine* eng = engine.get();
        auto run = [this, eng](dr::Engine&) { buildRun(*eng); };
        engine->setBuildList({
            {"MainMenu", [](dr::Engine&) {}},
            {"InfiniteRoll", run},
            {"Garage", [this](dr::Engine& e) { buildGarage(e); }},
            {"InfiniteRoll01", run},
            {"Promo", run},
        });
    }
    void TearDown() override {
        engine.reset();
        fs::remove_all(dir);
    }

    // Builds the scene; creation hooks have run, start-ups wait for the first frame.
    void load(const std::string& scene = "InfiniteRoll") { engine->loadSceneNow(scene); }
    // Loads and runs the start-ups without a physics step.
    void start(const std::string& scene = "InfiniteRoll") {
        load(scene);
        engine->frame(0);
    }
    // The same, with the player's data set up first (as a save file would have it).
    void start(const std::function<void(PlayerData&)>& prepare, const std::string& scene = "InfiniteRoll") {
        load(scene);
        if (PlayerData::Instance(*engine)) prepare(*PlayerData::Instance(*engine));
        engine->frame(0);
    }
    // Frames of exactly one physics step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine->frame(dr::Time::kFixedDelta);
    }

    MainRoller& roller() const { return *engine->findComponent<MainRoller>("MainRoller"); }
    dr::GameObject& rollerObject() const { return *engine->find("MainRoller"); }
    UIManager& ui() const { return *engine->findComponent<UIManager>("UIManager"); }
    MainWeapon& weapon() const { return *engine->findComponent<MainWeapon>("MainWeapon01"); }
    PlayerData& data() const { return *PlayerData::Instance(*engine); }
    DistanceCalculator& distance() const { return *engine->findComponent<DistanceCalculator>("DistanceCalculator"); }
    dr::Vec3 rollerPosition() const { return rollerObject().transform.position(); }
    void placeRoller(dr::Vec3 p) const { rollerObject().transform.setPosition(p); }
    std::vector<dr::GameObject*> tiles() const { return engine->findAllWithTag("Ground"); }
    int logCount(const std::string& text) const { return engine->log.count(text); }

    fs::path dir;
    std::unique_ptr<dr::Engine> engine;
    // Called at the start of every frame with the frame's number (input from a script).
    std::function<void(dr::Engine&, long)> script;
    long frameNumber = 0;
    // Scene options, read when a run scene is built.
    bool withPlayerData = true;
    Profile profile;
    int tileResolution = kTileResolution;

private:
    void buildRun(dr::Engine& e) {
        if (withPlayerData) e.createObject("PlayerData").addComponent<PlayerData>();
        RunContext ctx{e, e.activeSceneName() == "InfiniteRoll01" ? RunLevel::Desert : RunLevel::Forest};
        for (int i = 0; i < 7; ++i) ctx.groundTemplates.push_back(groundTemplate(i, profile, tileResolution));
        ctx.markerTemplate = std::make_shared<dr::Template>(dr::Template{"GroundGeneratingReference", {}});
        dr::GameObject& destroyer = e.createObject("GroundDestroyer");
        destroyer.addComponent<GroundDestroyer>();
        auto& volume = destroyer.addComponent<dr::BoxCollider>();
        volume.isTrigger = true;
        volume.size = dr::Vec3{4, 4, 30};
        ctx.groundDestroyer = &destroyer;
        // The capture scene brings its own ground; the roller makes no first tile there.
        if (e.activeSceneName() == "Promo") e.instantiate(ctx.groundTemplates[0]);
        buildRunVehicle(ctx);
        buildRunHud(ctx);
    }
    void buildGarage(dr::Engine& e) {
        if (withPlayerData) e.createObject("PlayerData").addComponent<PlayerData>();
        e.createObject("GarageModel").addComponent<MainRollerGarage>();
        e.createObject("Booster").addComponent<Booster>();
    }
};

}  // namespace runtest
