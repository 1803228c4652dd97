#pragma once
// A small run scene for the actors: the roller (a stand-in that neither drives nor drains
// unless a test switches it on), its blades, the HUD, the score counter, the player data
// and the shared sound list.
#include "core/player_data.hpp"
#include "hud/distance_calculator.hpp"
#include "hud/ui_manager.hpp"
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"
#include "vehicle/main_roller.hpp"
#include "vehicle/main_weapon.hpp"
#include "vehicle/rotating_edges.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace actortest {

constexpr float kRecovery = 0.75f;  // roller health each zombie hit gives back in these tests

inline dr::TemplateRef plainTemplate(const std::string& name, std::function<void(dr::GameObject&)> build = {}) {
    auto t = std::make_shared<dr::Template>();
    t->name = name;
    t->build = std::move(build);
    return t;
}

class ActorTest : public testing::Test {
protected:
    void SetUp() override { makeScene(); }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(dataDir);
    }

    void makeScene(const std::string& sceneName = "InfiniteRoll") {
        engine.reset();
        dataDir = std::filesystem::path(testing::TempDir()) / ("drumroll_actors_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir);
        engine = std::make_unique<dr::Engine>();
        engine->persistentDataPath = dataDir.string();
        engine->log.setCapture(true);
        engine->log.setEcho([](const dr::LogEntry&) {});
        engine->setBuildList({{sceneName, [](dr::Engine&) {}}});
        engine->loadSceneNow(sceneName);

        dr::Engine& e = *engine;
        playerData = e.spawn("PlayerData", [](dr::GameObject& g) { g.addComponent<PlayerData>(); }).getComponent<PlayerData>();
        rollerObject = &e.spawn("MainRoller", [](dr::GameObject& g) {
            g.tag = "Player";
            g.addComponent<MainRoller>().enabled = false;
        });
        roller = rollerObject->getComponent<MainRoller>();
        edges = e.spawn("RotatingEdge1", [](dr::GameObject& g) { g.addComponent<RotatingEdges>(); }).getComponent<RotatingEdges>();
        weapon = e.spawn("MainWeapon01", [](dr::GameObject& g) { g.addComponent<MainWeapon>(); }).getComponent<MainWeapon>();
        ui = e.spawn("UIManager", [](dr::GameObject& g) { g.addComponent<UIManager>(); }).getComponent<UIManager>();
        score = e.spawn("DistanceCalculator", [](dr::GameObject& g) { g.addComponent<DistanceCalculator>(); })
                    .getComponent<DistanceCalculator>();
        sounds = e.spawn("SoundsEffects", [](dr::GameObject& g) {
                      for (int i = 0; i < 5; ++i) g.addComponent<dr::AudioSource>();
                  }).getComponents<dr::AudioSource>();
        e.frame(0);  // start-ups: the roller's level table, then the HUD's start values
        edges->mainRollerHealthRecovery = kRecovery;
        roller->uiManager = ui;
        ui->startHealth = 100;
        ui->startBoosterStorage = 40;
        roller->health = 50;
    }

    // Objects alive now whose name starts with `prefix`.
    std::vector<dr::GameObject*> named(const std::string& prefix) const {
        std::vector<dr::GameObject*> out;
        for (auto& o : engine->objects())
            if (o->life()->alive && !o->isMarkedForDestroy() && o->name.rfind(prefix, 0) == 0) out.push_back(o.get());
        return out;
    }

    // The roller as the solid other side of a contact.
    dr::Collision rollerContact() const { return dr::Collision{nullptr, rollerObject}; }

    std::filesystem::path dataDir;
    std::unique_ptr<dr::Engine> engine;
    PlayerData* playerData = nullptr;
    dr::GameObject* rollerObject = nullptr;
    MainRoller* roller = nullptr;
    RotatingEdges* edges = nullptr;
    MainWeapon* weapon = nullptr;
    UIManager* ui = nullptr;
    DistanceCalculator* score = nullptr;
    std::vector<dr::AudioSource*> sounds;
};

}  // namespace actortest
