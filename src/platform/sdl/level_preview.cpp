/*
 * Draws a small moving scene into an offscreen texture for each clip name: a drum rolls in place
 * near the origin while ground and scenery stream past it towards -x. render() makes the clip's
 * level and target on first use and queues the meshes in the caller's batcher through the caller's
 * cache; texture() then gives the colour texture, or 0 before the first render. All motion is
 * computed from `seconds`, so no animation state is kept between calls. The GL context must be
 * current for rendering and for destruction.
 */
#include "platform/sdl/level_preview.hpp"

#include "art/art_library.hpp"
#include "platform/sdl/mesh_batcher.hpp"
#include "platform/sdl/sky_renderer.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace dr::sdl {

namespace {

constexpr float kStripLength = 240;  // the ground strip repeats every this many units
constexpr float kRollSpeed = 28;     // units per second

// A strip of ground along x: a flat road band of three lanes in the middle, rolling
// hills either side, coloured per level.
std::shared_ptr<Mesh> makeGround(Vec4 grass, Vec4 road, Vec4 line) {
    auto m = std::make_shared<Mesh>();
    m->name = "previewGround";
    const int nx = 48, nz = 24;
    const float width = 90;
    // Zero up to 8 units from the centre line, then rising with distance. The bracket stays
    // between 0 and 3, so the hills never dip below the road: at z = 28 the height lies between 0
    // and 7.2. Both waves must fit a whole number of times (3 and 7) into kStripLength, or the
    // ground would jump when it wraps.
    auto heightAt = [&](float x, float z) {
        float side = std::max(0.0f, std::fabs(z) - 8.0f);
        float k = 2 * 3.14159265f / kStripLength;
        return side * 0.12f * (1.5f + std::sin(x * k * 3 + z * 0.2f) + 0.5f * std::sin(x * k * 7 - z * 0.13f));
    };
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Covers two repeats, x = -120 to 360, so ground still reaches x = 120 when shifted
            // back by almost 240. The step of 10 puts 24 whole cells in a repeat, so vertices
            // coincide across the wrap.
            float x = float(i) / nx * kStripLength * 2 - kStripLength * 0.5f;
            float z = (float(j) / nz - 0.5f) * width;
            Vertex v;
            v.position = Vec3{x, heightAt(x, z), z};
            float az = std::fabs(z);
            v.color = az < 7.0f ? road : grass;
            if (std::fabs(az - 2.25f) < 0.5f) v.color = line;
            v.uv = Vec2{x, z} * 0.1f;
            m->vertices.push_back(v);
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            // a and b lie on one row, d and c on the next towards +z. This winding faces up under
            // the GL_CW front face set in render(); reversed, the ground would be culled.
            std::uint32_t a = std::uint32_t(j * (nx + 1) + i), b = a + 1, d = a + std::uint32_t(nx + 1), c = d + 1;
            m->indices.insert(m->indices.end(), {a, d, c, a, c, b});
        }
    m->computeNormals();
    m->computeBounds();
    return m;
}

}  // namespace

LevelPreview::LevelPreview() = default;

LevelPreview::~LevelPreview() {
    for (auto& [k, t] : targets) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    }
}

bool LevelPreview::isPreviewClip(const std::string& clip) { return clip == "forestPreview" || clip == "desertPreview"; }

unsigned LevelPreview::texture(const std::string& clip) const {
    auto it = targets.find(clip);
    return it == targets.end() ? 0u : it->second.color;
}

LevelPreview::Target& LevelPreview::target(const std::string& clip) {
    Target& t = targets[clip];
    // The framebuffer id doubles as the "already made" mark.
    if (t.fbo) return t;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, so the filter must not use mipmaps; GL's default one would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return t;
}

const LevelPreview::Level& LevelPreview::level(const std::string& clip) {
    auto it = levels.find(clip);
    if (it != levels.end()) return it->second;
    Level l;
    // Any other name gets the forest, so callers should ask isPreviewClip() first.
    if (clip == "desertPreview") {
        l.ground = makeGround(Vec4{0.86f, 0.7f, 0.46f, 1}, Vec4{0.58f, 0.48f, 0.38f, 1}, Vec4{0.8f, 0.72f, 0.6f, 1});
        l.skyTop = Vec3{0.36f, 0.55f, 0.82f};
        l.skyHorizon = Vec3{0.95f, 0.86f, 0.7f};
        l.fog = Vec3{0.93f, 0.84f, 0.68f};
        l.scenery[0] = "cactus0", l.scenery[1] = "cactus1", l.scenery[2] = "desertRock0";
    } else {
        l.ground = makeGround(Vec4{0.27f, 0.46f, 0.2f, 1}, Vec4{0.42f, 0.4f, 0.37f, 1}, Vec4{0.7f, 0.68f, 0.6f, 1});
        l.skyTop = Vec3{0.3f, 0.5f, 0.85f};
        l.skyHorizon = Vec3{0.75f, 0.85f, 0.95f};
        l.fog = Vec3{0.72f, 0.82f, 0.9f};
        l.scenery[0] = "tree0", l.scenery[1] = "tree1", l.scenery[2] = "tree2";
    }
    return levels.emplace(clip, std::move(l)).first->second;
}

