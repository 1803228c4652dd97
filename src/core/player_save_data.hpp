#pragma once
// PlayerSaveData: the record stored in the save file, one member per saved PlayerData field.
//
// Member names are the file's own names (`bestScoreValueLv1`, `lvl2Unlocked`); they differ
// from PlayerData's on purpose and are matched to its fields by position in this list, not
// by name. Defaults are PlayerData's initial values, so a member missing from a file keeps
// what a fresh game would have.
#include <cstdint>

class PlayerData;

struct PlayerSaveData {
    int32_t totalCoinsValue = 0;
    float bestScoreValueLv1 = 0;
    float bestScoreValueLv2 = 0;
    float bestScoreValueLv3 = 0;
    float bestScoreValueLv4 = 0;
    float bestScoreValueLv5 = 0;
    float bestScoreValueLv6 = 0;
    float bestScoreValueLv7 = 0;
    float bestScoreValueLv8 = 0;
    float bestScoreValueLv9 = 0;
    float bestScoreValueLv10 = 0;
    bool lvl2Unlocked = false;
    bool lvl3Unlocked = false;
    bool lvl4Unlocked = false;
    bool lvl5Unlocked = false;
    bool lvl6Unlocked = false;
    bool lvl7Unlocked = false;
    bool lvl8Unlocked = false;
    bool lvl9Unlocked = false;
    bool lvl10Unlocked = false;
    int32_t mainoRollerLevel = 1;
    int32_t rotatingEdgesLevel = 1;
    int32_t boosterLevel = 1;
    int32_t mainWeaponLevel = 1;
    float MRPrice = 35;
    float REPrice = 30;
    float boosterPrice = 25;
    float mainWeaponPrice = 20;
    int32_t loginTimes = 0;
    int32_t controlType = 0;
    int32_t cameraLocationID = 0;
    bool activateTutorial = true;
    bool rateDontAsk = false;

    PlayerSaveData() = default;
    explicit PlayerSaveData(const PlayerData& playerData);

    bool operator==(const PlayerSaveData&) const = default;
};

inline constexpr int kSaveMemberCount = 33;

// Calls `visit(name, member)` for every member in file order; `member` is an int32_t,
// float or bool lvalue (const when `record` is).
template <class Record, class Visit>
void forEachSaveMember(Record& record, Visit&& visit) {
    visit("totalCoinsValue", record.totalCoinsValue);
    visit("bestScoreValueLv1", record.bestScoreValueLv1);
    visit("bestScoreValueLv2", record.bestScoreValueLv2);
    visit("bestScoreValueLv3", record.bestScoreValueLv3);
    visit("bestScoreValueLv4", record.bestScoreValueLv4);
    visit("bestScoreValueLv5", record.bestScoreValueLv5);
    visit("bestScoreValueLv6", record.bestScoreValueLv6);
    visit("bestScoreValueLv7", record.bestScoreValueLv7);
    visit("bestScoreValueLv8", record.bestScoreValueLv8);
    visit("bestScoreValueLv9", record.bestScoreValueLv9);
    visit("bestScoreValueLv10", record.bestScoreValueLv10);
    visit("lvl2Unlocked", record.lvl2Unlocked);
    visit("lvl3Unlocked", record.lvl3Unlocked);
    visit("lvl4Unlocked", record.lvl4Unlocked);
    visit("lvl5Unlocked", record.lvl5Unlocked);
    visit("lvl6Unlocked", record.lvl6Unlocked);
    visit("lvl7Unlocked", record.lvl7Unlocked);
    visit("lvl8Unlocked", record.lvl8Unlocked);
    visit("lvl9Unlocked", record.lvl9Unlocked);
    visit("lvl10Unlocked", record.lvl10Unlocked);
    visit("mainoRollerLevel", record.mainoRollerLevel);
    visit("rotatingEdgesLevel", record.rotatingEdgesLevel);
    visit("boosterLevel", record.boosterLevel);
    visit("mainWeaponLevel", record.mainWeaponLevel);
    visit("MRPrice", record.MRPrice);
    visit("REPrice", record.REPrice);
    visit("boosterPrice", record.boosterPrice);
    visit("mainWeaponPrice", record.mainWeaponPrice);
    visit("loginTimes", record.loginTimes);
    visit("controlType", record.controlType);
    visit("cameraLocationID", record.cameraLocationID);
    visit("activateTutorial", record.activateTutorial);
    visit("rateDontAsk", record.rateDontAsk);
}
