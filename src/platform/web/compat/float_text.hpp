#pragma once
// Text to and from floating-point numbers, as the standard <charconv> does it, for C++
// libraries that lack its floating-point half (the browser build's): toChars of a float
// writes the shortest text that reads back as the same float, in fixed or exponent form,
// whichever is shorter (a whole number with its exact digits); parse reads the longest
// number `format` allows, as from_chars does. Built on printf and strtod in the C locale.
// The browser build's <charconv> forwards to these; the desktop tests compare them with
// the desktop library's own.
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace dr::floattext {

inline std::to_chars_result toChars(char* first, char* last, float value) {
    char sci[64];
    if (std::isnan(value) || std::isinf(value)) {
        std::snprintf(sci, sizeof sci, "%s%s", std::signbit(value) ? "-" : "", std::isnan(value) ? "nan" : "inf");
    } else if (value == 0) {
        std::snprintf(sci, sizeof sci, "%s0", std::signbit(value) ? "-" : "");
    } else {
        // The fewest significant digits that read back as the same float.
        int digits = 1;
        for (; digits < 9; ++digits) {
            std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(value));
            if (std::strtof(sci, nullptr) == value) break;
        }
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(value));
        // sci is [-]d[.ddd]e±XX: its digits and exponent give the fixed form too.
        const char* p = sci;
        std::string sign = *p == '-' ? "-" : "";
        if (*p == '-') ++p;
        std::string mantissa;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.') mantissa += *p;
        const int exponent = std::atoi(p + 1);
        std::string fixed;
        if (exponent >= 0) {
            if (int(mantissa.size()) <= exponent + 1) {
                // A whole number is written with its exact digits, as the desktop library does.
                char whole[48];
                std::snprintf(whole, sizeof whole, "%.0f", std::fabs(double(value)));
                fixed = whole;
            }
            else
                fixed = mantissa.substr(0, std::size_t(exponent + 1)) + "." + mantissa.substr(std::size_t(exponent + 1));
        } else {
            fixed = "0." + std::string(std::size_t(-exponent - 1), '0') + mantissa;
        }
        std::string scientific = mantissa.substr(0, 1) + (mantissa.size() > 1 ? "." + mantissa.substr(1) : "");
        char ex[16];
        std::snprintf(ex, sizeof ex, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        scientific += ex;
        const std::string& best = fixed.size() <= scientific.size() ? fixed : scientific;
        std::snprintf(sci, sizeof sci, "%s%s", sign.c_str(), best.c_str());
    }
    const std::size_t n = std::strlen(sci);
    if (std::size_t(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, sci, n);
    return {first + n, std::errc{}};
}

// The length of the longest prefix of [first, last) that from_chars reads in `format`:
// an optional minus, digits with an optional fraction (at least one digit), and an
// exponent where the format allows or needs one; 0 when there is none.
inline std::size_t numberLength(const char* first, const char* last, std::chars_format format) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    auto word = [&](const char* w) {
        const std::size_t n = std::strlen(w);
        if (std::size_t(last - p) < n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        return true;
    };
    if (word("infinity")) return std::size_t(p + 8 - first);
    if (word("inf")) return std::size_t(p + 3 - first);
    if (word("nan")) {
        // "nan(chars)" with letters, digits and underscores in the brackets, or plain "nan".
        const char* q = p + 3;
        if (q < last && *q == '(') {
            const char* r = q + 1;
            while (r < last && (std::isalnum(static_cast<unsigned char>(*r)) || *r == '_')) ++r;
            if (r < last && *r == ')') return std::size_t(r + 1 - first);
        }
        return std::size_t(q - first);
    }
    int digits = 0;
    while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
    }
    if (digits == 0) return 0;
    const bool fixedOnly = format == std::chars_format::fixed;
    const bool needsExponent = format == std::chars_format::scientific;
    const char* mantissaEnd = p;
    if (!fixedOnly && p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* exponentDigits = q;
        while (q < last && *q >= '0' && *q <= '9') ++q;
        if (q > exponentDigits) p = q;
    }
    if (needsExponent && p == mantissaEnd) return 0;
    return std::size_t(p - first);
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value, std::chars_format format) {
    const std::size_t n = numberLength(first, last, format);
    if (n == 0) return {first, std::errc::invalid_argument};
    const std::string text(first, n);
    errno = 0;
    char* end = nullptr;
    // A float is read as a float: through a double it could round twice.
    T v;
    if constexpr (sizeof(T) < sizeof(double))
        v = std::strtof(text.c_str(), &end);
    else
        v = std::strtod(text.c_str(), &end);
    if (errno == ERANGE) return {first + n, std::errc::result_out_of_range};
    value = v;
    return {first + n, std::errc{}};
}

}  // namespace dr::floattext
