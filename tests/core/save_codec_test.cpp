// The save file's byte layout, checked against offsets worked out by hand from the format,
// and the reader against hand-built and damaged files.
#include "core/save_codec.hpp"

#include "core/save_file_builder.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using savetest::FileMember;
using savetest::int32Bytes;
using savetest::SaveFileBuilder;

namespace {

// Tests encodeSave and decodeSave from three sides. The writer's bytes are compared with a table
// of fixed offsets, the reader gets back what the writer made, and the reader is then fed files
// from SaveFileBuilder or with bytes changed, which it must either read by member name or refuse
// with an empty optional. The builder is first shown to match the writer exactly, so a later
// refusal comes from the change a case makes. This record supplies a few values away from their
// initial ones for most of these tests.
PlayerSaveData sampleRecord() {
    PlayerSaveData r;
    r.totalCoinsValue = 1234;
    r.bestScoreValueLv1 = 99.5f;
    r.lvl2Unlocked = true;
    r.boosterLevel = 15;
    return r;
}

// Reads four bytes, lowest first: D2 04 00 00 is 0x04D2, or 1234. The top byte is cast before its
// shift because a uint8_t is promoted to int, where 0x80 or more would run into the sign bit. The
// caller makes sure that at + 3 is inside the vector.
uint32_t le32At(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Rows stand in file order, and their position is also the index of their type bytes. Each nameAt
// is the one before plus the name's length and its prefix, as in 110 + 1 + 15 = 126. Each valueAt
// grows by 4, or by 1 after a bool.
struct LayoutRow {
    const char* name;
    std::size_t nameAt;   // offset of the length prefix
    uint8_t type;         // primitive type code
    std::size_t valueAt;  // offset of the bare value
    uint32_t bits;        // expected value bits of sampleRecord()
};

// 17 header + 69 library record ("Drumroll" + 55-character suffix) = 86 for the class
// record; its names start after type, id, 15-byte class name and count, at 110.
// The values start at 774 - 1 - 99 = 674.
const LayoutRow kLayout[] = {
    {"totalCoinsValue", 110, 0x08, 674, 1234},
    {"bestScoreValueLv1", 126, 0x0B, 678, 0x42C70000},  // 99.5f
    {"bestScoreValueLv2", 144, 0x0B, 682, 0},
    {"bestScoreValueLv3", 162, 0x0B, 686, 0},
    {"bestScoreValueLv4", 180, 0x0B, 690, 0},
    {"bestScoreValueLv5", 198, 0x0B, 694, 0},
    {"bestScoreValueLv6", 216, 0x0B, 698, 0},
    {"bestScoreValueLv7", 234, 0x0B, 702, 0},
    {"bestScoreValueLv8", 252, 0x0B, 706, 0},
    {"bestScoreValueLv9", 270, 0x0B, 710, 0},
    {"bestScoreValueLv10", 288, 0x0B, 714, 0},
    {"lvl2Unlocked", 307, 0x01, 718, 1},
    {"lvl3Unlocked", 320, 0x01, 719, 0},
    {"lvl4Unlocked", 333, 0x01, 720, 0},
    {"lvl5Unlocked", 346, 0x01, 721, 0},
    {"lvl6Unlocked", 359, 0x01, 722, 0},
    {"lvl7Unlocked", 372, 0x01, 723, 0},
    {"lvl8Unlocked", 385, 0x01, 724, 0},
    {"lvl9Unlocked", 398, 0x01, 725, 0},
    {"lvl10Unlocked", 411, 0x01, 726, 0},
    {"mainoRollerLevel", 425, 0x08, 727, 1},
    {"rotatingEdgesLevel", 442, 0x08, 731, 1},
    {"boosterLevel", 461, 0x08, 735, 15},
    {"mainWeaponLevel", 474, 0x08, 739, 1},
    {"MRPrice", 490, 0x0B, 743, 0x420C0000},          // 35
    {"REPrice", 498, 0x0B, 747, 0x41F00000},          // 30
    {"boosterPrice", 506, 0x0B, 751, 0x41C80000},     // 25
    {"mainWeaponPrice", 519, 0x0B, 755, 0x41A00000},  // 20
    {"loginTimes", 535, 0x08, 759, 0},
    {"controlType", 546, 0x08, 763, 0},
    {"cameraLocationID", 558, 0x08, 767, 0},
    {"activateTutorial", 575, 0x01, 771, 1},
    {"rateDontAsk", 592, 0x01, 772, 0},
};

TEST(SaveWriter, RecordsSitWhereTheFormatPutsThem) {
    const std::vector<uint8_t> b = encodeSave(sampleRecord(), "Drumroll");
    // 110 bytes up to the names, 494 of names, 66 of type bytes, 4 for the library id, 99 of
    // values (22 of four bytes and 11 bools) and 1 end byte. As an assertion it also keeps the
    // fixed offsets below inside the vector.
    ASSERT_EQ(b.size(), 774u);

    // The 17 header bytes and the first 5 of the library record: its type 0x0C and the id 2 that
    // the class record refers to at 670.
    const std::vector<uint8_t> lead{0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 22), lead);
    const std::string library = "Drumroll, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    // 8 characters of module name and 55 of suffix give the 63 in the prefix.
    EXPECT_EQ(b[22], 63);
    EXPECT_EQ(std::string(b.begin() + 23, b.begin() + 86), library);

    EXPECT_EQ(b[86], 0x05);
    EXPECT_EQ(le32At(b, 87), 1u);
    EXPECT_EQ(b[91], 0x0E);
    EXPECT_EQ(std::string(b.begin() + 92, b.begin() + 106), "PlayerSaveData");
    EXPECT_EQ(le32At(b, 106), 33u);
    EXPECT_EQ(le32At(b, 670), 2u);  // library id after the type bytes
    EXPECT_EQ(b[773], 0x0B);

    for (std::size_t i = 0; i < std::size(kLayout); ++i) {
        const LayoutRow& row = kLayout[i];
        SCOPED_TRACE(row.name);
        const std::size_t length = std::strlen(row.name);
        // Every name is shorter than 128 characters, so its length fits a prefix of one byte.
        EXPECT_EQ(b[row.nameAt], length);
        EXPECT_EQ(std::string(b.begin() + row.nameAt + 1, b.begin() + row.nameAt + 1 + length), row.name);
        EXPECT_EQ(b[604 + i], 0x00);  // binary type: primitive
        EXPECT_EQ(b[637 + i], row.type);
        // A bool takes a single byte; reading four would pull in the values behind it.
        if (row.type == 0x01)
            EXPECT_EQ(b[row.valueAt], row.bits);
        else
            EXPECT_EQ(le32At(b, row.valueAt), row.bits);
    }
}

TEST(SaveWriter, LongModuleNameTakesATwoBytePrefix) {
    const std::string module(200, 'M');
    // 200 + 55 = 255 characters no longer fit seven bits. The low seven bits with the continuation
    // bit give 0xFF, and the remaining 1 follows in a second byte.
    const std::vector<uint8_t> b = encodeSave(PlayerSaveData{}, module);
    // 255 bytes of name: 0xFF 0x01 in seven-bit groups, then 711 + 255 + 1 bytes in all.
    ASSERT_EQ(b.size(), 967u);
    EXPECT_EQ(b[22], 0xFF);
    EXPECT_EQ(b[23], 0x01);
    EXPECT_EQ(b[24], 'M');
    // The class record starts right after the name, which shows that the whole text was written
    // and nothing was put in between.
    EXPECT_EQ(b[24 + 255], 0x05);
    auto back = decodeSave(b.data(), b.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, PlayerSaveData{});
}

TEST(SaveReader, GivesBackEveryMember) {
    PlayerSaveData r;
    int n = 0;
    // Distinct values everywhere, so a swapped pair of members shows.
    forEachSaveMember(r, [&](const char*, auto& field) {
        ++n;
        using T = std::remove_reference_t<decltype(field)>;
        // Bools repeat in threes, so a shift by one place changes some of them. Numbers include
        // negative ones: the first member gets -4000 and the second -4.5. Steps of 1.25 are exact
        // in a float, so comparing with == is sound.
        if constexpr (std::is_same_v<T, bool>) field = n % 3 != 0;
        else if constexpr (std::is_same_v<T, float>) field = n * 1.25f - 7;
        else field = n * 1000 - 5000;
    });
    const std::vector<uint8_t> b = encodeSave(r, "Drumroll");
    auto back = decodeSave(b.data(), b.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
}

// The game's own member list, as a hand-built file would carry it.
std::vector<FileMember> standardMembers(const PlayerSaveData& r) {
    std::vector<FileMember> members;
    forEachSaveMember(r, [&](const char* name, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        // The type code follows from the C++ type, and a float goes in as its unchanged bit
        // pattern through the same four-byte helper as an int.
        if constexpr (std::is_same_v<T, bool>) members.push_back({name, 0x01, {uint8_t(field ? 1 : 0)}});
        else if constexpr (std::is_same_v<T, float>) members.push_back({name, 0x0B, int32Bytes(std::bit_cast<int32_t>(field))});
        else members.push_back({name, 0x08, int32Bytes(field)});
    });
    return members;
}

std::optional<PlayerSaveData> decode(const std::vector<uint8_t>& b) { return decodeSave(b.data(), b.size()); }

TEST(SaveReader, HandBuiltFileWithTheGamesMembersReads) {
    SaveFileBuilder f;
    f.members = standardMembers(sampleRecord());
    // If the builder strayed from the writer, every hand-made case after this one would test some
    // other format, so the test stops here.
    ASSERT_EQ(f.build(), encodeSave(sampleRecord(), "Drumroll"));  // the builder is faithful
    auto back = decode(f.build());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sampleRecord());
}

TEST(SaveReader, MatchesMembersByName) {
    const PlayerSaveData want = sampleRecord();
    struct Case {
        const char* what;
        std::function<void(std::vector<FileMember>&)> change;
        PlayerSaveData expected;
    };
    PlayerSaveData missingCoins = want;
    missingCoins.totalCoinsValue = 0;
    PlayerSaveData missingLevel = want;
    // The initial level is 1, so a dropped member must not turn into a zero.
    missingLevel.boosterLevel = 1;
    // A member counts only if both name and type match: boosterLevel, at index 22, is stored as an
    // eight-byte number in one case and so falls back to 1. In the last case the 5 is put in front
    // and the regular 1234 comes later, so 1234 stays.
    const Case cases[] = {
        {"unknown int32 member is dropped",
         [](auto& m) { m.insert(m.begin() + 3, {"gemsValue", 0x08, int32Bytes(777)}); }, want},
        {"unknown members of every plain width are read past",
         [](auto& m) {
             // These go in front of the game's own members, so their values do too. One width read
             // wrongly would shift every value after it, and the comparison would fail.
             m.insert(m.begin(), {"d", 0x06, std::vector<uint8_t>(8, 0x7F)});
             m.insert(m.begin(), {"s", 0x07, {1, 2}});
             m.insert(m.begin(), {"l", 0x09, std::vector<uint8_t>(8, 0xFF)});
             m.insert(m.begin(), {"u", 0x0A, {9}});
             // A char has no fixed width in the file; its first byte tells how many follow.
             m.insert(m.begin(), {"c", 0x03, {0xC3, 0xA9}});  // two-byte UTF-8 char
             m.push_back({"t", 0x0D, std::vector<uint8_t>(8, 1)});
         },
         want},
        {"members in another order", [](auto& m) { std::reverse(m.begin(), m.end()); }, want},
        {"missing member keeps its initial value", [](auto& m) { m.erase(m.begin()); }, missingCoins},
        {"member of another type is dropped",
         [](auto& m) { m[22] = {"boosterLevel", 0x09, std::vector<uint8_t>(8, 0)}; }, missingLevel},
        {"last of two same-named members wins",
         [](auto& m) { m.insert(m.begin(), {"totalCoinsValue", 0x08, int32Bytes(5)}); }, want},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFileBuilder f;
        f.members = standardMembers(want);
        c.change(f.members);
        auto back = decode(f.build());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.expected);
    }
}

