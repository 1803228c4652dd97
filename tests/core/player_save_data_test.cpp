// The record's members hold the component's fields by the save file's table, where the
// names differ (bestScoreValueLV1 -> bestScoreValueLv1, LV2Unllocked -> lvl2Unlocked).
#include "core/player_save_data.hpp"

#include "core/player_data.hpp"

#include <gtest/gtest.h>

namespace {

// Checks the copy from PlayerData into PlayerSaveData, the step between the component's fields and
// the save file. Each pair of names is written out by hand, because a loop over the record alone
// could not show a field landing in the wrong member. No engine is needed, as the copy reads
// nothing but the fields.
TEST(PlayerSaveData, CopiesEachFieldIntoItsMember) {
    PlayerData pd;
    pd.totalCoinsValue = 101;
    // Level n gets n + 0.5, so a score in the wrong member tells which level it came from.
    pd.bestScoreValueLV1 = 1.5f;
    pd.bestScoreValueLV2 = 2.5f;
    pd.bestScoreValueLV3 = 3.5f;
    pd.bestScoreValueLV4 = 4.5f;
    pd.bestScoreValueLV5 = 5.5f;
    pd.bestScoreValueLV6 = 6.5f;
    pd.bestScoreValueLV7 = 7.5f;
    pd.bestScoreValueLV8 = 8.5f;
    pd.bestScoreValueLV9 = 9.5f;
    pd.bestScoreValueLV10 = 10.5f;
    // Alternating, so any two neighbours that trade places show.
    pd.LV2Unllocked = true;
    pd.LV4Unllocked = true;
    pd.LV6Unllocked = true;
    pd.LV8Unllocked = true;
    pd.LV10Unllocked = true;
    pd.mainoRollerLevel = 2;
    pd.rotatingEdgesLevel = 3;
    pd.boosterLevel = 4;
    pd.mainWeaponLevel = 5;
    // Each price is its initial value plus one, so a member left at its default shows up.
    pd.MRPrice = 36;
    pd.REPrice = 31;
    pd.boosterPrice = 26;
    pd.mainWeaponPrice = 21;
    pd.loginTimes = 14;
    pd.controlType = 1;
    pd.cameraLocationID = 7;
    // Both this flag and the next are the reverse of their initial values.
    pd.activateTutorial = false;
    pd.rateDontAsk = true;
    pd.temperoryStopRateUs = true;  // not a member

    const PlayerSaveData r(pd);
    EXPECT_EQ(r.totalCoinsValue, 101);
    EXPECT_EQ(r.bestScoreValueLv1, 1.5f);
    EXPECT_EQ(r.bestScoreValueLv2, 2.5f);
    EXPECT_EQ(r.bestScoreValueLv3, 3.5f);
    EXPECT_EQ(r.bestScoreValueLv4, 4.5f);
    EXPECT_EQ(r.bestScoreValueLv5, 5.5f);
    EXPECT_EQ(r.bestScoreValueLv6, 6.5f);
    EXPECT_EQ(r.bestScoreValueLv7, 7.5f);
    EXPECT_EQ(r.bestScoreValueLv8, 8.5f);
    EXPECT_EQ(r.bestScoreValueLv9, 9.5f);
    EXPECT_EQ(r.bestScoreValueLv10, 10.5f);
    EXPECT_TRUE(r.lvl2Unlocked);
    // The odd levels were never set. Taking the flag of level 2 or 4 by mistake would make this
    // true.
    EXPECT_FALSE(r.lvl3Unlocked);
    EXPECT_TRUE(r.lvl4Unlocked);
    EXPECT_FALSE(r.lvl5Unlocked);
    EXPECT_TRUE(r.lvl6Unlocked);
    EXPECT_FALSE(r.lvl7Unlocked);
    EXPECT_TRUE(r.lvl8Unlocked);
    EXPECT_FALSE(r.lvl9Unlocked);
    EXPECT_TRUE(r.lvl10Unlocked);
    EXPECT_EQ(r.mainoRollerLevel, 2);
    EXPECT_EQ(r.rotatingEdgesLevel, 3);
    EXPECT_EQ(r.boosterLevel, 4);
    EXPECT_EQ(r.mainWeaponLevel, 5);
    EXPECT_EQ(r.MRPrice, 36);
    EXPECT_EQ(r.REPrice, 31);
    EXPECT_EQ(r.boosterPrice, 26);
    EXPECT_EQ(r.mainWeaponPrice, 21);
    EXPECT_EQ(r.loginTimes, 14);
    EXPECT_EQ(r.controlType, 1);
    EXPECT_EQ(r.cameraLocationID, 7);
    EXPECT_FALSE(r.activateTutorial);
    EXPECT_TRUE(r.rateDontAsk);
}

TEST(PlayerSaveData, AFreshRecordHoldsTheGamesInitialValues) {
    // A member missing from a file falls back to its initial value, so the component and the
    // record have to agree on what that is.
    EXPECT_EQ(PlayerSaveData(PlayerData{}), PlayerSaveData{});
}

}  // namespace