void LevelPreview::render(const std::string& clip, double seconds, GpuCache& cache, MeshBatcher& batcher,
                          SkyRenderer& sky) {
    const Level& l = level(clip);
    Target& t = target(clip);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(l.fog.x, l.fog.y, l.fog.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    FrameSetup f;
    f.width = kWidth;
    f.height = kHeight;
    Vec3 eye{-15, 6.5f, 0}, target3{1, 2, 0};
    const Quat look = lookRotation(target3 - eye);
    f.view = viewFromPose(eye, look);
    f.projection = glm::perspective(glm::radians(55.0f), float(kWidth) / kHeight, 0.3f, 400.0f);
    f.viewProjection = f.projection * f.view;
    f.cameraPosition = eye;
    f.cameraForward = look * Vec3{0, 0, 1};
    f.cameraRight = look * Vec3{1, 0, 0};
    f.cameraUp = look * Vec3{0, 1, 0};
    f.sunDirection = glm::normalize(Vec3{-0.3f, 0.8f, -0.4f});
    f.sunColor = Vec3{1.0f, 0.96f, 0.88f};
    f.ambient = Vec3{0.42f, 0.44f, 0.5f};
    f.fogColor = l.fog;
    f.fogStart = 60;
    f.fogEnd = 220;
    f.skyTop = l.skyTop;
    f.skyHorizon = l.skyHorizon;
    f.skyBodyDirection = f.sunDirection;

    // Wrapped in double before narrowing, so a long running time does not make the motion coarse.
    // After 10 seconds, 280 units wrap to 40.
    const float travelled = float(std::fmod(seconds * kRollSpeed, double(kStripLength)));
    batcher.clear();
    auto add = [&](const std::shared_ptr<Mesh>& mesh, const Mat4& model, std::shared_ptr<Texture> texture = nullptr) {
        GpuMesh* g = cache.mesh(mesh);
        if (!g) return;
        MeshDraw d;
        d.mesh = g;
        d.shader = texture ? kShadeTexture : kShadeVertexColor;
        d.texture = texture ? cache.texture(texture) : cache.white();
        d.blood = cache.white();
        d.model = model;
        batcher.add(d);
    };
    add(l.ground, glm::translate(Mat4(1), Vec3{-travelled, 0, 0}));
    // Scenery on both sides, streaming past.
    for (int k = 0; k < 24; ++k) {
        // Adding four strip lengths keeps the fmod argument positive, so x stays in [-40, 200): a
        // piece vanishes behind the camera and reappears far ahead. With k = 1 and nothing
        // travelled, 997 wraps to 37, giving x = -3.
        float x = std::fmod(float(k) * 37.0f - travelled + kStripLength * 4, kStripLength) - 40;
        // Sides alternate, 11 to 28.6 units out, clear of the road. Everything derives from k, so
        // a piece looks the same in every frame.
        float side = (k % 2 ? 1.0f : -1.0f) * (11.0f + float((k * 7) % 9) * 2.2f);
        float scale = 0.9f + float((k * 5) % 7) * 0.12f;
        Mat4 m = glm::translate(Mat4(1), Vec3{x, 0, side}) * glm::rotate(Mat4(1), float(k) * 1.3f, Vec3{0, 1, 0}) *
                 glm::scale(Mat4(1), Vec3{scale});
        add(art::mesh(l.scenery[k % 3]), m);
    }
    // The drum rolls about its own axis (z); the blades turn with it.
    const float angle = -float(seconds) * kRollSpeed / 1.6f;
    Mat4 drum = glm::translate(Mat4(1), Vec3{0, 1.6f, 0}) * glm::rotate(Mat4(1), angle, Vec3{0, 0, 1});
    add(art::mesh("outerTyreMesh01"), drum, art::texture(clip == "desertPreview" ? "rock01" : "wood01"));
    add(art::mesh("anchorsMesh01"), drum);
    add(art::mesh("rotatingEdgesMesh01"), drum);
    add(art::mesh("booster"), glm::translate(Mat4(1), Vec3{-3, 1.85f, 0}));

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    int triangles = 0;
    batcher.drawOpaque(f, triangles);
    sky.draw(f);
    batcher.clear();
    // The default framebuffer is bound again, but the viewport, depth and culling state stay as
    // set here; the caller must set its own.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace dr::sdl
