// Textures: sizes, determinism, seamless tiling, blood weights and particle sprite edges.
#include "art/art_library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dr::art {
namespace {

// Rows are packed with no padding, four bytes a pixel, so on a 256-wide texture the pixel (3, 2)
// starts at byte (2 * 256 + 3) * 4 = 2060. Nothing checks x and y, and the pointer goes into the
// texture's own buffer, so it must not be kept past a release of the pixels.
const std::uint8_t* at(const Texture& t, int x, int y) {
    return &t.pixels()[(std::size_t(y) * std::size_t(t.width) + std::size_t(x)) * 4];
}

float meanAlpha(const Texture& t) {
    double sum = 0;
    // Byte 3 is the first pixel's alpha and every fourth byte after it is the next one's. Dividing
    // by 255 as well as by the pixel count puts the result between 0 and 1.
    for (std::size_t i = 3; i < t.pixels().size(); i += 4) sum += t.pixels()[i];
    return float(sum / (double(t.width) * t.height * 255.0));
}

// Mean colour difference between pixel columns x0 and x1 (or rows, when `rows`).
float lineDifference(const Texture& t, int a, int b, bool rows) {
    double sum = 0;
    int n = rows ? t.width : t.height;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* p = rows ? at(t, i, a) : at(t, a, i);
        const std::uint8_t* q = rows ? at(t, i, b) : at(t, b, i);
        // The four channels are added, not averaged, so the result runs from 0 to 1020: a step of
        // 2 in each channel counts as 8. Limits compared with it must be on that scale.
        for (int k = 0; k < 4; ++k) sum += std::abs(int(p[k]) - int(q[k]));
    }
    return float(sum / n);
}

TEST(ArtTextures, EveryNamedTextureHasItsPixels) {
    auto names = textureNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto t = texture(name);
        ASSERT_TRUE(t);
        EXPECT_GE(t->width, 16);
        EXPECT_GE(t->height, 16);
        EXPECT_EQ(t->pixels().size(), std::size_t(t->width) * std::size_t(t->height) * 4);
        // Not a flat fill: a generated image has some variety.
        auto [lo, hi] = std::minmax_element(t->pixels().begin(), t->pixels().end());
        EXPECT_GT(int(*hi) - int(*lo), 20);
    }
}

TEST(ArtTextures, TheGameAsksForTheseNames) {
    for (const char* name : {"wood01", "wood02", "rock01", "rock02", "marbel01", "marbel02", "marebel01", "metal01",
                             "metal02", "blood01", "blood02", "blood03", "blood04", "forestGrass", "forestStone",
                             "road", "desertSand", "desertStone", "desertRoad", "crateWood", "zombieSkin", "sky",
                             "flame", "smoke", "dust", "spark", "water", "lava"})
        EXPECT_TRUE(hasTexture(name)) << name;
}

TEST(ArtTextures, SizesByUse) {
    struct Size {
        const char* name;
        int w, h;
    };
    const Size sizes[] = {{"wood01", 256, 256}, {"metal02", 256, 256}, {"blood04", 256, 256}, {"road", 256, 256},
                          {"desertSand", 256, 256}, {"crateWood", 128, 128}, {"sky", 256, 128},
                          {"flame", 64, 64}, {"spark", 64, 64}, {"lava", 128, 128}};
    for (const Size& s : sizes) {
        EXPECT_EQ(texture(s.name)->width, s.w) << s.name;
        EXPECT_EQ(texture(s.name)->height, s.h) << s.name;
    }
}

TEST(ArtTextures, AreDeterministicAndCached) {
    for (const char* name : {"wood01", "marbel02", "blood03", "road", "flame"}) {
        auto fresh = makeTexture(name);
        ASSERT_TRUE(fresh);
        // These are pointers: makeTexture must build a new object, or the pixel comparison below
        // would only compare the cached texture with itself.
        EXPECT_NE(fresh, texture(name));
        EXPECT_EQ(fresh->width, texture(name)->width);
        EXPECT_TRUE(fresh->pixels() == texture(name)->pixels()) << name;
    }
    EXPECT_EQ(texture("wood02"), texture("wood02"));
    // The two spellings must share one cached texture, not hold equal copies.
    EXPECT_EQ(texture("marebel01"), texture("marbel01"));
}

// The window drops a texture's pixels once GL holds them; asked again (a terrain layer's
// look, a second window) they come back the same.
TEST(ArtTextures, ReleasedPixelsAreMadeAgainTheSame) {
    for (const char* name : {"wood01", "blood03", "forestGrass", "sky", "spark"}) {
        SCOPED_TRACE(name);
        auto t = makeTexture(name);
        // A copy, not a reference, because the next line drops the buffer it would refer to.
        const std::vector<std::uint8_t> first = t->pixels();
        t->releasePixels();
        // hasPixels has to be asked before pixels(), since that call is what makes the pixels
        // again.
        EXPECT_FALSE(t->hasPixels());
        EXPECT_TRUE(t->pixels() == first);
        EXPECT_TRUE(t->hasPixels());
    }
}

