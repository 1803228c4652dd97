#pragma once
// Reading the frame back: for screenshots, and for tests that look at what was drawn.
#include <cstdint>
#include <string>
#include <vector>

namespace dr::sdl {

// Reads the bound framebuffer (the back buffer before the swap), `w` x `h` pixels, as RGBA
// with the top row first.
std::vector<std::uint8_t> readPixels(int w, int h);

// Writes RGBA pixels, top row first, as a PNG. False when the file could not be written.
bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h);

// readPixels then writePng.
bool saveScreenshot(const std::string& path, int w, int h);

}  // namespace dr::sdl
