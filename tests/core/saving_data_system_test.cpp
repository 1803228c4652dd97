// Writing and reading the save file in the persistent data folder.
#include "core/saving_data_system.hpp"

#include "core/core_fixture.hpp"
#include "core/save_codec.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using coretest::CoreTest;
using dr::LogLevel;
namespace fs = std::filesystem;

// Adds nothing to CoreTest but a suite name of its own; the engine, the data folder and the path
// helpers are used through the base.
class SavingDataSystemTest : public CoreTest {};

TEST_F(SavingDataSystemTest, NoFileLogsWhereItLookedAndGivesNothing) {
    EXPECT_FALSE(SavingDataSystem::LoadPlayerData(*engine));
    EXPECT_TRUE(logged(LogLevel::Info, "Save file not found in: " + dir.string() + "/playerData.data"));
}

TEST_F(SavingDataSystemTest, SaveWritesTheWholeRecordAndLoadReadsItBack) {
    PlayerData pd;
    pd.totalCoinsValue = 1234;
    pd.bestScoreValueLV1 = 99.5f;
    pd.bestScoreValueLV7 = 3.25f;
    pd.LV2Unllocked = true;
    pd.LV9Unllocked = true;
    pd.boosterLevel = 15;
    pd.REPrice = 61.5f;
    pd.cameraLocationID = 1;
    pd.activateTutorial = false;
    ASSERT_TRUE(SavingDataSystem::SavePlayerData(*engine, pd));

    const auto bytes = readBytes(savePath());
    // Pins the length apart from the content: the comparison with encodeSave below would still
    // hold if the encoder itself began to give a longer or shorter record.
    EXPECT_EQ(bytes.size(), 774u);
    EXPECT_EQ(bytes, encodeSave(PlayerSaveData(pd), "Drumroll"));
    // The data folder holds the save and nothing else, so no temporary file is left behind by a
    // save that worked.
    EXPECT_EQ(saveFiles(), std::vector<std::string>{"playerData.data"});
    EXPECT_FALSE(loggedAtLevel(LogLevel::Error));

    auto back = SavingDataSystem::LoadPlayerData(*engine);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, PlayerSaveData(pd));
    // The record spells some fields differently from PlayerData: bestScoreValueLV7 becomes
    // bestScoreValueLv7 and LV9Unllocked becomes lvl9Unlocked. The comparison above converts pd
    // the same way as the save did, so a conversion that mixed up two fields would pass it; these
    // values are checked by name.
    EXPECT_EQ(back->bestScoreValueLv7, 3.25f);
    EXPECT_TRUE(back->lvl9Unlocked);
    EXPECT_TRUE(logged(LogLevel::Info, "file found at: " + savePath()));
}

// Menus save at every press, mostly what the file already holds: that file is left as it
// is (the same file, not a copy renamed over it), and anything else gets the record again.
TEST_F(SavingDataSystemTest, ASaveOfWhatTheFileHoldsLeavesItAloneAndAnyOtherFileIsReplaced) {
    PlayerData pd;
    pd.totalCoinsValue = 42;
    const auto record = encodeSave(PlayerSaveData(pd), "Drumroll");
    // A rename over the save would bring in the temporary's inode, so an unchanged number shows
    // that no other file took its place. Zero stands for a failed stat.
    auto inode = [&] {
        struct stat st {};
        return ::stat(savePath().c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(SavingDataSystem::SavePlayerData(*engine, pd));
    const ino_t first = inode();
    // Without this, two failed stats would give 0 twice and the comparison below would pass with
    // no file there.
    ASSERT_NE(first, ino_t(0));
    ASSERT_TRUE(SavingDataSystem::SavePlayerData(*engine, pd));
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(readBytes(savePath()), record);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"another record", [&] {
             PlayerData other;
             other.totalCoinsValue = 43;
             writeBytes(savePath(), encodeSave(PlayerSaveData(other), "Drumroll"));
         }},
        {"one byte changed", [&] {
             // Flipping one bit of the last byte keeps the length, so the difference shows only to
             // a comparison that runs to the very end.
             auto b = record;
             b.back() ^= 1;
             writeBytes(savePath(), b);
         }},
        {"cut short", [&] { writeBytes(savePath(), std::vector<uint8_t>(record.begin(), record.end() - 1)); }},
        {"removed", [&] { fs::remove(savePath()); }},
    };
    // The cases run on one file: each save has to put the record back, which is also the starting
    // point of the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(SavingDataSystem::SavePlayerData(*engine, pd));
        EXPECT_EQ(readBytes(savePath()), record);
        EXPECT_EQ(saveFiles(), std::vector<std::string>{"playerData.data"});
    }
    EXPECT_FALSE(loggedAtLevel(LogLevel::Error));
}

TEST_F(SavingDataSystemTest, SaveCreatesAMissingDataFolder) {
    // Two folders are missing, one inside the other, so creating just the last one would not be
    // enough.
    engine->persistentDataPath = (dir / "not" / "yet").string();
    ASSERT_TRUE(SavingDataSystem::SavePlayerData(*engine, PlayerData{}));
    EXPECT_EQ(readBytes(dir / "not" / "yet" / "playerData.data").size(), 774u);
}

