// PlayerData as the game sees it: one surviving instance, loaded at start, saved on request,
// driving the coin and best-score labels.
#include "core/player_data.hpp"

#include "core/core_fixture.hpp"
#include "core/save_codec.hpp"
#include "platform/ui.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using coretest::CoreTest;
using dr::LogLevel;
namespace fs = std::filesystem;

// Runs PlayerData inside an engine with a save file on disk, and checks both the component's
// fields and what the file holds. The usual path is startPlayerData, a change to the fields,
// SavePlayerData, then restartEngine and a second startPlayerData that must find what the first
// one wrote. After a restart the tests take a new reference and leave the old one alone. The
// derived fixtures add a build list of scenes, then labels that outlive scene changes, so the
// single-instance rule and the per-frame label updates can be checked across loads.
class PlayerDataTest : public CoreTest {
protected:
    // Decodes the file directly instead of starting another PlayerData, because a start changes
    // loginTimes and would hide what was written. An unreadable file records a failure and yields
    // a fresh record, so the calling test goes on without touching an empty optional.
    PlayerSaveData fileRecord() {
        const auto bytes = readBytes(savePath());
        auto r = decodeSave(bytes.data(), bytes.size());
        EXPECT_TRUE(r);
        return r.value_or(PlayerSaveData{});
    }
};

TEST_F(PlayerDataTest, FirstStartWithoutAFileRunsOnInitialValues) {
    PlayerData& pd = startPlayerData();
    EXPECT_EQ(PlayerData::Instance(*engine).get(), &pd);
    EXPECT_TRUE(pd.gameObject().survivesSceneLoad());
    // The component's fields against a fresh record: the initial values, member by member.
    EXPECT_EQ(PlayerSaveData(pd), PlayerSaveData{});
    EXPECT_EQ(pd.totalCoinsValue, 0);
    EXPECT_EQ(pd.mainoRollerLevel, 1);
    EXPECT_EQ(pd.MRPrice, 35);
    EXPECT_EQ(pd.REPrice, 30);
    EXPECT_EQ(pd.boosterPrice, 25);
    EXPECT_EQ(pd.mainWeaponPrice, 20);
    EXPECT_TRUE(pd.activateTutorial);
    // Checked on its own because the save record has no member for this flag, so the comparison of
    // whole records cannot see it.
    EXPECT_FALSE(pd.temperoryStopRateUs);
    EXPECT_EQ(pd.loginTimes, 0);
    // Later tests look for the absence of this same message to show that no load met a missing
    // file.
    EXPECT_TRUE(logged(LogLevel::Info, "Save file not found in: " + savePath()));
}

TEST_F(PlayerDataTest, GameStartsAreCountedOnlyWhenASaveWasFound) {
    EXPECT_EQ(startPlayerData().loginTimes, 0);
    PlayerData::Instance(*engine)->SavePlayerData();
    EXPECT_TRUE(logged(LogLevel::Info, "Game Saved"));
    // Saving does not count a start: the file holds the 0 that was in memory.
    EXPECT_EQ(fileRecord().loginTimes, 0);

    restartEngine();
    // The file is found this time, so the 0 read from it becomes 1.
    EXPECT_EQ(startPlayerData().loginTimes, 1);
    // Counted in memory only until the next save.
    restartEngine();
    // The file still says 0, so this start arrives at 0 + 1 again. A 2 here would mean that
    // loading had also written the file.
    EXPECT_EQ(startPlayerData().loginTimes, 1);
}

TEST_F(PlayerDataTest, ProgressComesBackAfterARestart) {
    PlayerData& pd = startPlayerData();
    pd.totalCoinsValue = 1234;
    pd.bestScoreValueLV1 = 99.5f;
    pd.LV2Unllocked = true;
    pd.boosterLevel = 15;
    pd.temperoryStopRateUs = true;
    pd.SavePlayerData();

    restartEngine();
    PlayerData& again = startPlayerData();
    EXPECT_EQ(again.totalCoinsValue, 1234);
    EXPECT_EQ(again.bestScoreValueLV1, 99.5f);
    EXPECT_TRUE(again.LV2Unllocked);
    EXPECT_EQ(again.boosterLevel, 15);
    // It was true when the save was made, but it is not part of the record, so a new start has it
    // back at false.
    EXPECT_FALSE(again.temperoryStopRateUs);
}

