#pragma once
// The window's own settings, kept in a small text file of their own in the data folder
// ("display.cfg"), apart from the save file, whose members are fixed. One setting a line,
// "name value"; lines it does not know are passed over, so an older game reads a newer file.
//
//   render-scale 0.75     the 3D frame drawn at 75 % of the window's size, then stretched
//   render-scale auto     full size, lowered automatically while frames run long
#include <optional>
#include <string>

namespace dr::app {

struct DisplaySettings {
    float renderScale = 1;  // 0.25 .. 1
    bool autoRenderScale = false;

    bool operator==(const DisplaySettings&) const = default;
};

inline constexpr const char* kDisplaySettingsFile = "display.cfg";

// "0.25" .. "1" or "auto"; nothing for anything else.
std::optional<DisplaySettings> parseRenderScale(const std::string& value);
std::string formatRenderScale(const DisplaySettings& s);

// The settings a file's text gives, defaults where it says nothing usable.
DisplaySettings parseDisplaySettings(const std::string& text);
std::string formatDisplaySettings(const DisplaySettings& s);

// Reads `folder`/display.cfg; defaults when it is missing, unreadable, not a plain file or
// oversized. Writes it whole through a temporary file; false (with `error`) on failure.
DisplaySettings loadDisplaySettings(const std::string& folder);
bool saveDisplaySettings(const std::string& folder, const DisplaySettings& s, std::string* error = nullptr);

}  // namespace dr::app
