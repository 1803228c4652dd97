#pragma once
// The app-wide settings the menus need from outside the game, with their one set of
// defaults. The app sets them from the command line (Engine::setSetting); a component
// asks here and never spells a value itself.
#include "platform/engine.hpp"

#include <string>

namespace app_settings {

// The ad service's game identifier: seven decimal digits.
inline constexpr const char* kAdGameIdKey = "adGameId";
inline constexpr const char* kDefaultAdGameId = "4081531";
// The app's package identifier in the store, for the rate-us link.
inline constexpr const char* kStorePackageKey = "storePackage";
inline constexpr const char* kDefaultStorePackage = "com.drumroll.zombieroller";
// The advertisement placement the offers show.
inline constexpr const char* kRewardedPlacement = "rewardedVideo";

inline std::string adGameId(const dr::Engine& e) { return e.setting(kAdGameIdKey, kDefaultAdGameId); }
inline std::string storePackage(const dr::Engine& e) { return e.setting(kStorePackageKey, kDefaultStorePackage); }

}  // namespace app_settings