TEST_F(PlayerDataTest, LoadAppliesEveryMemberToItsField) {
    PlayerSaveData r;
    int n = 0;
    forEachSaveMember(r, [&](const char*, auto& field) {
        ++n;
        using T = std::remove_reference_t<decltype(field)>;
        // Bools alternate and numbers follow 3n + 1, which moves every number off its initial
        // value. loginTimes is the 29th member, so the file holds 88 and the started component
        // must show 89.
        if constexpr (std::is_same_v<T, bool>) field = n % 2 == 0;
        else field = static_cast<T>(n * 3 + 1);
    });
    writeBytes(savePath(), encodeSave(r, "Drumroll"));
    PlayerData& pd = startPlayerData();
    PlayerSaveData expected = r;
    expected.loginTimes++;  // this start counted
    EXPECT_EQ(PlayerSaveData(pd), expected);
}

TEST_F(PlayerDataTest, MissingMemberKeepsItsInitialValue) {
    // The whole file but the member "MRPrice", built by hand.
    PlayerSaveData r;
    r.totalCoinsValue = 9;
    // Different from the initial 35, so a 35 at the end can only come from the member being
    // absent, not from the file.
    r.MRPrice = 80;
    std::vector<uint8_t> bytes = encodeSave(r, "Drumroll");
    // Rebuilt without MRPrice: name at 490 (8 bytes), its type bytes at 604 + 24 and
    // 637 + 24, its value at 743 (4 bytes); the member count at 106 drops to 32.
    std::vector<uint8_t> cut;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // MRPrice has index 24, hence the + 24 in both runs of type bytes. The name takes 8 bytes
        // (length prefix and 7 letters), the types 1 each and the value 4, so 14 bytes go and 774
        // become 760.
        bool dropped = (i >= 490 && i < 498) || i == 604 + 24 || i == 637 + 24 || (i >= 743 && i < 747);
        if (!dropped) cut.push_back(bytes[i]);
    }
    // Every cut lies behind offset 106, so the count has not moved, and its low byte alone held
    // the 33. Left at 33, the reader would take the first type byte for the start of one more
    // name.
    cut[106] = 32;
    writeBytes(savePath(), cut);
    PlayerData& pd = startPlayerData();
    EXPECT_EQ(pd.totalCoinsValue, 9);
    EXPECT_EQ(pd.MRPrice, 35);
    // A file with a member missing still counts as a save that was found.
    EXPECT_EQ(pd.loginTimes, 1);
}

TEST_F(PlayerDataTest, UnreadableFileLeavesInitialValuesAndIsNotCounted) {
    PlayerSaveData r;
    r.totalCoinsValue = 500;
    std::vector<uint8_t> bytes = encodeSave(r, "Drumroll");
    // 700 falls among the values, which start at 674, so the names, the types and the 500 coins
    // are all still there to be read.
    bytes.resize(700);  // an interrupted save
    writeBytes(savePath(), bytes);
    PlayerData& pd = startPlayerData();
    // Nothing from the readable front part may reach the fields, neither the 500 coins nor a
    // counted start.
    EXPECT_EQ(PlayerSaveData(pd), PlayerSaveData{});
    // The file exists, so this case must not be reported as a missing one.
    EXPECT_FALSE(engine->log.contains("Save file not found in: " + savePath()));
}

