#pragma once
// Setting an engine up to run the game: scenes, save folder, seed and settings.
#include "app/cli.hpp"
#include "platform/data_folder.hpp"
#include "platform/engine.hpp"

#include <string>
#include <vector>

namespace dr::app {

void configureEngine(Engine& e, const Options& o);
// "MainMenu", or the scene the options name (checked against the build list).
std::string firstScene(const Options& o, std::string& error);
std::vector<std::string> sceneNames();
std::string levelSceneName(const std::string& level);  // forest | desert

// Makes the game the one owner of its data folder for as long as `lock` lives: takes the
// folder's lock, refuses a save path that is a FIFO or another non-regular file (reading it
// would hang), and removes the temporaries a killed game left. False with `why` set.
bool claimDataFolder(DataFolderLock& lock, const std::string& dir, std::string& why);
// A fresh, private folder under the system's temporary folder ($TMPDIR), named
// "<prefix>-XXXXXX"; empty with `why` set when there is none to be had.
std::string makeScratchFolder(const std::string& prefix, std::string& why);

}  // namespace dr::app
