#pragma once
// PlayerData: the one store of the player's progress and preferences.
//
// A component on the object "PlayerData". The first one created in an engine survives every
// scene load and becomes that engine's `Instance`; a later copy brought by another scene
// destroys itself at creation. Other components look the object up by name (or use
// `Instance`), keep the reference and read and write the public fields directly.
#include "platform/object.hpp"
#include "platform/shown_text.hpp"

#include <cstdint>

namespace dr {
class Engine;
class Text;
}

class PlayerData : public dr::Component {
public:
    // The engine's one surviving instance; reads empty once its object is removed.
    static dr::Ref<PlayerData>& Instance(dr::Engine& engine);

    int32_t totalCoinsValue = 0;  // the blood balance, in coins
    float bestScoreValueLV1 = 0;  // forest, "InfiniteRoll"
    float bestScoreValueLV2 = 0;  // desert, "InfiniteRoll01"
    // Levels 3 to 10 are reserved: loaded and saved unchanged.
    float bestScoreValueLV3 = 0;
    float bestScoreValueLV4 = 0;
    float bestScoreValueLV5 = 0;
    float bestScoreValueLV6 = 0;
    float bestScoreValueLV7 = 0;
    float bestScoreValueLV8 = 0;
    float bestScoreValueLV9 = 0;
    float bestScoreValueLV10 = 0;
    bool LV2Unllocked = false;
    bool LV3Unllocked = false;
    bool LV4Unllocked = false;
    bool LV5Unllocked = false;
    bool LV6Unllocked = false;
    bool LV7Unllocked = false;
    bool LV8Unllocked = false;
    bool LV9Unllocked = false;
    bool LV10Unllocked = false;
    // Upgrade levels, 1 to 15 (the garage enforces the top).
    int32_t mainoRollerLevel = 1;
    int32_t rotatingEdgesLevel = 1;
    int32_t boosterLevel = 1;
    int32_t mainWeaponLevel = 1;
    // Prices in blood of the next upgrade of each line.
    float MRPrice = 35;
    float REPrice = 30;
    float boosterPrice = 25;
    float mainWeaponPrice = 20;
    int32_t loginTimes = 0;        // game starts that found a save file, plus ad rewards
    int32_t controlType = 0;       // 0 swipes, 1 on-screen buttons
    int32_t cameraLocationID = 0;  // 0 behind the roller, 1 at its side
    bool activateTutorial = true;
    bool rateDontAsk = false;
    bool temperoryStopRateUs = false;  // never saved: false at every game start
    int32_t failedSaves = 0;           // never saved: save points whose file could not be written
    dr::Ref<dr::Text> totalCoinsText;            // optional: shows totalCoinsValue
    dr::Ref<dr::Text> bestScoreText;             // optional: the current level's best score
    dr::Ref<dr::GameObject> bestScoreTextObject;  // shown in run scenes only


    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;
    // A phone may end an app in the background without another word, and quitting keeps
    // what was earned: both save.
    void onBackground(bool inBackground) override;
    void onQuit() override;

    // Writes the save file; logs "Game Saved" only when the file was written, and counts
    // the save point in `failedSaves` when it was not.
    void SavePlayerData();
    // Applies the save file's record; false (and nothing changed) when none could be read.
    bool LoadPlayerData();
    void UpdateTotalCoins();
    // No bound is checked here: the garage refuses an upgrade at level 15.
    void upgradeMainRoller();
    void upgradeRotitingEdges();
    void upgradeBooster();
    void upgradeMainWeapon();

private:
    bool isInstance() const;
    void showTotalCoins();
    void showBestScoreObject();
    void showBestScore();
    // What the frame hook last wrote into each text.
    dr::ShownText<int32_t> shownCoins;
    dr::ShownText<float> shownBest;
};
