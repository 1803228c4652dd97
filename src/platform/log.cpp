/*
 * Sorts entries through two separate gates: capture keeps them whatever their level, while the
 * echo level decides what reaches the sink or, with none set, stderr.
 */
#include "platform/log.hpp"

#include <algorithm>
#include <cstdio>

namespace dr {

void Log::write(LogLevel level, const std::string& text) {
    if (!wants(level)) return;
    if (capturing) captured.push_back(LogEntry{level, text});
    if (level < echoLevel) return;
    if (echo) {
        echo(LogEntry{level, text});
        return;
    }
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

// Matches whole texts, case included, among entries kept while capture was on.
bool Log::contains(const std::string& text) const {
    return std::any_of(captured.begin(), captured.end(), [&](const LogEntry& e) { return e.text == text; });
}

int Log::count(const std::string& text) const {
    return int(std::count_if(captured.begin(), captured.end(), [&](const LogEntry& e) { return e.text == text; }));
}

}  // namespace dr
