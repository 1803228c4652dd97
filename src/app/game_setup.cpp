/*
 * Prepares what a game needs before its first frame: a configured engine, a starting scene and
 * folders to write in. Scene names come from the build list, which is also what the engine is
 * given, so a name accepted here is one the engine has been told of. The functions that can fail
 * return false or an empty string and explain themselves through a string argument.
 */
#include "app/game_setup.hpp"

#include "app/display_settings.hpp"
#include "core/saving_data_system.hpp"
#include "scenes/build_list.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace dr::app {

void configureEngine(Engine& e, const Options& o) {
    e.persistentDataPath = o.dataDir;
    // The presence of the option is tested, not its value, so a given seed of 0 is used. Without
    // one, the steady clock's tick count varies the runs.
    std::uint64_t seed = o.seed ? *o.seed
                                : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    e.random.setSeed(seed);
    e.setSetting(app_settings::kAdGameIdKey, o.adGameId);
    e.setSetting(app_settings::kStorePackageKey, o.storePackage);
    e.setBuildList(gameBuildList());
    keepDisplaySettings(e, o.dataDir, o.renderScale);
}

std::vector<std::string> sceneNames() {
    std::vector<std::string> names;
    for (auto& s : gameBuildList()) names.push_back(s.name);
    return names;
}

std::string firstScene(const Options& o, std::string& error) {
    // The default scene is returned without being looked up in the build list.
    if (o.scene.empty()) return "MainMenu";
    for (auto& n : sceneNames())
        if (n == o.scene) return n;
    error = "no scene named '" + o.scene + "'";
    return {};
}

// Any word other than "desert" gives the forest scene, so the level must be checked beforehand.
std::string levelSceneName(const std::string& level) { return level == "desert" ? "InfiniteRoll01" : "InfiniteRoll"; }

bool claimDataFolder(DataFolderLock& lock, const std::string& dir, std::string& why) {
    // The lock comes first: without it, the clean-up below could delete a temporary that another
    // running game is still writing.
    if (!lock.acquire(dir, why)) return false;
    // A FIFO or device at the save path would hang the first read; nothing there is ours.
    const std::string save = SavingDataSystem::savePath(dir);
    if (std::string kind = SavingDataSystem::nonRegularKind(save); !kind.empty()) {
        why = save + " is " + kind + ", not a save file; move it away and start again";
        // A refused folder is given up at once, so the caller's lock does not keep it claimed.
        lock.release();
        return false;
    }
    // The folder is ours alone now: a temporary still there is one a killed game left.
    SavingDataSystem::removeStaleTemporaries(dir);
    return true;
}

std::string makeScratchFolder(const std::string& prefix, std::string& why) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        // The variable is quoted in the message because a TMPDIR that names no folder makes this
        // call fail.
        const char* tmpdir = std::getenv("TMPDIR");
        why = "no folder for scratch files" +
              (tmpdir ? std::string(" (TMPDIR is '") + printable(tmpdir) + "')" : std::string()) + ": " + ec.message();
        return {};
    }
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X's inside the string itself, so `pattern` must be writable and
    // afterwards holds the real folder name. The folder is created for its owner alone.
    if (!::mkdtemp(pattern.data())) {
        why = "cannot make a scratch folder in " + printable(base.string()) + ": " +
              std::error_code(errno, std::generic_category()).message();
        return {};
    }
    return pattern;
}

}  // namespace dr::app
