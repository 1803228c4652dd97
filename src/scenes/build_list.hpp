#pragma once
// The build's scene list: "MainMenu" at index 0, "Garage" at index 2.
#include "platform/engine.hpp"

#include <vector>

std::vector<dr::SceneEntry> gameBuildList();

// Scene builders, one per scene (menus, garage and promo live in their own files).
void buildMainMenuScene(dr::Engine& engine);
void buildGarageScene(dr::Engine& engine);
void buildPromoScene(dr::Engine& engine);
