#pragma once
// The overlay's symbols, drawn in code: each is a signed-distance shape rasterised into a
// single-channel coverage mask and tinted by its Image's colour.
//
// Names: "blood" (a drop), "heart", "bolt", "ammo", "arrow" (up), "lock", "pause", "left",
// "right", "fire" (a crosshair), "gear", "star", "coin", "close", "music", "camera",
// "swipe", "buttons", "play", "home", "restart", "check", "info", "video", "quit", "skull",
// "fuel" (a jerry can), and a few other names for the same ("arrowLeft", "crosshair", ...).
// An unknown name draws a ring, so a typo shows without breaking anything.
#include <cstdint>
#include <string>
#include <vector>

namespace dr::sdl {

bool isKnownIcon(const std::string& name);

// `size` x `size` coverage bytes, rows from the bottom up.
std::vector<std::uint8_t> rasterIcon(const std::string& name, int size);

}  // namespace dr::sdl
