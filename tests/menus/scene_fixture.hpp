#pragma once
// A headless game on a fresh data folder with the game's build list: write a save, load a
// scene, tick it, and press its buttons by their operation names as a player would.
#include "core/player_data.hpp"
#include "core/saving_data_system.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "scenes/build_list.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/test_dir.hpp"

namespace scenetest {

namespace fs = std::filesystem;

class SceneTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::freshTestDir("drumroll_scenes");
        startGame();
    }
    void TearDown() override {
        engine.reset();
        fs::remove_all(dir);
    }

    // A new game start on the same data folder.
    void startGame() {
        engine.reset();
        engine = std::make_unique<dr::Engine>();
        engine->persistentDataPath = dir.string();
        engine->setBuildList(gameBuildList());
        engine->log.setCapture(true);
        engine->log.setEcho([](const dr::LogEntry&) {});
    }

    // Writes a save file made from fresh player data changed by `edit`. The game start that
    // reads it counts one more login.
    void writeSave(const std::function<void(PlayerData&)>& edit) {
        PlayerData p;
        edit(p);
        ASSERT_TRUE(SavingDataSystem::SavePlayerData(*engine, p));
    }
    void deleteSave() { fs::remove(SavingDataSystem::savePath(dir.string())); }
    std::optional<PlayerSaveData> readSave() { return SavingDataSystem::LoadPlayerData(*engine); }

    // Loads a scene and runs its first frame (start-ups and the save's load).
    void load(const std::string& scene) {
        engine->loadSceneNow(scene);
        engine->frames(1);
    }

    PlayerData& player() { return *PlayerData::Instance(*engine); }

    template <class T>
    T& component(const std::string& objectName) {
        T* c = engine->findComponent<T>(objectName);
        if (!c) throw std::runtime_error("no component on " + objectName);
        return *c;
    }
    template <class T>
    T& only() {
        auto all = engine->allComponents<T>();
        if (all.size() != 1) throw std::runtime_error("expected exactly one component");
        return *all.front();
    }
    dr::GameObject& object(const std::string& name) {
        dr::GameObject* o = engine->find(name);
        if (!o) throw std::runtime_error("no active object " + name);
        return *o;
    }

    // The button bound to `operation` (and `argument`, when given), active or not.
    dr::Button& button(const std::string& operation, const std::string& argument = {}) {
        for (dr::Button* b : engine->allComponents<dr::Button>())
            if (b->hasOperation(operation, argument)) return *b;
        throw std::runtime_error("no button for " + operation);
    }
    void press(const std::string& operation, const std::string& argument = {}) { button(operation, argument).press(); }

    int logCount(const std::string& text) const { return engine->log.count(text); }

    fs::path dir;
    std::unique_ptr<dr::Engine> engine;
};

}  // namespace scenetest
