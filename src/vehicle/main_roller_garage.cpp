/*
 * Gives the garage model its level from PlayerData, then its values and looks from the same level
 * table and dressing code as the run's drum.
 */
#include "vehicle/main_roller_garage.hpp"

#include "core/player_data.hpp"
#include "vehicle/level_tables.hpp"

namespace {

constexpr float kGarageForwardForce = 4000;  // the model's force at every level

}  // namespace

void MainRollerGarage::onStart() {
    playerData = engine().findComponent<PlayerData>("PlayerData");
    if (playerData) mainRollerLevel = playerData->mainoRollerLevel;
    MainRollerUpgrades();
}

void MainRollerGarage::MainRollerUpgrades() {
    const leveltables::RollerRow* row = leveltables::rollerLevel(mainRollerLevel);
    if (!row) return;
    // The row's own forward force is not used for this model.
    forwardForce = kGarageForwardForce;
    health = row->health;
    fuelStorage = row->fuelStorage;
    leveltables::dressDrum(*this, row->tyre, row->anchors, row->surface);
}
