// Preview sheets of the art for a human eye: every texture and every mesh (a crude
// orthographic software raster with back faces culled, so a wrong winding shows as a hole).
// Disabled by default; run with
//   test_art --gtest_also_run_disabled_tests --gtest_filter='ArtPreview*'
// and find the PNGs in $DRUMROLL_ART_PREVIEW (default /tmp/drumroll_art_preview).
#include "art/art_library.hpp"
#include "art/creatures.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace dr::art {
namespace {

// Draws the library's textures, meshes and sounds, with extra sheets for drum tiers and zombie
// poses, into images that are saved as PNG files. The test splits each Canvas into cells and fills
// one cell per subject; for shapes it calls raster, which fits the items into the cell, projects
// them and fills their triangles against the canvas's depth values. Since depth is never cleared,
// a cell can be drawn only once. The returned pixel counts give the test a rough check that
// something is visible, while the rest is left to the viewer.
std::string previewDir() {
    const char* env = std::getenv("DRUMROLL_ART_PREVIEW");
    // A variable that is set but empty counts as unset, so the sheets do not land in the current
    // folder by accident.
    std::string dir = env && *env ? env : "/tmp/drumroll_art_preview";
    // Has to happen before the first save, because writing a PNG does not create folders.
    std::filesystem::create_directories(dir);
    return dir;
}

// An RGB canvas, row 0 at the top (as PNG stores it).
struct Canvas {
    int w, h;
    std::vector<std::uint8_t> rgb;
    std::vector<float> depth;
    // Pixels start dark grey and depths at -1e30, which means nothing drawn yet; larger depths are
    // nearer to the viewer.
    Canvas(int w, int h) : w(w), h(h), rgb(std::size_t(w * h * 3), 40), depth(std::size_t(w * h), -1e30f) {}
    // Does not check x and y, so callers must stay on the canvas. Colours are clamped to 0..1
    // first, since a value above 1 would not fit the byte. It ignores depth; raster does that test
    // before calling.
    void put(int x, int y, Vec3 c) {
        std::uint8_t* p = &rgb[std::size_t((y * w + x) * 3)];
        for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::clamp(c[k], 0.0f, 1.0f) * 255.0f);
    }
    // The last argument is the length of a row in bytes, three per pixel with no padding. False
    // means that the file could not be written.
    bool save(const std::string& path) const { return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0; }
};

// Only borrows the mesh and the texture: both must stay alive until raster has returned.
struct Item {
    const Mesh* mesh;
    Mat4 model;
    const Texture* texture = nullptr;  // multiplied with the vertex colours, repeating
};

Vec3 sample(const Texture& t, Vec2 uv) {
    // Subtracting the floor makes the texture repeat, also for negative values: u = -0.25 becomes
    // 0.75, which is column 48 of 64. The remainder catches a fraction that rounds up to 1 and
    // would give a column just past the edge.
    int x = int(std::floor((uv.x - std::floor(uv.x)) * float(t.width))) % t.width;
    int y = int(std::floor((uv.y - std::floor(uv.y)) * float(t.height))) % t.height;
    const std::uint8_t* p = &t.pixels()[std::size_t((y * t.width + x) * 4)];
    return Vec3{p[0], p[1], p[2]} / 255.0f;
}

