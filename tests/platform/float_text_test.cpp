// The browser build's own float text (its C++ library has no floating-point <charconv>)
// must write and read exactly what the desktop library does: scores, settings and
// --print-save show these texts, and the command line reads them.
#include "platform/web/compat/float_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// The plain overload picks the shortest text that reads back to the same float. No terminating
// zero is written, so the string ends at the returned pointer.
std::string desktopText(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string browserText(float v) {
    char buf[64];
    auto r = dr::floattext::toChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc{});
    return std::string(buf, r.ptr);
}

}  // namespace

TEST(FloatText, WritesWhatTheDesktopLibraryWrites) {
    // 16777217.0f has no exact float and becomes 16777216; 1e-45f becomes the smallest subnormal.
    // Comparing text also tells -0 from 0.
    const float cases[] = {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 0.8f, 6500.0f, 100000.0f, 1e7f, 12345678.0f, 123456789.0f,
                           16777217.0f, 1e20f, 3.4028235e38f, 1e-7f, 0.001f, 1.17549435e-38f, 1e-45f, 3.14159265f,
                           -2.5e-5f, 4.5f, 0.02f, 1.0f / 3.0f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (float v : cases) EXPECT_EQ(browserText(v), desktopText(v)) << "bits " << std::bit_cast<std::uint32_t>(v);
    // And a spread of bit patterns over every exponent.
    std::uint32_t bits = 0x12345678u;
    // The unsigned arithmetic wraps modulo 2^32, so every run visits the same patterns, and none
    // repeats within the loop.
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        const float v = std::bit_cast<float>(bits);
        if (std::isnan(v)) continue;
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(browserText(v), desktopText(v)) << "bits " << bits;
    }
}

TEST(FloatText, ATooSmallBufferIsRefused) {
    char buf[4];
    // The shortest text, 3.14159, needs seven characters and the buffer holds four.
    auto r = dr::floattext::toChars(buf, buf + sizeof buf, 3.14159f);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
}

TEST(FloatText, ReadsWhatTheDesktopLibraryReads) {
    struct Case {
        const char* text;
        std::chars_format format;
    };
    using F = std::chars_format;
    // The format decides where reading stops: "1e5" is 100000 in general, but in fixed it is 1
    // with the "e5" left unread. Scientific demands an exponent, so "2.5" fails there. A leading
    // plus or space is refused.
    const Case cases[] = {
        {"1.5", F::general},   {"-0.25", F::general}, {"0.02", F::fixed},     {"5.", F::general},
        {".5", F::general},    {"1e5", F::general},   {"1e5", F::fixed},      {"1e5", F::scientific},
        {"2.5", F::scientific}, {"1e", F::general},   {"1e+", F::general},    {"1E-3x", F::general},
        {"+1", F::general},    {" 1", F::general},    {"", F::general},       {"-", F::general},
        {".", F::general},     {"abc", F::general},   {"0x1p3", F::general},  {"inf", F::general},
        {"-Infinity", F::fixed}, {"nan", F::general}, {"nan(ab_1)x", F::general}, {"1e999", F::general},
        {"30.000001", F::fixed}, {"123456789012345678901234567890", F::fixed},
    };
    for (const Case& c : cases) {
        const std::string s = c.text;
        const char* b = s.data();
        const char* e = s.data() + s.size();
        // Failed parses leave the value alone, so results are compared only after success.
        double want = -7, got = -7;
        auto w = std::from_chars(b, e, want, c.format);
        auto g = dr::floattext::parse(b, e, got, c.format);
        EXPECT_EQ(g.ec, w.ec) << '"' << s << '"';
        // Offsets show how much text was consumed, which matters for inputs with a tail such as
        // "1E-3x".
        EXPECT_EQ(g.ptr - b, w.ptr - b) << '"' << s << '"';
        // NaN never equals itself, so for it only the error code and the offset are compared.
        if (w.ec == std::errc{} && !std::isnan(want)) {
            EXPECT_EQ(got, want) << '"' << s << '"';
        }
        // Float is parsed separately because it rounds to its own grid: near 30 floats lie about
        // 0.0000019 apart, so 30.000001 becomes about 30.0000019.
        float wantF = -7, gotF = -7;
        auto wf = std::from_chars(b, e, wantF, c.format);
        auto gf = dr::floattext::parse(b, e, gotF, c.format);
        EXPECT_EQ(gf.ec, wf.ec) << "float \"" << s << '"';
        if (wf.ec == std::errc{} && !std::isnan(wantF)) {
            EXPECT_EQ(gotF, wantF) << "float \"" << s << '"';
        }
    }
}
