#pragma once
// The rewarded advertisement as the player sees it: a screen layer over every other one
// that takes every touch, showing the clip (the drum crushing zombies, the pitch, the
// countdown to the reward and its progress bar) and a close button in the safe area's
// top-right corner. It is on screen exactly while the ad service plays an advertisement.
#include "platform/engine.hpp"

namespace ad_film {

// Builds the layer into the scene being loaded (hidden until an advertisement plays).
void build(dr::Engine& e);

}  // namespace ad_film
