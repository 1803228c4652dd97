/*
 * Checks text wrapping, UTF-8 decoding and the renderer's measured layout. The wrapping cases use
 * a made-up advance and need no font, while the renderer tests run the same long tip through one
 * shared check, once with the DejaVu fonts and once with the built-in font. The DejaVu test is
 * skipped where the regular font file cannot be opened.
 */
#include "platform/sdl/text_renderer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace dr;
using dr::sdl::TextRenderer;

namespace {

// Every character advances by 1, so `width` is simply the number of characters a line may hold.
std::vector<std::u32string> lines(const std::u32string& text, float width) {
    std::vector<std::u32string> out;
    for (const auto& l : sdl::wrapText(text, width, [](char32_t) { return 1.0f; }))
        out.push_back(text.substr(l.begin, l.end - l.begin));
    return out;
}

TEST(WrapText, BreaksAtSpacesFeedsAndInsideOverlongWords) {
    struct Case {
        std::u32string text;
        float width;
        std::vector<std::u32string> want;
    };
    // A line may fill the width exactly: "hello world" has 11 characters, so it stays whole at 11
    // and splits at 10. Spaces at a break are dropped, but those inside a line stay. Width 0 turns
    // wrapping off, leaving only the line feed to break.
    const Case cases[] = {
        {U"hello world", 11, {U"hello world"}},
        {U"hello world", 10, {U"hello", U"world"}},
        {U"hello world", 5, {U"hello", U"world"}},
        {U"one   two three", 9, {U"one   two", U"three"}},
        {U"a\nb c", 0, {U"a", U"b c"}},
        {U"abcdefgh", 3, {U"abc", U"def", U"gh"}},
        {U"ab abcdefgh", 4, {U"ab", U"abcd", U"efgh"}},
        {U"trailing  ", 8, {U"trailing"}},
        {U"", 5, {U""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " / " + std::to_string(c.width));
        EXPECT_EQ(lines(c.text, c.width), c.want);
    }
}

TEST(DecodeUtf8, LatinLettersAndMalformedBytes) {
    EXPECT_EQ(sdl::decodeUtf8("LVL 3"), U"LVL 3");
    EXPECT_EQ(sdl::decodeUtf8("caf\xC3\xA9"), U"caf\u00E9");
    // The literal is split because a hex escape would otherwise take the following b as another
    // digit.
    EXPECT_EQ(sdl::decodeUtf8("a\xFF" "b"), U"a\uFFFDb");
    EXPECT_EQ(sdl::decodeUtf8("end\xC3"), U"end\uFFFD");
}

const char* kTip = "Dieing fast!! Try upgrading rotating edges to recover move heath from zombies";

void expectWrapsInside(const TextRenderer& t) {
    sdl::TextLayout l = t.layout(kTip, 40, false, 600);
    EXPECT_GE(l.lines.size(), 2u);
    for (const auto& line : l.lines) EXPECT_LE(line.width, 600.0f);
    EXPECT_GT(l.lineHeight, 40 * 0.9f);

    // Too much text for a small box: the size comes down until it fits.
    sdl::TextLayout f = t.fit(kTip, 60, true, {500, 150});
    EXPECT_LT(f.pixelSize, 60);
    EXPECT_GE(f.pixelSize, 30);
    // The allowed height is 150 * 1.08 + 1 = 163 pixels, slightly more than the box.
    EXPECT_LE(f.height(), 150 * 1.08f + 1);
}

TEST(TextRenderer, DejaVuLayoutWrapsLongTipsInsideTheirWidth) {
    if (!std::ifstream(TextRenderer::kRegularFont)) GTEST_SKIP() << "DejaVu is not installed";
    TextRenderer t;
    ASSERT_TRUE(t.init());
    EXPECT_TRUE(t.hasTrueType());
    EXPECT_GT(t.advance(U'W', 40, true), t.advance(U'i', 40, true));
    expectWrapsInside(t);
}

TEST(TextRenderer, TheBuiltInFontStandsInWhenTheFontsAreMissing) {
    TextRenderer t;
    EXPECT_FALSE(t.init("/nonexistent/a.ttf", "/nonexistent/b.ttf"));
    EXPECT_FALSE(t.hasTrueType());
    EXPECT_GT(t.advance(U'A', 40, false), 0);
    expectWrapsInside(t);
}

}  // namespace
