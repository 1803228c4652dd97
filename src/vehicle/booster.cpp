#include "vehicle/booster.hpp"

#include "core/player_data.hpp"
#include "platform/interpolation.hpp"
#include "hud/ui_manager.hpp"
#include "vehicle/level_tables.hpp"
#include "vehicle/main_roller.hpp"

namespace {

constexpr float kBehind = 3;       // units behind the drum's centre along x
constexpr float kRideHeight = 0.25f;  // above the drum's centre while following

}  // namespace

void Booster::onStart() {
    dr::Engine& e = engine();
    // 1.
    playerData = e.findComponent<PlayerData>("PlayerData");
    if (playerData) boosterLevel = playerData->boosterLevel;
    // 2.
    mainRollerScript = e.findComponent<MainRoller>("MainRoller");
    // 3.
    if (e.activeSceneName() != "Garage") {
        uiManager = e.findComponent<UIManager>("UIManager");
        e.log.info("UI Manager called");
    }
    // 4.
    BoosterUpgrades();
    // 5.
    if (mainRoller) {
        const dr::Vec3 p = mainRoller->transform.position();
        transform().setPosition(dr::Vec3{p.x - kBehind, p.y, p.z});
        // Placed from the drum every frame: drawn with the drum between physics steps.
        e.interpolation().drawWith(gameObject(), *mainRoller);
    }
}

void Booster::onFrame() {
    if (!mainRoller) return;
    const dr::Vec3 p = mainRoller->transform.position();
    transform().setPosition(dr::Vec3{p.x - kBehind, p.y + kRideHeight, p.z});
}

void Booster::BoosterUpgrades() {
    const leveltables::BoosterRow* row = leveltables::boosterLevel(boosterLevel);
    // Without a run vehicle (the garage shows only a model) there is nothing to write.
    if (!row || !mainRollerScript) return;
    mainRollerScript->boosterForce = row->boosterForce;
    mainRollerScript->boostingStorage = row->boostingStorage;
    if (uiManager) uiManager->startBoosterStorage = row->boostingStorage;
}
