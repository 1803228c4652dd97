#include "app/game_setup.hpp"

#include "scenes/build_list.hpp"

#include <chrono>

namespace dr::app {

void configureEngine(Engine& e, const Options& o) {
    e.persistentDataPath = o.dataDir;
    std::uint64_t seed = o.seed ? *o.seed
                                : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    e.random.setSeed(seed);
    e.setSetting(app_settings::kAdGameIdKey, o.adGameId);
    e.setSetting(app_settings::kStorePackageKey, o.storePackage);
    e.setBuildList(gameBuildList());
}

std::vector<std::string> sceneNames() {
    std::vector<std::string> names;
    for (auto& s : gameBuildList()) names.push_back(s.name);
    return names;
}

std::string firstScene(const Options& o, std::string& error) {
    if (o.scene.empty()) return "MainMenu";
    for (auto& n : sceneNames())
        if (n == o.scene) return n;
    error = "no scene named '" + o.scene + "'";
    return {};
}

std::string levelSceneName(const std::string& level) { return level == "desert" ? "InfiniteRoll01" : "InfiniteRoll"; }

}  // namespace dr::app
