/*
 * Copies the framebuffer into memory, flips it and encodes it as PNG. The pixel vector passes from
 * the read to the write, and an empty one stands for a size that is not positive.
 */
#include "platform/sdl/screenshot.hpp"

#include "platform/sdl/gl_util.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace dr::sdl {

std::vector<std::uint8_t> readPixels(int w, int h) {
    if (w <= 0 || h <= 0) return {};
    const std::size_t row = std::size_t(w) * 4;
    std::vector<std::uint8_t> px(row * std::size_t(h));
    // Rows must be packed as `row` assumes: an alignment of 8 would pad a 3-pixel row from 12 to
    // 16 bytes and overrun px.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL gives the bottom row first.
    std::vector<std::uint8_t> tmp(row);
    // With h = 5, rows 0 and 4 then 1 and 3 swap; the middle row stays.
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* a = px.data() + std::size_t(y) * row;
        std::uint8_t* b = px.data() + std::size_t(h - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // The window has no alpha to speak of; a PNG should not turn see-through.
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return px;
}

bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h) {
    if (w <= 0 || h <= 0 || rgba.size() < std::size_t(w) * std::size_t(h) * 4) return false;
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

bool saveScreenshot(const std::string& path, int w, int h) { return writePng(path, readPixels(w, h), w, h); }

}  // namespace dr::sdl
