#pragma once
// The objects that survive scene loads: "PlayerData" (progress and the main music) and the
// top bar "TopBarCanvac" with the blood balance. Every scene brings its own copies, so the
// game works whatever scene it starts in; the copies give way to the survivors at creation.
#include "platform/engine.hpp"

void buildPersistentObjects(dr::Engine& engine);
