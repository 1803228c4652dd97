#pragma once
// The level previews the main menu's video players show: one reel per clip
// ("forestPreview", "desertPreview"), a little stage far below the menu with its own
// camera drawing into a 320 x 180 picture.
#include "platform/engine.hpp"
#include "platform/media.hpp"

namespace looks {

// The layer of the reels' meshes: only their cameras draw it.
inline constexpr int kPreviewLayer = 1;

// Gives `player` the picture of its clip's reel, building the reel on first use.
void showLevelPreview(dr::Engine& e, dr::VideoPlayer& player);

}  // namespace looks
