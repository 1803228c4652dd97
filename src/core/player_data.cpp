/*
 * Keeps the player's progress in one object that outlives scene changes, and copies it to and from
 * the save. The first instance created claims the engine's shared slot, and the other callbacks do
 * nothing on an instance that doesn't hold it. Progress is loaded at start, drawn into the
 * optional UI texts each frame, and saved when the game goes to the background or quits.
 */
#include "core/player_data.hpp"

#include "core/saving_data_system.hpp"
#include "platform/engine.hpp"
#include "platform/math.hpp"
#include "platform/ui.hpp"

#include <cstdio>
#include <limits>
#include <string>

namespace {

// Counts stop at the top instead of overflowing (a save file may hold any value).
void addOne(int32_t& count) {
    if (count < std::numeric_limits<int32_t>::max()) count++;
}

}  // namespace

// Returns a reference to the engine's slot, not a copy, so onCreate can fill it and onDestroy can
// empty it through this call.
dr::Ref<PlayerData>& PlayerData::Instance(dr::Engine& engine) { return engine.single<PlayerData>(); }

bool PlayerData::isInstance() const { return Instance(engine()).get() == this; }

void PlayerData::onCreate() {
    auto& instance = Instance(engine());
    if (!instance) {
        engine().dontDestroyOnLoad(gameObject());
        instance = this;
    } else if (!isInstance()) {
        // A scene brought its own copy: the first one stays, this one goes without loading.
        engine().destroy(gameObject());
    }
}

void PlayerData::onStart() {
    // A duplicate may still get callbacks after asking to be destroyed, so each one checks
    // ownership first.
    if (!isInstance()) return;
    // Only a game start that found a save counts.
    if (LoadPlayerData()) addOne(loginTimes);
}

void PlayerData::onFrame() {
    if (!isInstance()) return;
    showTotalCoins();
    showBestScoreObject();
    showBestScore();
}

void PlayerData::onDestroy() {
    // Without the check, a departing duplicate would empty the slot that the surviving instance
    // holds.
    if (isInstance()) Instance(engine()).reset();
}

void PlayerData::onBackground(bool inBackground) {
    if (inBackground && isInstance()) SavePlayerData();
}

void PlayerData::onQuit() {
    if (isInstance()) SavePlayerData();
}

void PlayerData::showTotalCoins() {
    if (totalCoinsText) shownCoins.show(totalCoinsText->text, totalCoinsValue, [](int32_t v) { return std::to_string(v); });
}

void PlayerData::showBestScoreObject() {
    if (!bestScoreTextObject) return;
    const std::string& scene = engine().activeSceneName();
    bool wanted = scene != "Garage" && scene != "MainMenu";
    // Switches the object only when its state differs, not on every frame.
    if (bestScoreTextObject->activeSelf() != wanted) bestScoreTextObject->setActive(wanted);
}

void PlayerData::showBestScore() {
    if (!bestScoreText) return;
    const std::string& scene = engine().activeSceneName();
    float best;
    if (scene == "InfiniteRoll")
        best = bestScoreValueLV1;
    else if (scene == "InfiniteRoll01")
        best = bestScoreValueLV2;
    else
        return;
    // Halves go to the even neighbour: 2.5 shows as "2" and 3.5 as "4".
    shownBest.show(bestScoreText->text, best, [](float v) {
        // "%.0f" prints any float's whole value without overflow; + 0.0 turns -0 into 0.
        char buf[64];
        // The largest float has 39 digits, so 64 bytes are enough.
        std::snprintf(buf, sizeof buf, "%.0f", dr::roundHalfEven(v) + 0.0);
        return std::string(buf);
    });
}

void PlayerData::SavePlayerData() {
    if (SavingDataSystem::SavePlayerData(engine(), *this))
        engine().log.info("Game Saved");
    else
        addOne(failedSaves);
}

bool PlayerData::LoadPlayerData() {
    std::optional<PlayerSaveData> loaded = SavingDataSystem::LoadPlayerData(engine());
    // Without a save, this returns before touching any field, so the current values stand and
    // onStart doesn't count a login.
    if (!loaded) return false;
    const PlayerSaveData& r = *loaded;
    totalCoinsValue = r.totalCoinsValue;
    bestScoreValueLV1 = r.bestScoreValueLv1;
    bestScoreValueLV2 = r.bestScoreValueLv2;
    bestScoreValueLV3 = r.bestScoreValueLv3;
    bestScoreValueLV4 = r.bestScoreValueLv4;
    bestScoreValueLV5 = r.bestScoreValueLv5;
    bestScoreValueLV6 = r.bestScoreValueLv6;
    bestScoreValueLV7 = r.bestScoreValueLv7;
    bestScoreValueLV8 = r.bestScoreValueLv8;
    bestScoreValueLV9 = r.bestScoreValueLv9;
    bestScoreValueLV10 = r.bestScoreValueLv10;
    LV2Unllocked = r.lvl2Unlocked;
    LV3Unllocked = r.lvl3Unlocked;
    LV4Unllocked = r.lvl4Unlocked;
    LV5Unllocked = r.lvl5Unlocked;
    LV6Unllocked = r.lvl6Unlocked;
    LV7Unllocked = r.lvl7Unlocked;
    LV8Unllocked = r.lvl8Unlocked;
    LV9Unllocked = r.lvl9Unlocked;
    LV10Unllocked = r.lvl10Unlocked;
    mainoRollerLevel = r.mainoRollerLevel;
    rotatingEdgesLevel = r.rotatingEdgesLevel;
    boosterLevel = r.boosterLevel;
    mainWeaponLevel = r.mainWeaponLevel;
    MRPrice = r.MRPrice;
    REPrice = r.REPrice;
    boosterPrice = r.boosterPrice;
    mainWeaponPrice = r.mainWeaponPrice;
    // Overwrites the count, so onStart must add its one after loading: a stored 4 becomes 5.
    loginTimes = r.loginTimes;
    controlType = r.controlType;
    cameraLocationID = r.cameraLocationID;
    activateTutorial = r.activateTutorial;
    rateDontAsk = r.rateDontAsk;
    return true;
}

// These five raise a single counter by one, up to the int32_t maximum. They neither change coins
// or prices in exchange nor save.
void PlayerData::UpdateTotalCoins() { addOne(totalCoinsValue); }
void PlayerData::upgradeMainRoller() { addOne(mainoRollerLevel); }
void PlayerData::upgradeRotitingEdges() { addOne(rotatingEdgesLevel); }
void PlayerData::upgradeBooster() { addOne(boosterLevel); }
void PlayerData::upgradeMainWeapon() { addOne(mainWeaponLevel); }