TEST(ArtTextures, SurfacesAndTerrainTileWithoutASeam) {
    for (const char* name : {"wood01", "wood02", "rock01", "rock02", "marbel01", "marbel02", "metal01", "metal02",
                             "forestGrass", "forestStone", "road", "desertSand", "desertStone", "desertRoad",
                             "zombieSkin", "water", "lava", "blood02"}) {
        SCOPED_TRACE(name);
        const Texture& t = *texture(name);
        EXPECT_TRUE(t.repeat);
        // The jump across the wrap is no bigger than an ordinary step between neighbours.
        float interiorX = 0, interiorY = 0;
        // Eight steps spread over the inside give the ordinary difference; at a width of 256 they
        // start with columns 25 and 26 and end with 204 and 205. Each adds an eighth, so the sums
        // are means.
        for (int k = 1; k < 9; ++k) {
            interiorX += lineDifference(t, k * t.width / 10, k * t.width / 10 + 1, false) / 8;
            interiorY += lineDifference(t, k * t.height / 10, k * t.height / 10 + 1, true) / 8;
        }
        // Column 0 is the right-hand neighbour of the last column when the texture repeats. With
        // an interior mean of 10 the wrap may differ by 31; the added 6 leaves a very smooth
        // texture, whose mean is near 0, some room.
        EXPECT_LE(lineDifference(t, t.width - 1, 0, false), 2.5f * interiorX + 6);
        EXPECT_LE(lineDifference(t, t.height - 1, 0, true), 2.5f * interiorY + 6);
    }
}

TEST(ArtTextures, BloodOverlaysGetHeavier) {
    float previous = 0;
    for (int i = 1; i <= 4; ++i) {
        float a = meanAlpha(*texture("blood0" + std::to_string(i)));
        // Starting from 0, each overlay must add more than 0.03 of mean alpha to the one before,
        // so four overlays that are merely not lighter would fail.
        EXPECT_GT(a, previous + 0.03f) << i;
        previous = a;
    }
    EXPECT_GT(meanAlpha(*texture("blood01")), 0.03f);
    EXPECT_LT(meanAlpha(*texture("blood04")), 0.9f);  // an overlay, not a coat of paint
    // Every blood pixel of a lighter overlay is at least as bloody in the next one.
    for (int i = 1; i < 4; ++i) {
        const auto& light = texture("blood0" + std::to_string(i))->pixels();
        const auto& heavy = texture("blood0" + std::to_string(i + 1))->pixels();
        int thinner = 0;
        // One level of alpha is allowed for rounding: 99 over 100 passes, 98 over 100 is counted.
        // The sum is done in int, so 255 + 1 does not wrap. Counting first gives one failure for
        // each pair of overlays, not one for each pixel.
        for (std::size_t p = 3; p < light.size(); p += 4) thinner += heavy[p] + 1 < light[p];
        EXPECT_EQ(thinner, 0) << i;
    }
}

TEST(ArtTextures, SpritesFadeOutBeforeTheirEdges) {
    for (const char* name : {"flame", "smoke", "dust", "spark", "uiRounded"}) {
        SCOPED_TRACE(name);
        const Texture& t = *texture(name);
        EXPECT_FALSE(t.repeat);
        // The first pair is spelled out because bare braces alone would give the list no element
        // type. uiRounded is held to clear corners only and is left out of the edge check below.
        for (auto [x, y] : {std::pair{0, 0}, {t.width - 1, 0}, {0, t.height - 1}, {t.width - 1, t.height - 1}})
            EXPECT_EQ(at(t, x, y)[3], 0);
        EXPECT_GT(at(t, t.width / 2, t.height / 2)[3], 100);
    }
    // Round sprites are clear along the middle of each edge too.
    for (const char* name : {"flame", "smoke", "dust"}) {
        const Texture& t = *texture(name);
        EXPECT_LT(at(t, t.width / 2, 0)[3], 10) << name;
        EXPECT_LT(at(t, 0, t.height / 2)[3], 10) << name;
    }
}

TEST(ArtTextures, TheSkyIsBlueAboveAndLightAtTheHorizon) {
    const Texture& t = *texture("sky");
    // Row 0 is the bottom of the sky, so the zenith is the last row and the horizon the middle
    // one: rows 127 and 64 at a height of 128.
    const std::uint8_t* zenith = at(t, 0, t.height - 1);
    const std::uint8_t* horizon = at(t, 0, t.height / 2);
    EXPECT_GT(zenith[2], zenith[0] + 40);
    EXPECT_GT(int(horizon[0]) + horizon[1], int(zenith[0]) + zenith[1]);
}

TEST(ArtTextures, UnknownNamesGetAMagentaChecker) {
    auto t = texture("noSuchTexture");
    ASSERT_TRUE(t);
    EXPECT_EQ(t, texture("noSuchTexture"));
    EXPECT_EQ(makeTexture("noSuchTexture"), nullptr);
    EXPECT_FALSE(hasTexture("noSuchTexture"));
    const std::uint8_t* p = at(*t, 0, 0);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
}

}  // namespace
}  // namespace dr::art
