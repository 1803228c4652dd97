// `--print-save`: the save file's members as text.
#include "core/print_save.hpp"

#include "core/core_fixture.hpp"
#include "core/save_codec.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using coretest::CoreTest;

// Writes a save file into the fixture's folder, calls printSave on that folder and checks the
// return code and both output streams. Success gives 0 and text on the first stream only; failure
// gives 1 and a reason on the second only.
class PrintSaveTest : public CoreTest {};

TEST_F(PrintSaveTest, PrintsEveryMemberInFileOrder) {
    PlayerSaveData r;
    r.totalCoinsValue = 1234;
    r.bestScoreValueLv1 = 99.5f;
    // The float nearest to 0.1 is not exactly 0.1, yet the text must be "0.1" and not the longer
    // digits of the stored value.
    r.bestScoreValueLv2 = 0.1f;
    r.lvl2Unlocked = true;
    r.boosterLevel = 15;
    // A negative count is printed as it stands in the file, neither refused nor raised to zero.
    r.loginTimes = -3;
    writeBytes(savePath(), encodeSave(r, "Drumroll"));
    std::ostringstream out, err;
    EXPECT_EQ(printSave(dir.string(), out, err), 0);
    EXPECT_EQ(err.str(), "");
    // Comparing the whole text fixes the order, the spelling and the line ends, and shows that
    // members still at their initial values are printed too.
    EXPECT_EQ(out.str(),
              "totalCoinsValue = 1234\n"
              "bestScoreValueLv1 = 99.5\n"
              "bestScoreValueLv2 = 0.1\n"
              "bestScoreValueLv3 = 0\n"
              "bestScoreValueLv4 = 0\n"
              "bestScoreValueLv5 = 0\n"
              "bestScoreValueLv6 = 0\n"
              "bestScoreValueLv7 = 0\n"
              "bestScoreValueLv8 = 0\n"
              "bestScoreValueLv9 = 0\n"
              "bestScoreValueLv10 = 0\n"
              "lvl2Unlocked = true\n"
              "lvl3Unlocked = false\n"
              "lvl4Unlocked = false\n"
              "lvl5Unlocked = false\n"
              "lvl6Unlocked = false\n"
              "lvl7Unlocked = false\n"
              "lvl8Unlocked = false\n"
              "lvl9Unlocked = false\n"
              "lvl10Unlocked = false\n"
              "mainoRollerLevel = 1\n"
              "rotatingEdgesLevel = 1\n"
              "boosterLevel = 15\n"
              "mainWeaponLevel = 1\n"
              "MRPrice = 35\n"
              "REPrice = 30\n"
              "boosterPrice = 25\n"
              "mainWeaponPrice = 20\n"
              "loginTimes = -3\n"
              "controlType = 0\n"
              "cameraLocationID = 0\n"
              "activateTutorial = true\n"
              "rateDontAsk = false\n");
}

TEST_F(PrintSaveTest, NoFileOrABrokenOneGivesAOneLineReason) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // The cases share one folder, so the one without a file has to run first; the cut file stays
    // on disk after its turn.
    const Case cases[] = {
        {"no file", [] {}},
        {"cut file",
         [&] {
             auto b = encodeSave(PlayerSaveData{}, "Drumroll");
             // 500 falls among the member names, before any type or value.
             b.resize(500);
             writeBytes(savePath(), b);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        std::ostringstream out, err;
        EXPECT_EQ(printSave(dir.string(), out, err), 1);
        // Nothing may be printed before the whole file has been decoded, or a broken file would
        // leave half a list here.
        EXPECT_EQ(out.str(), "");
        const std::string reason = err.str();
        EXPECT_NE(reason.find(savePath()), std::string::npos) << reason;
        EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << reason;
    }
}

}  // namespace