TEST_F(SavingDataSystemTest, FailedSaveKeepsThePreviousFile) {
    PlayerData old;
    old.totalCoinsValue = 77;
    ASSERT_TRUE(SavingDataSystem::SavePlayerData(*engine, old));
    const auto before = readBytes(savePath());

    struct Case {
        const char* what;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
    };
    // Lives outside the cases because the fault has to last from breakIt, through the save, until
    // mendIt resets it.
    std::unique_ptr<coretest::DiskFull> full;
    const Case cases[] = {
        {"temporary file cannot be written", [&] { full = std::make_unique<coretest::DiskFull>(); },
         [&] { full.reset(); }},
        {"data folder is unset", [&] { engine->persistentDataPath.clear(); },
         [&] { engine->persistentDataPath = dir.string(); }},
    };
    PlayerData newer;
    // Differs from the 77 coins already stored, so the save cannot be skipped as a repeat of what
    // the file holds.
    newer.totalCoinsValue = 88;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->log.clear();
        c.breakIt();
        // EXPECT rather than ASSERT, so that mendIt still runs when this check fails and the next
        // case starts from a working state.
        EXPECT_FALSE(SavingDataSystem::SavePlayerData(*engine, newer));
        c.mendIt();
        EXPECT_TRUE(loggedAtLevel(LogLevel::Error));
        EXPECT_EQ(readBytes(savePath()), before);
        EXPECT_EQ(saveFiles(), std::vector<std::string>{"playerData.data"});
    }
}

TEST_F(SavingDataSystemTest, SaveThatCannotReplaceTheFileRemovesItsTemporary) {
    // A folder where the file should be: the rename fails after the temporary is written.
    fs::create_directories(dir / "playerData.data" / "inside");
    EXPECT_FALSE(SavingDataSystem::SavePlayerData(*engine, PlayerData{}));
    EXPECT_TRUE(loggedAtLevel(LogLevel::Error));
    // The folder in the way must survive with its content: a failed save may not clear a path for
    // itself.
    EXPECT_TRUE(fs::is_directory(dir / "playerData.data" / "inside"));
    EXPECT_EQ(saveFiles(), std::vector<std::string>{"playerData.data"});
}

TEST_F(SavingDataSystemTest, SaveUnderARegularFileFails) {
    writeBytes(dir / "plain", {1, 2, 3});
    // A path that leads through a regular file cannot be created as a folder, so the save fails
    // before there is a place to write to.
    engine->persistentDataPath = (dir / "plain" / "data").string();
    EXPECT_FALSE(SavingDataSystem::SavePlayerData(*engine, PlayerData{}));
    EXPECT_TRUE(loggedAtLevel(LogLevel::Error));
    EXPECT_EQ(readBytes(dir / "plain"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(SavingDataSystemTest, UnreadableFilesGiveNothingWithoutTheNotFoundMessage) {
    const auto good = encodeSave(PlayerSaveData{}, "Drumroll");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 400)},
        {"far too large", std::vector<uint8_t>(SavingDataSystem::kMaxFileSize + 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->log.clear();
        writeBytes(savePath(), c.bytes);
        EXPECT_FALSE(SavingDataSystem::LoadPlayerData(*engine));
        // This message tells that a file is there, not that it could be read, so it is expected
        // even though the load gives nothing.
        EXPECT_TRUE(logged(LogLevel::Info, "file found at: " + savePath()));
        EXPECT_FALSE(engine->log.contains("Save file not found in: " + savePath()));
    }
}

// Every byte of a file up to the limit, whatever size the system said it had when opened.
TEST_F(SavingDataSystemTest, ReadFileGivesEveryByteUpToTheLimitAndRefusesLargerFiles) {
    const std::size_t max = SavingDataSystem::kMaxFileSize;
    // Sizes on both sides of 4096 and of the limit, where reading in blocks or an off-by-one
    // comparison would go wrong, along with an empty file and the 774 bytes of a real save.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(774), std::size_t(4095), std::size_t(4096),
                             std::size_t(4097), std::size_t(70001), max, max + 1, max + 5000}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(size);
        // The product alone repeats every 256 bytes; i / 251 adds a slow drift. Bytes 4096 apart
        // thus differ by 16 or 17, and a block read twice or put in the wrong place would show.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 131 + i / 251);
        writeBytes(savePath(), bytes);
        std::string reason;
        auto got = SavingDataSystem::readFile(savePath(), reason);
        // The limit itself is still accepted; max + 1 is the first size refused.
        if (size > max) {
            EXPECT_FALSE(got);
            EXPECT_EQ(reason, savePath() + " is too large to be a save file");
        } else {
            ASSERT_TRUE(got) << reason;
            EXPECT_EQ(*got, bytes);
        }
    }
    // A file whose size the system gives as 0 while it holds bytes.
    std::string reason;
    auto cmdline = SavingDataSystem::readFile("/proc/self/cmdline", reason);
    ASSERT_TRUE(cmdline) << reason;
    EXPECT_FALSE(cmdline->empty());
    // Linux ends the arguments in this file with a null byte, so a 0 at the back fits a read that
    // went on to the end.
    EXPECT_EQ(cmdline->back(), 0);
}

}  // namespace