TEST_F(PlayerDataTest, OperationsAddOneToTheirField) {
    PlayerData& pd = startPlayerData();
    struct Case {
        const char* what;
        // Pointers to members let one loop check each operation against the field it belongs to.
        void (PlayerData::*op)();
        int32_t PlayerData::*field;
    };
    const Case cases[] = {
        {"UpdateTotalCoins", &PlayerData::UpdateTotalCoins, &PlayerData::totalCoinsValue},
        {"upgradeMainRoller", &PlayerData::upgradeMainRoller, &PlayerData::mainoRollerLevel},
        {"upgradeRotitingEdges", &PlayerData::upgradeRotitingEdges, &PlayerData::rotatingEdgesLevel},
        {"upgradeBooster", &PlayerData::upgradeBooster, &PlayerData::boosterLevel},
        {"upgradeMainWeapon", &PlayerData::upgradeMainWeapon, &PlayerData::mainWeaponLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayerSaveData before(pd);
        const int32_t was = pd.*c.field;
        (pd.*c.op)();
        EXPECT_EQ(pd.*c.field, was + 1);
        (pd.*c.op)();
        EXPECT_EQ(pd.*c.field, was + 2);
        // With the one field put back, for example 1, 3, then 1 again, the whole record must equal
        // the earlier copy, which exposes an operation that also touches a neighbour.
        pd.*c.field = was;
        EXPECT_EQ(PlayerSaveData(pd), before);  // nothing else moved
        // A value from a tampered save stays at the top instead of wrapping.
        pd.*c.field = std::numeric_limits<int32_t>::max();
        (pd.*c.op)();
        // Adding one to the largest int32_t would be signed overflow, which C++ leaves undefined,
        // so the operations have to stop at the maximum.
        EXPECT_EQ(pd.*c.field, std::numeric_limits<int32_t>::max());
        pd.*c.field = was;
    }
}

TEST_F(PlayerDataTest, FailedSaveKeepsTheOldFileAndTheValues) {
    PlayerData& pd = startPlayerData();
    pd.totalCoinsValue = 10;
    pd.SavePlayerData();
    const auto before = readBytes(savePath());
    engine->log.clear();

    pd.totalCoinsValue = 20;
    {
        // The block limits the simulated failure to this one save, since the test reads and writes
        // files again afterwards.
        coretest::DiskFull full;  // the temporary cannot be written
        pd.SavePlayerData();
    }
    EXPECT_EQ(pd.failedSaves, 1);
    EXPECT_FALSE(engine->log.contains("Game Saved"));
    EXPECT_TRUE(loggedAtLevel(LogLevel::Error));
    // Byte for byte the file with 10 coins, while memory keeps the 20, so a later save can still
    // store them.
    EXPECT_EQ(readBytes(savePath()), before);
    EXPECT_EQ(pd.totalCoinsValue, 20);

    // A data folder under a regular file cannot be made at all.
    engine->log.clear();
    writeBytes(dir / "plain", {0});
    // SavePlayerData takes the folder from the engine when it saves, so a change after the start
    // takes effect here.
    engine->persistentDataPath = (dir / "plain" / "sub").string();
    pd.SavePlayerData();
    EXPECT_FALSE(engine->log.contains("Game Saved"));
    EXPECT_TRUE(loggedAtLevel(LogLevel::Error));
    EXPECT_EQ(pd.totalCoinsValue, 20);
    // The counter adds up over failures of different kinds: one from the full disk, one from the
    // folder.
    EXPECT_EQ(pd.failedSaves, 2);
}

// Scenes of the build list; the menu and the garage each bring their own "PlayerData".
class PlayerDataScenesTest : public PlayerDataTest {
protected:
    void SetUp() override {
        PlayerDataTest::SetUp();
        // The build list keeps this function beyond SetUp, so it captures the fixture and no local
        // variables.
        auto withPlayerData = [this](dr::Engine& e) {
            dr::Text& text = e.spawn("CoinsLabel", {}).addComponent<dr::Text>();
            // The component gets its label in the same callback that adds it, so a newcomer has a
            // label it could draw on if it stayed.
            e.spawn("PlayerData", [&](dr::GameObject& o) { o.addComponent<PlayerData>().totalCoinsText = &text; });
            newcomerLabels.push_back(&text);
        };
        auto empty = [](dr::Engine&) {};
        engine->setBuildList({{"MainMenu", withPlayerData},
                              {"InfiniteRoll", empty},
                              {"Garage", withPlayerData},
                              {"InfiniteRoll01", empty},
                              {"Promo", empty}});
    }
    // One entry for each load of a scene with a PlayerData, in load order. They are Refs because a
    // label goes away with its scene and the fixture must be able to ask whether it still exists.
    std::vector<dr::Ref<dr::Text>> newcomerLabels;
};

TEST_F(PlayerDataScenesTest, ASecondPlayerDataRemovesItselfWithoutLoading) {
    engine->loadSceneNow("MainMenu");
    engine->frames(1);
    PlayerData* first = PlayerData::Instance(*engine).get();
    ASSERT_NE(first, nullptr);
    first->totalCoinsValue = 321;  // unsaved
    // The first start found no file and logged that. Without this clear, the check for the message
    // below would meet the old entry.
    engine->log.clear();

    engine->loadScene("Garage");
    // Several frames, so that both the requested scene change and the newcomer's removal are over
    // before anything is checked.
    engine->frames(3);
    EXPECT_EQ(PlayerData::Instance(*engine).get(), first);
    // Exactly one component is left in the whole engine, so the newcomer is gone and not merely
    // idle.
    EXPECT_EQ(engine->allComponents<PlayerData>(), std::vector<PlayerData*>{first});
    EXPECT_EQ(engine->findComponent<PlayerData>("PlayerData"), first);
    EXPECT_EQ(first->totalCoinsValue, 321);
    // There is no file on disk, so a newcomer that tried to load would have logged this.
    EXPECT_FALSE(engine->log.contains("Save file not found in: " + savePath()));
    // The newcomer never drew its label; the first one's label went with the menu scene.
    ASSERT_EQ(newcomerLabels.size(), 2u);
    // The label must still exist, otherwise its empty text would prove nothing.
    ASSERT_TRUE(newcomerLabels[1]);
    EXPECT_EQ(newcomerLabels[1]->text, "");
}

TEST_F(PlayerDataTest, InstanceEmptiesWhenItsObjectGoes) {
    PlayerData& pd = startPlayerData();
    engine->destroy(pd.gameObject());
    // Destruction is completed by the frame, so the instance is asked for only after it.
    engine->frames(1);
    EXPECT_FALSE(PlayerData::Instance(*engine));
    // The next one becomes the instance in its turn.
    PlayerData& next = startPlayerData();
    EXPECT_EQ(PlayerData::Instance(*engine).get(), &next);
}

TEST_F(PlayerDataTest, EachEngineHasItsOwnInstance) {
    // Two games side by side (a parallel simulation): neither's PlayerData gives way to the
    // other's, and each engine's instance is its own.
    PlayerData& mine = startPlayerData();
    dr::Engine other;
    // Both engines share one data folder, so only the engine can tell the two instances apart.
    other.persistentDataPath = dir.string();
    other.log.setCapture(true);
    // An echo that does nothing keeps the second engine's log out of the test output.
    other.log.setEcho([](const dr::LogEntry&) {});
    dr::GameObject& o = other.spawn("PlayerData", [](dr::GameObject& g) { g.addComponent<PlayerData>(); });
    other.frames(1);
    PlayerData* theirs = o.getComponent<PlayerData>();
    // A PlayerData that finds another one in its own engine removes itself, so a mark here would
    // mean it had seen the first engine's.
    EXPECT_FALSE(o.isMarkedForDestroy());
    EXPECT_EQ(PlayerData::Instance(other).get(), theirs);
    EXPECT_EQ(PlayerData::Instance(*engine).get(), &mine);
    other.destroy(o);
    other.frames(1);
    EXPECT_FALSE(PlayerData::Instance(other));
    // Emptying one engine's instance must leave the other's in place.
    EXPECT_EQ(PlayerData::Instance(*engine).get(), &mine);
}

class PlayerDataLabelsTest : public PlayerDataScenesTest {
protected:
    void SetUp() override {
        PlayerDataScenesTest::SetUp();
        // Spawned before any scene is loaded, so this is the instance, and the ones that MainMenu
        // and Garage bring give way to it.
        dr::GameObject& o = engine->spawn("PlayerData", [](dr::GameObject& g) { g.addComponent<PlayerData>(); });
        pd = o.getComponent<PlayerData>();
        bestObject = &engine->createObject("BestScore");
        // PlayerData survives scene loads by itself, but a plain object does not. Without this the
        // pointers below would dangle after the first load.
        engine->dontDestroyOnLoad(*bestObject);
        best = &bestObject->addComponent<dr::Text>();
        dr::GameObject& coinsObject = engine->createObject("Coins");
        engine->dontDestroyOnLoad(coinsObject);
        coins = &coinsObject.addComponent<dr::Text>();
        pd->bestScoreText = best;
        pd->bestScoreTextObject = bestObject;
        pd->totalCoinsText = coins;
    }
    PlayerData* pd = nullptr;
    dr::GameObject* bestObject = nullptr;
    dr::Text* best = nullptr;
    dr::Text* coins = nullptr;
};

TEST_F(PlayerDataLabelsTest, BestScoreRoundsHalvesToEvenInRunScenes) {
    struct Case {
        const char* scene;
        float lv1, lv2;
        const char* shown;
    };
    // Halves go to the even neighbour: 12.5 gives 12 but 13.5 gives 14, and 2.5 gives 2. The
    // InfiniteRoll01 rows set lv1 to 1, so showing the wrong level's score would print 1.
    const Case cases[] = {
        {"InfiniteRoll", 12.5f, 0, "12"},  {"InfiniteRoll", 13.5f, 0, "14"}, {"InfiniteRoll", 12.6f, 0, "13"},
        {"InfiniteRoll", 0.4f, 0, "0"},    {"InfiniteRoll01", 1, 2.5f, "2"}, {"InfiniteRoll01", 1, 6500.5f, "6500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.shown);
        engine->loadSceneNow(c.scene);
        pd->bestScoreValueLV1 = c.lv1;
        pd->bestScoreValueLV2 = c.lv2;
        engine->frames(1);
        EXPECT_EQ(best->text, c.shown);
        EXPECT_TRUE(bestObject->activeSelf());
    }
}

TEST_F(PlayerDataLabelsTest, BestScoreIsHiddenInTheMenuAndGarageAndLeftAloneElsewhere) {
    struct Case {
        const char* scene;
        bool shown;
    };
    // The order matters: Garage and MainMenu each hide the label just before a scene that must
    // show it, so a true cannot be left over from the case before. Promo brings the object back
    // but does not write its text.
    const Case cases[] = {{"Garage", false}, {"InfiniteRoll", true}, {"MainMenu", false}, {"Promo", true}};
    pd->bestScoreValueLV1 = 41;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        engine->loadSceneNow(c.scene);
        // A marker that no score could produce, so a skipped write can be told from a write of the
        // same text.
        best->text = "untouched";
        engine->frames(1);
        EXPECT_EQ(bestObject->activeSelf(), c.shown);
        // The std::string makes this a comparison of characters; two const char* would compare
        // addresses.
        EXPECT_EQ(best->text, c.scene == std::string("InfiniteRoll") ? "41" : "untouched");
    }
}

TEST_F(PlayerDataLabelsTest, CoinLabelFollowsTheBalanceEveryFrame) {
    engine->loadSceneNow("Garage");
    pd->totalCoinsValue = 1234;
    engine->frames(1);
    EXPECT_EQ(coins->text, "1234");
    // Changes only the number. The label picks it up in the next frame without being told.
    pd->UpdateTotalCoins();
    engine->frames(1);
    EXPECT_EQ(coins->text, "1235");
}

}  // namespace
