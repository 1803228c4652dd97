#pragma once
// The debug log. Every game text goes through here; tests capture and inspect it.
#include <functional>
#include <string>
#include <vector>

namespace dr {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void info(const std::string& text) { write(LogLevel::Info, text); }
    void warning(const std::string& text) { write(LogLevel::Warning, text); }
    void error(const std::string& text) { write(LogLevel::Error, text); }
    void write(LogLevel level, const std::string& text);
    // Whether an entry of this level goes anywhere (kept or echoed): a text nobody reads
    // need not be built.
    bool wants(LogLevel level) const { return capturing || level >= echoLevel; }

    // Keeps every entry in memory (tests); off by default.
    void setCapture(bool on) { capturing = on; }
    const std::vector<LogEntry>& entries() const { return captured; }
    void clear() { captured.clear(); }
    bool contains(const std::string& text) const;
    int count(const std::string& text) const;

    // Where entries are echoed; by default warnings and errors go to stderr.
    void setEcho(std::function<void(const LogEntry&)> sink) { echo = std::move(sink); }
    void setEchoLevel(LogLevel minimum) { echoLevel = minimum; }

private:
    bool capturing = false;
    std::vector<LogEntry> captured;
    std::function<void(const LogEntry&)> echo;
    LogLevel echoLevel = LogLevel::Warning;
};

}  // namespace dr
