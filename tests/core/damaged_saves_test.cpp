// What the player keeps when the save file is damaged, unreadable or not a file at all:
// the game starts (never hangs), the damaged file survives aside, and the next save point
// writes a good file where the player's save lives.
#include "core/saving_data_system.hpp"

#include "core/core_fixture.hpp"
#include "core/save_codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using coretest::CoreTest;
using dr::LogLevel;
namespace fs = std::filesystem;

class DamagedSavesTest : public CoreTest {
protected:
    // The player's progress before the damage: 500 coins, four game starts, booster at 7.
    static PlayerSaveData progress() {
        PlayerSaveData r;
        r.totalCoinsValue = 500;
        r.loginTimes = 4;
        r.boosterLevel = 7;
        r.bestScoreValueLv1 = 6400;
        return r;
    }
    static std::vector<uint8_t> goodBytes() { return encodeSave(progress(), "Drumroll"); }

    std::optional<PlayerSaveData> decodeAt(const fs::path& p) const {
        const auto bytes = readBytes(p);
        return decodeSave(bytes.data(), bytes.size());
    }
    bool loggedContaining(LogLevel level, const std::string& piece) const {
        for (const auto& entry : engine->log.entries())
            if (entry.level == level && entry.text.find(piece) != std::string::npos) return true;
        return false;
    }
};

// A file the game cannot read: moved aside, warned about by name, initial values, and the
// first save point writes a good file without touching the copy.
TEST_F(DamagedSavesTest, EveryDamagedFileSurvivesAsideAndTheNextSaveIsGood) {
    const std::vector<uint8_t> good = goodBytes();
    std::vector<uint8_t> flippedHeader = good;
    flippedHeader[0] ^= 0x01;
    std::vector<uint8_t> garbage(good.size());
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 151 + 7);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"missing only its final byte", {good.begin(), good.end() - 1}},
        {"cut in half", {good.begin(), good.begin() + long(good.size() / 2)}},
        {"empty", {}},
        {"a flipped header bit", flippedHeader},
        {"garbage", garbage},
        {"far too large", std::vector<uint8_t>(SavingDataSystem::kMaxFileSize + 1, 0x0B)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        writeBytes(savePath(), c.bytes);
        restartEngine();
        PlayerData& pd = startPlayerData();
        EXPECT_EQ(PlayerSaveData(pd), PlayerSaveData{});
        const std::string aside = savePath() + ".unreadable-1";
        EXPECT_TRUE(loggedContaining(LogLevel::Warning, "kept it as " + aside));
        EXPECT_EQ(saveFiles(), std::vector<std::string>{"playerData.data.unreadable-1"});
        EXPECT_EQ(readBytes(aside), c.bytes);

        pd.totalCoinsValue = 3;
        pd.SavePlayerData();
        EXPECT_TRUE(engine->log.contains("Game Saved"));
        EXPECT_EQ(readBytes(aside), c.bytes);
        auto saved = decodeAt(savePath());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->totalCoinsValue, 3);

        // A second damaged file later never replaces the first copy.
        writeBytes(savePath(), c.bytes);
        restartEngine();
        startPlayerData();
        EXPECT_EQ(saveFiles(), (std::vector<std::string>{"playerData.data.unreadable-1", "playerData.data.unreadable-2"}));
        EXPECT_EQ(readBytes(aside), c.bytes);
    }
}

TEST_F(DamagedSavesTest, AFileLackingMembersLoadsTheRestAndKeepsACopyBeforeItsFirstOverwrite) {
    // One bit flipped in the member name "boosterLevel": the file decodes without it.
    std::vector<uint8_t> bytes = goodBytes();
    const std::string name = "boosterLevel";
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    *at ^= 0x01;
    writeBytes(savePath(), bytes);
    PlayerData& pd = startPlayerData();
    EXPECT_EQ(pd.totalCoinsValue, 500);
    EXPECT_EQ(pd.loginTimes, 5);
    EXPECT_EQ(pd.boosterLevel, 1);  // the member's initial value
    const std::string copy = savePath() + ".incomplete-1";
    EXPECT_TRUE(loggedContaining(LogLevel::Warning, "lacks 1 of its 33 members (boosterLevel)"));
    EXPECT_TRUE(loggedContaining(LogLevel::Warning, "kept a copy as " + copy));
    EXPECT_EQ(readBytes(copy), bytes);
    EXPECT_EQ(readBytes(savePath()), bytes);  // still the live save until a save point

    // A game start that reaches no save point does not copy the same file again.
    restartEngine();
    startPlayerData();
    EXPECT_EQ(saveFiles(), (std::vector<std::string>{"playerData.data", "playerData.data.incomplete-1"}));

    restartEngine();
    PlayerData& again = startPlayerData();
    again.SavePlayerData();
    auto saved = decodeAt(savePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->totalCoinsValue, 500);
    EXPECT_EQ(readBytes(copy), bytes);
}

