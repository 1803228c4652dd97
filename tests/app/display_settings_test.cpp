// The window's settings file and the --render-scale option.
#include "app/cli.hpp"
#include "app/display_settings.hpp"

#include "support/test_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace dr::app;

namespace {

struct Folder {
    std::string path = testsupport::freshTestDir("drumroll_display").string();
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

TEST(RenderScaleOption, TakesAShareFromAQuarterToWholeOrAuto) {
    struct Case {
        const char* value;
        bool ok;
        float scale;
        bool automatic;
    };
    const Case cases[] = {{"1", true, 1, false},      {"0.25", true, 0.25f, false}, {"0.75", true, 0.75f, false},
                          {"auto", true, 1, true},    {"0.2", false, 0, false},     {"1.5", false, 0, false},
                          {"nan", false, 0, false},   {"0.5x", false, 0, false},    {"", false, 0, false},
                          {"-1", false, 0, false},    {"AUTO", false, 0, false}};
    for (const Case& c : cases) {
        std::ostringstream err;
        auto o = parseOptions({"--render-scale", c.value}, err);
        ASSERT_EQ(bool(o), c.ok) << c.value;
        if (!c.ok) {
            EXPECT_NE(err.str().find("--render-scale"), std::string::npos) << err.str();
            continue;
        }
        ASSERT_TRUE(o->renderScale) << c.value;
        EXPECT_FLOAT_EQ(o->renderScale->renderScale, c.scale) << c.value;
        EXPECT_EQ(o->renderScale->autoRenderScale, c.automatic) << c.value;
    }
    std::ostringstream err;
    EXPECT_FALSE(parseOptions({"--render-scale"}, err));
    EXPECT_TRUE(parseOptions({}, err)->renderScale == std::nullopt);
}

TEST(DisplaySettingsFile, RoundTripsAndPassesOverWhatItDoesNotKnow) {
    for (DisplaySettings s : {DisplaySettings{}, DisplaySettings{0.625f, false}, DisplaySettings{1, true}})
        EXPECT_EQ(parseDisplaySettings(formatDisplaySettings(s)), s) << formatDisplaySettings(s);

    // A newer game's line, a broken value and stray blanks: the good line still counts.
    EXPECT_EQ(parseDisplaySettings("shadows soft\nrender-scale 7\n  render-scale   0.5 \r\n"),
              (DisplaySettings{0.5f, false}));
    EXPECT_EQ(parseDisplaySettings("render-scale 2\nrender-scale\n"), DisplaySettings{});
}

TEST(DisplaySettingsFile, SavedSettingsComeBackAndBadFilesGiveDefaults) {
    Folder f;
    const std::string dir = f.path + "/a";
    EXPECT_EQ(loadDisplaySettings(dir), DisplaySettings{});  // none yet
    std::string error;
    ASSERT_TRUE(saveDisplaySettings(dir, {0.75f, false}, &error)) << error;
    EXPECT_EQ(loadDisplaySettings(dir), (DisplaySettings{0.75f, false}));
    ASSERT_TRUE(saveDisplaySettings(dir, {1, true}, &error)) << error;
    EXPECT_EQ(loadDisplaySettings(dir), (DisplaySettings{1, true}));
    EXPECT_FALSE(std::filesystem::exists(dir + "/display.cfg.new"));

    // Oversized (not a settings file at all): defaults, not a read of all of it.
    write(dir + "/display.cfg", std::string(100000, 'x') + "\nrender-scale 0.5\n");
    EXPECT_EQ(loadDisplaySettings(dir), DisplaySettings{});

    // A folder in its place is neither read nor replaced.
    const std::string other = f.path + "/b";
    std::filesystem::create_directories(other + "/display.cfg");
    EXPECT_EQ(loadDisplaySettings(other), DisplaySettings{});
    EXPECT_FALSE(saveDisplaySettings(other, {0.5f, false}, &error));
    EXPECT_NE(error.find("display.cfg"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(other + "/display.cfg"));
}
