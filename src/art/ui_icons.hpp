#pragma once
// The game's on-screen symbols, drawn in code: each is a signed-distance shape rasterised
// into a single-channel coverage mask, which the engine tints by its Image's colour.
//
// Names: "blood" (a drop), "heart", "bolt", "ammo", "arrow" (up), "lock", "pause", "left",
// "right", "fire" (a crosshair), "gear", "star", "coin", "close", "music", "camera",
// "swipe", "buttons", "play", "home", "restart", "check", "info", "video", "quit", "skull",
// "fuel" (a jerry can), and a few other names for the same ("arrowLeft", "crosshair", ...).
// An unknown name draws a ring, so a typo shows without breaking anything.
#include "platform/ui.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dr::art {

bool isKnownIcon(const std::string& name);

// `size` x `size` coverage bytes, rows from the bottom up.
std::vector<std::uint8_t> rasterIcon(const std::string& name, int size);

// The symbol as the engine's Image takes it (192 x 192), made once per name; callable from
// several threads.
std::shared_ptr<const IconMask> iconMask(const std::string& name);

}  // namespace dr::art