TEST_F(DamagedSavesTest, NotARegularFileIsRefusedWithoutWaitingAndLeftAlone) {
    alarm(60);  // a read that blocks on the FIFO fails the test instead of hanging it
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* kind;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(savePath().c_str(), 0644), 0); }, "a FIFO"},
        {"folder", [&] { fs::create_directories(savePath()); }, "a folder"},
        {"link to a FIFO", [&] {
             ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
             fs::create_symlink(dir / "pipe", savePath());
         }, "a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make();
        restartEngine();
        PlayerData& pd = startPlayerData();
        EXPECT_EQ(PlayerSaveData(pd), PlayerSaveData{});
        EXPECT_TRUE(loggedContaining(LogLevel::Error, std::string("is ") + c.kind + ", not a save file"));
        pd.SavePlayerData();
        EXPECT_EQ(pd.failedSaves, 1);
        EXPECT_EQ(SavingDataSystem::nonRegularKind(savePath()), c.kind);
        EXPECT_EQ(saveFiles(), std::vector<std::string>{"playerData.data"});
    }
    alarm(0);
}

// A save kept behind a link (a synced folder) is read and written through it; the link
// stays. A file that cannot even be opened is moved aside like an undecodable one.
TEST_F(DamagedSavesTest, LinkedAndUnopenableSavesKeepWhatThePlayerHad) {
    const std::vector<uint8_t> good = goodBytes();
    const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    const fs::path synced = dir.parent_path() / (dir.filename().string() + "_synced");
    struct Case {
        const char* what;
        std::function<void()> make;
        bool loads;                   // the player's progress comes back
        std::string aside;            // the copy kept, if any
        bool linkStays;               // the save path is still the link after a save
    };
    const Case cases[] = {
        {"link to a good save", [&] {
             writeBytes(synced / "save", good);
             fs::create_symlink(synced / "save", savePath());
         }, true, "", true},
        {"relative link to a save missing its last byte", [&] {
             writeBytes(synced / "save", cut);
             fs::create_symlink(fs::path("..") / synced.filename() / "save", savePath());
         }, false, "playerData.data.unreadable-1", true},
        {"link to a save not yet written", [&] { fs::create_symlink(synced / "save", savePath()); }, false, "", true},
        {"link that leads to itself (unopenable)", [&] { fs::create_symlink("playerData.data", savePath()); }, false,
         "playerData.data.unreadable-1", false},
        {"file without read permission", [&] {
             writeBytes(savePath(), good);
             fs::permissions(savePath(), fs::perms::none);
         }, false, "playerData.data.unreadable-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "file without read permission" && ::geteuid() == 0) continue;  // root reads it
        fs::remove_all(dir);
        fs::remove_all(synced);
        fs::create_directories(dir);
        fs::create_directories(synced);
        c.make();
        restartEngine();
        PlayerData& pd = startPlayerData();
        EXPECT_EQ(pd.totalCoinsValue, c.loads ? 500 : 0);
        std::vector<std::string> expected = {"playerData.data"};
        if (!c.aside.empty()) {
            expected.push_back(c.aside);
            EXPECT_TRUE(loggedContaining(LogLevel::Warning, "kept it as " + (dir / c.aside).string()));
        }
        if (c.aside.empty() || c.linkStays) {
            EXPECT_EQ(saveFiles(), expected);
        } else {
            EXPECT_EQ(saveFiles(), std::vector<std::string>{c.aside});
        }
        pd.totalCoinsValue += 11;
        pd.SavePlayerData();
        EXPECT_TRUE(engine->log.contains("Game Saved"));
        EXPECT_EQ(fs::is_symlink(savePath()), c.linkStays);
        auto saved = decodeAt(savePath());  // through the link, where there is one
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->totalCoinsValue, c.loads ? 511 : 11);
        EXPECT_EQ(saveFiles(), expected);
        if (std::string(c.what).find("missing its last byte") != std::string::npos) {
            EXPECT_EQ(readBytes(dir / c.aside), cut);
        }
        // Nothing is left behind next to the linked file either.
        for (auto& entry : fs::directory_iterator(synced)) EXPECT_EQ(entry.path().filename(), "save");
    }
    fs::remove_all(synced);
}

TEST_F(DamagedSavesTest, StaleTemporariesGoAndOnlyThey) {
    writeBytes(savePath(), goodBytes());
    writeBytes(savePath() + ".tmp", {1, 2});           // the name older games used
    writeBytes(savePath() + ".tmp-4242-7", {1, 2, 3});  // a killed game's
    writeBytes(dir / "notes.txt", {4});
    writeBytes(savePath() + ".unreadable-1", {5});
    EXPECT_EQ(SavingDataSystem::removeStaleTemporaries(dir.string()), 2);
    EXPECT_EQ(saveFiles(), (std::vector<std::string>{"playerData.data", "playerData.data.unreadable-1"}));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    EXPECT_EQ(readBytes(savePath()), goodBytes());
    // A folder left at the old temporary name no longer stops a save.
    fs::create_directory(savePath() + ".tmp");
    PlayerData pd;
    EXPECT_TRUE(SavingDataSystem::SavePlayerData(*engine, pd));
}

}  // namespace
