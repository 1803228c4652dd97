// Draws the game's desktop icon at the sizes desktops ask for: the bladed drum rolling out
// of a night-blue disc, with its booster's flame behind it. Everything is computed here
// (signed distances, 4x4 supersampling), so the icon needs no image files.
//
//   drumroll_icon OUTDIR SIZE...   writes OUTDIR/SIZE.png for every SIZE
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Paints `top` over `under` with coverage `alpha`.
Rgba over(Rgba under, Rgba top, float alpha) {
    alpha = std::clamp(alpha * top.a, 0.0f, 1.0f);
    Rgba out;
    out.a = alpha + under.a * (1 - alpha);
    if (out.a <= 0) return {};
    out.r = (top.r * alpha + under.r * under.a * (1 - alpha)) / out.a;
    out.g = (top.g * alpha + under.g * under.a * (1 - alpha)) / out.a;
    out.b = (top.b * alpha + under.b * under.a * (1 - alpha)) / out.a;
    return out;
}

constexpr float kPi = 3.14159265f;

float smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The icon in unit coordinates: x, y in [-1, 1], y down.
Rgba sample(float x, float y) {
    Rgba c;
    // Backdrop: a round badge, dark blue at the top to forest green at the road.
    float badge = std::hypot(x, y);
    if (badge < 0.98f) {
        float t = (y + 1) / 2;
        c = over(c, {0.07f + 0.05f * t, 0.09f + 0.20f * t, 0.20f - 0.08f * t, 1}, 1);
        // The road: a grey band with a pale lane line, seen from the side.
        if (y > 0.45f) c = over(c, {0.22f, 0.21f, 0.20f, 1}, 1);
        if (y > 0.62f && y < 0.67f && std::fmod(x + 2.0f, 0.4f) < 0.22f) c = over(c, {0.85f, 0.80f, 0.55f, 1}, 1);
        // The moon.
        float moon = std::hypot(x + 0.48f, y + 0.50f);
        if (moon < 0.16f) c = over(c, {0.93f, 0.92f, 0.80f, 1}, 1);
    }
    // Rim of the badge.
    if (badge >= 0.90f && badge < 0.98f) c = over(c, {0.55f, 0.08f, 0.06f, 1}, 1);

    // The booster's flame, trailing to the left of the drum.
    const float cx = 0.08f, cy = 0.12f;
    float fx = x - cx + 0.30f, fy = y - cy;
    if (fx < 0 && fx > -0.75f) {
        float width = 0.20f * (1 + fx / 0.75f);
        float d = std::fabs(fy) - width;
        if (d < 0) {
            float hot = 1 - std::fabs(fy) / std::max(width, 1e-3f);
            c = over(c, {1.0f, 0.45f + 0.45f * hot, 0.10f + 0.5f * hot * hot, 1}, 0.95f);
        }
    }

    // The drum seen from its end: a steel disc with a ring of blades.
    float dx = x - cx, dy = y - cy;
    float r = std::hypot(dx, dy);
    float angle = std::atan2(dy, dx);
    const int blades = 10;
    float sector = std::fmod(angle / (2 * kPi) * blades + blades + 0.25f, 1.0f);
    // Each blade is a hooked tooth: tall at its leading edge, falling back to the drum.
    float tooth = 0.50f + 0.16f * (1 - sector);
    if (r < tooth && r > 0.40f) c = over(c, {0.78f, 0.80f, 0.84f, 1}, 1);
    if (r < 0.50f) {
        float shade = 0.55f + 0.35f * smooth(0.5f, -0.5f, dx + dy);
        c = over(c, {0.62f * shade, 0.10f * shade, 0.08f * shade, 1}, 1);
    }
    // Bands across the drum's face and the hub.
    if (std::fabs(r - 0.40f) < 0.025f) c = over(c, {0.15f, 0.05f, 0.05f, 1}, 1);
    if (r < 0.16f) c = over(c, {0.82f, 0.84f, 0.88f, 1}, 1);
    if (r < 0.07f) c = over(c, {0.20f, 0.20f, 0.22f, 1}, 1);
    return c;
}

bool writeIcon(const std::string& path, int size) {
    const int ss = 4;
    std::vector<unsigned char> pixels(std::size_t(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    float x = ((px + (sx + 0.5f) / ss) / size) * 2 - 1;
                    float y = ((py + (sy + 0.5f) / ss) / size) * 2 - 1;
                    Rgba c = sample(x, y);
                    // Average premultiplied colour so the badge's edge stays clean.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            const float n = ss * ss;
            unsigned char* p = &pixels[(std::size_t(py) * size + px) * 4];
            float alpha = a / n;
            auto byte = [](float v) { return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255); };
            p[0] = byte(alpha > 0 ? r / a : 0);
            p[1] = byte(alpha > 0 ? g / a : 0);
            p[2] = byte(alpha > 0 ? b / a : 0);
            p[3] = byte(alpha);
        }
    return stbi_write_png(path.c_str(), size, size, 4, pixels.data(), size * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 8 || size > 4096) {
            std::fprintf(stderr, "drumroll_icon: bad size '%s'\n", argv[i]);
            return 2;
        }
        std::string path = std::string(argv[1]) + "/" + std::to_string(size) + ".png";
        if (!writeIcon(path, size)) {
            std::fprintf(stderr, "drumroll_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