TEST(SaveReader, AnyNonZeroBoolByteIsTrue) {
    SaveFileBuilder f;
    // A file with just one member is enough; the others keep their initial values.
    f.members = {{"lvl5Unlocked", 0x01, {0x02}}};
    auto back = decode(f.build());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->lvl5Unlocked);
}

TEST(SaveReader, SystemClassFormReads) {
    SaveFileBuilder f;
    // In this form no library id follows the type bytes, so the reader has to go from the types
    // straight to the values.
    f.classRecordType = 0x04;
    f.members = standardMembers(sampleRecord());
    auto back = decode(f.build());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sampleRecord());
}

TEST(SaveReader, RefusesFilesItCannotTrust) {
    struct Case {
        const char* what;
        std::function<void(SaveFileBuilder&)> change;
    };
    // Each case makes one change to a file that otherwise reads. The altered class name keeps its
    // length, so the framing stays intact and only comparing the text can catch it.
    const Case cases[] = {
        {"major version 2", [](auto& f) { f.majorVersion = 2; }},
        {"another class", [](auto& f) { f.className = "PlayerSaveDatb"; }},
        {"the class record is not the top object", [](auto& f) { f.objectId = 7; }},
        {"string member", [](auto& f) { f.members[0] = {"totalCoinsValue", 0x00, {}, 0x01}; }},
        {"decimal member", [](auto& f) { f.members[0] = {"totalCoinsValue", 0x05, {0x01, '5'}}; }},
        {"unknown primitive type", [](auto& f) { f.members[0].primitiveType = 0x2A; }},
        {"unknown record kind before the end", [](auto& f) { f.extraRecordsBeforeEnd = {0x06, 1, 0, 0, 0, 0}; }},
        {"second class record", [](auto& f) { f.extraRecordsBeforeEnd = {0x05}; }},
        {"invalid UTF-8 char", [](auto& f) { f.members.push_back({"c", 0x03, {0xFF}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFileBuilder f;
        f.members = standardMembers(sampleRecord());
        c.change(f);
        EXPECT_FALSE(decode(f.build()));
    }
}

// Raw byte edits of a valid file that break its framing.
TEST(SaveReader, RefusesBrokenFraming) {
    const std::vector<uint8_t> good = encodeSave(sampleRecord(), "Drumroll");
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<uint8_t> bytes;
    };
    // The first prefix decodes to 16777215, far past the 774 bytes. The five-byte one is 0x10
    // shifted by 28, or 2 to the power 32, which would wrap to 0 in 32 bits. The large member
    // count is 1073741824. Library id 3 names no library record, as the file declares only 2.
    const Case cases[] = {
        {"header record type", 0, {0x01}},
        {"library record type", 17, {0x0D}},
        {"string prefix past the end", 22, {0xFF, 0xFF, 0xFF, 0x07}},
        {"string prefix of six bytes", 22, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
        {"string prefix beyond 31 bits", 22, {0x80, 0x80, 0x80, 0x80, 0x10}},
        {"negative member count", 106, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"member count beyond the file", 106, {0x00, 0x00, 0x00, 0x40}},
        {"unknown library id", 670, {0x03}},
        {"no message end", 773, {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = good;
        // Overwrites in place, so the length stays 774 and the refusal cannot come from a shorter
        // or longer file.
        std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + c.at);
        EXPECT_FALSE(decode(b));
    }
}

TEST(SaveReader, CutFileReadsAsNothingAtEveryLength) {
    const std::vector<uint8_t> good = encodeSave(sampleRecord(), "Drumroll");
    // Each cut copy lives in its own allocation, so a read past its end trips the sanitizer.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        // The last round has 773 bytes and lacks only the end byte, so even a file with all its
        // values is refused without it.
        EXPECT_FALSE(decodeSave(cut.data(), cut.size())) << "length " << n;
    }
    // No data at all is a valid call and gives an empty result.
    EXPECT_FALSE(decodeSave(nullptr, 0));
    // The uncut file reads, so the refusals above are due to the cuts.
    EXPECT_TRUE(decode(good));
}

TEST(SaveReader, SurvivesEverySingleByteCorruption) {
    const std::vector<uint8_t> good = encodeSave(sampleRecord(), "Drumroll");
    // Counts which of the 3096 variants still decode. The main point is that none of them crashes
    // the reader; the limits below only rule out a reader that takes everything or nothing.
    int decoded = 0;
    for (std::size_t at = 0; at < good.size(); ++at)
        for (int v : {0x00, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> b = good;
            b[at] = static_cast<uint8_t>(v);
            // The decoded values are not compared, since a changed value byte is a different but
            // readable save.
            decoded += decode(b).has_value();
        }
    // Value bytes and header ids may change freely; framing bytes may not.
    EXPECT_GT(decoded, 0);
    EXPECT_LT(decoded, static_cast<int>(good.size() * 4));
}

TEST(SaveReader, CorpusFilesDecodeWithoutCrashing) {
    // The folder is found from this source file's path, so the test needs the source tree at run
    // time.
    const auto dir = std::filesystem::path(__FILE__).parent_path() / "../../fuzz/corpus/save";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0, valid = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        valid += decode(b).has_value();
    }
    // An empty folder would pass the loop without testing anything.
    EXPECT_GT(files, 1);
    EXPECT_GE(valid, 1);  // the seed of a whole save
}

}  // namespace
