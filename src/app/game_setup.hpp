#pragma once
// Setting an engine up to run the game: scenes, save folder, seed and settings.
#include "app/cli.hpp"
#include "platform/engine.hpp"

#include <string>
#include <vector>

namespace dr::app {

void configureEngine(Engine& e, const Options& o);
// "MainMenu", or the scene the options name (checked against the build list).
std::string firstScene(const Options& o, std::string& error);
std::vector<std::string> sceneNames();
std::string levelSceneName(const std::string& level);  // forest | desert

}  // namespace dr::app