// Draws the items into the cell (cx, cy, size) seen from direction (yaw, pitch); returns
// how many pixels were covered.
int raster(Canvas& canvas, const std::vector<Item>& items, int cx, int cy, int size, float yaw, float pitch) {
    // The box is taken over all items after their model matrices, so the parts of a drum or a
    // posed zombie share one scale and keep their places.
    Vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
    for (const Item& it : items)
        for (const Vertex& v : it.mesh->shape().vertices) {
            Vec3 p = Vec3(it.model * Vec4{v.position, 1});
            lo = glm::min(lo, p), hi = glm::max(hi, p);
        }
    Vec3 center = (lo + hi) * 0.5f;
    // Half the box's diagonal is a radius that holds the items from every direction, so they fit
    // the cell at any angle. A unit cube has 0.866, which in a 160 pixel cell gives about 92
    // pixels per unit. The minimum avoids a division by zero.
    float radius = std::max(glm::length(hi - lo) * 0.5f, 1e-3f);
    float y = glm::radians(yaw), p = glm::radians(pitch);
    // Yaw 0 and pitch 0 look from +z, yaw 90 from +x, and a positive pitch from above. A pitch of
    // 90 would line up with the up vector given to lookAt and leave the view undefined.
    Vec3 dir{std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y)};
    Mat4 view = glm::lookAt(center + dir * radius * 3.0f, center, Vec3{0, 1, 0});
    float scalePx = float(size) * 0.5f / radius;
    const Vec3 light = glm::normalize(Vec3{0.4f, 0.8f, 0.45f});
    int covered = 0;
    for (const Item& it : items) {
        Mat4 mv = view * it.model;
        // The inverse transpose keeps normals perpendicular under uneven scaling. It uses the
        // model matrix only, so the light stays fixed in the world and does not turn with the
        // view.
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(it.model)));
        const Mesh& m = it.mesh->shape();
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            Vec3 s[3];
            Vec2 uv[3];
            Vec3 color{0}, normal{0};
            for (int k = 0; k < 3; ++k) {
                const Vertex& v = m.vertices[m.indices[i + std::size_t(k)]];
                uv[k] = v.uv;
                Vec3 e = Vec3(mv * Vec4{v.position, 1});
                // Moves the view's centre to the middle of the cell and flips y, because rows
                // count downwards. z is kept for the depth test.
                s[k] = Vec3{float(cx) + float(size) * 0.5f + e.x * scalePx, float(cy) + float(size) * 0.5f - e.y * scalePx, e.z};
                color += Vec3(v.color) / 3.0f;
                normal += glm::normalize(nm * v.normal);
            }
            // Screen y grows downwards, so a counter-clockwise face has a negative area here.
            float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
            // Skipping zero as well keeps the divisions by area below valid.
            if (area >= 0) continue;
            // One brightness for the whole triangle, from 0.35 when it is turned away from the
            // light up to 1.
            float lit = 0.35f + 0.65f * std::max(0.0f, glm::dot(glm::normalize(normal), light));
            // The triangle's box is cut to the cell, so nothing spills into a neighbour and every
            // pixel written lies on the canvas.
            int x0 = std::max(cx, int(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
            int x1 = std::min(cx + size - 1, int(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
            int y0 = std::max(cy, int(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
            int y1 = std::min(cy + size - 1, int(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
            for (int py = y0; py <= y1; ++py)
                for (int px = x0; px <= x1; ++px) {
                    float fx = float(px) + 0.5f, fy = float(py) + 0.5f;
                    // Each weight is the area opposite a corner divided by the whole. In the
                    // triangle above, the point (2.5,7.5) gives w0 = -50 / -100 = 0.5 and the
                    // others 0.25 each; a negative weight means outside.
                    float w0 = ((s[1].x - fx) * (s[2].y - fy) - (s[2].x - fx) * (s[1].y - fy)) / area;
                    float w1 = ((s[2].x - fx) * (s[0].y - fy) - (s[0].x - fx) * (s[2].y - fy)) / area;
                    float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    float z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
                    float& d = canvas.depth[std::size_t(py * canvas.w + px)];
                    if (z <= d) continue;
                    // Counts a pixel only when it is first filled, so overlapping triangles do not
                    // raise the result. The limit lies between the starting depth and any real
                    // one.
                    if (d < -1e29f) ++covered;
                    d = z;
                    Vec3 texel = it.texture ? sample(*it.texture, uv[0] * w0 + uv[1] * w1 + uv[2] * w2) : Vec3{1};
                    canvas.put(px, py, color * texel * lit);
                }
        }
    }
    return covered;
}

TEST(ArtPreview, DISABLED_WritesTextureAndMeshSheets) {
    const std::string dir = previewDir();

    // Textures, composited over a grey checker so alpha shows.
    auto textures = textureNames();
    const int cell = 128, columns = 8;
    // Rounds up to whole rows: 17 textures in 8 columns need (17 + 7) / 8 = 3 rows.
    Canvas sheet(columns * cell, int((textures.size() + columns - 1) / columns) * cell);
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const Texture& t = *texture(textures[i]);
        int ox = int(i % columns) * cell, oy = int(i / columns) * cell;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                int tx = x * t.width / cell, ty = (cell - 1 - y) * t.height / cell;  // bottom-up rows
                const std::uint8_t* p = &t.pixels()[std::size_t((ty * t.width + tx) * 4)];
                float a = p[3] / 255.0f;
                Vec3 back{((x / 8 + y / 8) % 2) ? 0.45f : 0.6f};
                // Mixes by alpha: opaque texels hide the checker of 8 pixel squares, and fully
                // transparent ones leave only the checker.
                Vec3 c = Vec3{p[0], p[1], p[2]} / 255.0f * a + back * (1 - a);
                sheet.put(ox + x, oy + y, c);
            }
    }
    EXPECT_TRUE(sheet.save(dir + "/textures.png"));

    // Meshes: each from the front-left and from behind.
    auto meshes = meshNames();
    const int mcell = 160, mcolumns = 8;
    Canvas shapes(mcolumns * mcell, int((meshes.size() + mcolumns - 1) / mcolumns) * mcell);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        auto m = mesh(meshes[i]);
        int ox = int(i % mcolumns) * mcell, oy = int(i / mcolumns) * mcell;
        // A mesh that came out empty or was culled almost entirely would cover too few pixels and
        // be named here.
        EXPECT_GT(raster(shapes, {{m.get(), Mat4(1)}}, ox, oy, mcell, 35, 22), 50) << meshes[i];
    }
    EXPECT_TRUE(shapes.save(dir + "/meshes.png"));

    // Close-ups of the drum at levels 1, 6, 9 and 15 with their textures and blood, and of
    // the zombies in their poses.
    Canvas drums(4 * 320, 320);
    struct Tier {
        const char *tyre, *anchors, *edges, *surface, *edgeSurface;
    };
    const Tier tiers[] = {{"outerTyreMesh01", "anchorsMesh01", "rotatingEdgesMesh01", "wood01", "wood01"},
                          {"outerTyreMesh06", "anchorsMesh01", "rotatingEdgesMesh05", "rock02", "rock01"},
                          {"outerTyreMesh06", "anchorsMesh08", "rotatingEdgesMesh08", "marbel01", "marebel01"},
                          {"outerTyreMesh10", "anchorsMesh08", "rotatingEdgesMesh10", "metal02", "metal02"}};
    for (int k = 0; k < 4; ++k) {
        const Tier& t = tiers[k];
        // The pointers are taken from temporary results, so they rely on the library keeping its
        // meshes and textures alive. The anchors have no texture and show their vertex colours
        // alone.
        std::vector<Item> items{{mesh(t.tyre).get(), Mat4(1), texture(t.surface).get()},
                                {mesh(t.anchors).get(), Mat4(1), nullptr},
                                {mesh(t.edges).get(), Mat4(1), texture(t.edgeSurface).get()}};
        EXPECT_GT(raster(drums, items, k * 320, 0, 320, 55, 20), 1000);
    }
    EXPECT_TRUE(drums.save(dir + "/drums.png"));

    const char* states[] = {"noAnimation", "isIdle", "isWalking", "isAttacking", "promoWalk"};
    Canvas zombies(5 * 160, kZombieKinds * 160);
    for (int kind = 0; kind < kZombieKinds; ++kind)
        for (int s = 0; s < 5; ++s) {
            std::vector<Mat4> pose;
            poseFigure(kind, states[s], 0.35f, pose);
            std::vector<Item> items;
            const auto& parts = figure(kind);
            // Matrix p belongs to part p. raster knows nothing of parents, so each matrix must
            // already place its part in the whole figure.
            for (std::size_t p = 0; p < parts.size(); ++p) items.push_back({parts[p].mesh.get(), pose[p]});
            EXPECT_GT(raster(zombies, items, s * 160, kind * 160, 160, 60, 10), 300);
        }
    EXPECT_TRUE(zombies.save(dir + "/zombies.png"));

    // Sounds: one strip each, the waveform's extent per column over a grid of 0.1 s ticks.
    auto sounds = soundNames();
    const int strip = 80, width = 1000;
    Canvas waves(width, int(sounds.size()) * strip);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const auto& smp = sound(sounds[i])->samples();
        int oy = int(i) * strip;
        float seconds = float(smp.size()) / 44100.0f;
        // A tick's column is its share of the clip's length: in a 2 second clip the ticks are 50
        // columns apart. The strip is stretched to the full width whatever the length.
        for (int t = 0; float(t) * 0.1f < seconds; ++t)
            for (int y = 0; y < strip; ++y) waves.put(std::min(width - 1, int(float(t) * 0.1f / seconds * float(width))), oy + y, Vec3{0.3f});
        for (int x = 0; x < width; ++x) {
            // Splits the samples evenly over the columns: with 44100 samples, column 10 covers 441
            // to 484. The loop below reads at least one sample even where a short clip gives a
            // column an empty range.
            std::size_t a = smp.size() * std::size_t(x) / std::size_t(width), b = smp.size() * std::size_t(x + 1) / std::size_t(width);
            float lo = 0, hi = 0;
            for (std::size_t k = a; k < std::max(b, a + 1) && k < smp.size(); ++k) lo = std::min(lo, smp[k]), hi = std::max(hi, smp[k]);
            // Full volume reaches from about row 4 to row 76 of the 80, leaving a margin. Drawn
            // after the ticks, the wave covers them, and the clamp keeps louder samples out of the
            // neighbouring strips.
            for (int y = int((0.5f - hi * 0.45f) * float(strip)); y <= int((0.5f - lo * 0.45f) * float(strip)); ++y)
                waves.put(x, oy + std::clamp(y, 0, strip - 1), Vec3{0.4f, 0.9f, 0.5f});
        }
    }
    EXPECT_TRUE(waves.save(dir + "/sounds.png"));
}

}  // namespace
}  // namespace dr::art
