#pragma once
// The window's own settings, kept in a small text file of their own in the data folder
// ("display.cfg"), apart from the save file, whose members are fixed. One setting a line,
// "name value"; lines it does not know are passed over, so an older game reads a newer file.
//
//   render-scale 0.75     the 3D frame drawn at 75 % of the window's size, then stretched
//   render-scale auto     full size, lowered automatically while frames run long
#include "platform/display.hpp"

#include <optional>
#include <string>

namespace dr {
class Engine;
}

namespace dr::app {

using dr::DisplaySettings;

inline constexpr const char* kDisplaySettingsFile = "display.cfg";

// "0.25" .. "1" or "auto"; nothing for anything else.
std::optional<DisplaySettings> parseRenderScale(const std::string& value);
std::string formatRenderScale(const DisplaySettings& s);

// The settings a file's text gives, defaults where it says nothing usable.
DisplaySettings parseDisplaySettings(const std::string& text);
std::string formatDisplaySettings(const DisplaySettings& s);

// Reads `folder`/display.cfg; defaults when it is missing, unreadable, not a plain file or
// oversized. Writes it whole through a temporary file, then flushes the folder (in the
// browser that is what copies the folder to the page's lasting storage); false (with
// `error`) on failure.
DisplaySettings loadDisplaySettings(const std::string& folder);
bool saveDisplaySettings(const std::string& folder, const DisplaySettings& s, std::string* error = nullptr);

// The game starts with the settings kept in `folder`, or with `given` (the command line's,
// which are kept in their place); every later change the player makes is kept there too.
// A file that cannot be written is a warning in the game's log, and the game goes on.
// Without a folder nothing is read or kept.
void keepDisplaySettings(Engine& e, const std::string& folder, const std::optional<DisplaySettings>& given);

}  // namespace dr::app
