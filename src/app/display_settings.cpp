/*
 * Turns the render scale into text and back, and keeps it in a small settings file inside a
 * folder. One pair of functions handles the bare value, a second pair wraps it in "name value"
 * lines, and load and save add the file around that text. Loading falls back to defaults on
 * trouble, while saving reports failure to its caller. keepDisplaySettings ties this to a running
 * engine: it starts the display first, then registers a listener that saves each later change.
 */
#include "app/display_settings.hpp"

#include "platform/engine.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace dr::app {

namespace {

// Serves twice: files above this size are refused, and the read buffer has exactly this length.
constexpr std::uintmax_t kMaxFileBytes = 4096;

// The rename reaches the disk (and, in the browser, the page's storage) with the folder's flush.
bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Counting '\r' as blank lets a file with CRLF line ends parse like any other.
std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

std::optional<DisplaySettings> parseRenderScale(const std::string& value) {
    DisplaySettings s;
    if (value == "auto") {
        s.autoRenderScale = true;
        return s;
    }
    float v = 0;
    const char* end = value.data() + value.size();
    const auto r = std::from_chars(value.data(), end, v);
    // The end pointer check refuses trailing text such as "0.5x". from_chars also accepts "nan",
    // and a NaN would slip past both range comparisons, since each is false for it; isfinite stops
    // it.
    if (value.empty() || r.ec != std::errc{} || r.ptr != end || !std::isfinite(v) || v < DisplaySettings::kMinRenderScale ||
        v > DisplaySettings::kMaxRenderScale)
        return std::nullopt;
    s.renderScale = v;
    return s;
}

std::string formatRenderScale(const DisplaySettings& s) {
    if (s.autoRenderScale) return "auto";
    char buf[32];
    // %g drops trailing zeros: 0.75 is written as "0.75" and 1 as "1".
    std::snprintf(buf, sizeof buf, "%g", double(s.renderScale));
    return buf;
}

DisplaySettings parseDisplaySettings(const std::string& text) {
    DisplaySettings s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        const auto space = line.find_first_of(" \t");
        // The line is already trimmed, so without a blank it is empty or a name with no value.
        if (space == std::string::npos) continue;
        const std::string name = line.substr(0, space), value = trim(line.substr(space));
        if (name == "render-scale")
            if (auto v = parseRenderScale(value)) {
                // A bad value leaves earlier ones standing, and the last good line wins: 0.5
                // followed by auto ends with auto on and the default scale.
                s.renderScale = v->renderScale;
                s.autoRenderScale = v->autoRenderScale;
            }
    }
    return s;
}

std::string formatDisplaySettings(const DisplaySettings& s) { return "render-scale " + formatRenderScale(s) + "\n"; }

DisplaySettings loadDisplaySettings(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = fs::path(folder) / kDisplaySettingsFile;
    // The file type is tested before opening, because opening a FIFO would block. A failing
    // file_size returns the largest uintmax_t, so it counts as oversized too.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxFileBytes || ec) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(kMaxFileBytes, '\0');
    // The read stays bounded even if the file grew since the size check; gcount then cuts the
    // buffer to what arrived.
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    return parseDisplaySettings(text);
}

bool saveDisplaySettings(const std::string& folder, const DisplaySettings& s, std::string* error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code ec;
    // The result is not tested here: if the folder could not be made, opening the temporary file
    // below fails and reports it.
    fs::create_directories(folder, ec);
    const fs::path path = fs::path(folder) / kDisplaySettingsFile;
    const fs::path temp = fs::path(folder) / (std::string(kDisplaySettingsFile) + ".new");
    // symlink_status does not follow links, so a link at this path is refused, not replaced.
    const auto status = fs::symlink_status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) return fail(path.string() + " is not a plain file");
    fs::remove(temp, ec);  // a leftover, or a link planted in its place
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << formatDisplaySettings(s);
        // Flushing brings a write error, such as a full disk, out before the check. The enclosing
        // block then closes the file ahead of the rename.
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return fail("could not write " + temp.string());
        }
    }
    // Renaming within one folder swaps the file in one step, so a reader finds the old text or the
    // new, never half of it.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return fail("could not replace " + path.string());
    }
    // A failure here returns false although the new file is already in place.
    if (!syncFolder(folder)) return fail("could not flush the folder " + folder);
    return true;
}

void keepDisplaySettings(Engine& e, const std::string& folder, const std::optional<DisplaySettings>& given) {
    if (folder.empty()) {  // no data folder: the settings last as long as the game
        if (given) e.display.startWith(*given);
        return;
    }
    if (given) {
        e.display.startWith(*given);
        std::string why;
        if (!saveDisplaySettings(folder, e.display.settings(), &why)) e.log.warning("Display settings not kept: " + why);
    } else {
        e.display.startWith(loadDisplaySettings(folder));
    }
    Log* log = &e.log;
    // The listener outlives this call, so it holds its own copy of the folder name and a pointer
    // to the engine's log, not references to locals.
    e.display.listen([log, folder](const DisplaySettings& s) {
        std::string why;
        if (!saveDisplaySettings(folder, s, &why)) log->warning("Display settings not kept: " + why);
    });
}

}  // namespace dr::app
