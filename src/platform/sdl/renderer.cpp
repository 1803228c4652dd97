/*
 * Builds each 3D frame in two stages that share one Impl: prepare walks the scene, fixes camera,
 * light and fog, and queues meshes, shadows and effects; render then issues the GL calls. The
 * lists in found, the cached matrices and the batcher carry the results across, so prepare clears
 * them before refilling them. Render calls prepare itself when the prepared result does not fit
 * the frame it is asked for. Cameras that draw into textures share the batcher with the main
 * camera, which is why they must finish before its meshes are queued.
 */
#include "platform/sdl/renderer.hpp"

#include "platform/animation.hpp"
#include "platform/interpolation.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/sdl/blob_shadows.hpp"
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gl_util.hpp"
#include "platform/sdl/gpu_cache.hpp"
#include "platform/sdl/render_targets.hpp"
#include "platform/sdl/mesh_batcher.hpp"
#include "platform/sdl/particle_renderer.hpp"
#include "platform/sdl/sky_renderer.hpp"
#include "platform/sdl/terrain_renderer.hpp"
#include "platform/terrain.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

namespace dr::sdl {

namespace {

// Lets the free function renderTextureId reach a renderer's targets without being handed one. A
// successful init sets it, and the destructor clears it only if it still points at its own Impl.
Renderer::Impl* liveRenderer = nullptr;

Vec3 rgb(const Color& c) { return Vec3{c.r, c.g, c.b}; }

// Scale applies first, then rotation, then translation, so an object's offset from its parent is
// not affected by its own turn or scale.
Mat4 localMatrix(const Transform& t) {
    return glm::translate(Mat4(1.0f), t.localPosition) * glm::mat4_cast(t.localRotation) *
           glm::scale(Mat4(1.0f), t.localScale);
}

// World box of a local box under a matrix (centre and half extents through |M|).
void transformBox(const Mat4& m, Vec3 lo, Vec3 hi, Vec3& outLo, Vec3& outHi) {
    Vec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
    Vec3 wc = Vec3(m * Vec4(c, 1));
    // The absolute values keep the contributions of the three axes from cancelling, so the result
    // encloses the turned box. Half extents (1, 2, 3) turned 90 degrees about y become (3, 2, 1).
    // GLM indexes the column first, so m[1][0] is what local y adds to world x.
    Vec3 wh{std::fabs(m[0][0]) * h.x + std::fabs(m[1][0]) * h.y + std::fabs(m[2][0]) * h.z,
            std::fabs(m[0][1]) * h.x + std::fabs(m[1][1]) * h.y + std::fabs(m[2][1]) * h.z,
            std::fabs(m[0][2]) * h.x + std::fabs(m[1][2]) * h.y + std::fabs(m[2][2]) * h.z};
    outLo = wc - wh;
    outHi = wc + wh;
}

struct Pose {
    Vec3 position{0};
    Quat rotation = kIdentity;
};

}  // namespace

// Holds everything that lives between prepare and render. The GL objects in it belong to one
// context, which has to be current whenever they are made, used or deleted.
struct Renderer::Impl {
    GpuCache cache;
    MeshBatcher batcher;
    TerrainRenderer terrain;
    ParticleRenderer particles;
    SkyRenderer sky;
    BlobShadowRenderer shadows;
    RenderTargets targets;
    RenderStats stats;
    long framesDrawn = 0;

    // ---- what one frame found in the scene ----
    struct Found {
        // These are borrowed pointers into the scene, rebuilt by every gather. Render still
        // follows them after prepare has returned, so the objects must stay alive until that frame
        // is drawn.
        std::vector<Camera*> cameras;
        Environment* environment = nullptr;
        Light* sun = nullptr;
        std::vector<Light*> points;
        std::vector<MeshRenderer*> meshes;
        std::vector<Terrain*> terrains;
        std::vector<ParticleSystem*> particleSystems;
        // Keyed by the owning object so that collectMeshes can look up, for a mesh renderer,
        // whether separate parts should replace its single mesh.
        std::unordered_map<const GameObject*, Figure*> figures;
        std::vector<Camera*> textureCameras;  // draw into a RenderTexture
    } found;

    // ---- motion between physics steps: the engine's blend, at the accumulator's share ----
    Engine* engine = nullptr;
    float alpha = 1;
    // World matrices already worked out for this frame, filled by drawMatrix. They must be dropped
    // whenever the engine, alpha or the scene moves on, which prepare does by clearing them.
    std::unordered_map<const Transform*, Mat4> matrices;
    // Scratch space that each figure's pose call fills anew; it is kept here so its storage can be
    // reused from figure to figure.
    std::vector<Mat4> partTransforms;
    std::uint32_t cullingMask = ~0u;  // of the camera drawing the screen

    void gather(Engine& e);
    Pose cameraPose(const Camera& cam);
    Mat4 drawMatrix(const Transform& t);
    FrameSetup setupFrame(const Camera& cam, const Pose& pose, int width, int height);
    void collectMeshes(const FrameSetup& f);
    void fillMaterial(MeshDraw& d, const Material& m);
    void addFigure(const Figure& fig, const Mat4& model, const MeshDraw& look, int level);
    void collectShadows(const FrameSetup& f, std::vector<BlobShadow>& out);
    bool groundUnder(Vec3 p, float& height, Vec3& normal) const;
    void renderTextureCameras();
    void drawIntoTexture(Camera& cam);

    // What prepare found for the frame render draws next.
    struct Prepared {
        // Set by prepare even when there is no camera, and cleared by render, so one prepare
        // serves at most one render.
        bool ready = false;
        int width = 0, height = 0;  // asked for (the window's)
        float scale = 1;
        Camera* camera = nullptr;
        FrameSetup frame;
        std::vector<BlobShadow> blobs;
        // Stays false when texture cameras exist, which tells render to queue the main camera's
        // meshes itself once those cameras are done with the batcher.
        bool meshesCollected = false;
    } prepared;
    void prepare(Engine& e, int width, int height);

    bool profiling = false;
    // The smaller offscreen frame used when the scale is below 1.
    float scale = 1;
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    } target;
    void bindTarget(int w, int h);
    ~Impl() {
        if (target.fbo) glDeleteFramebuffers(1, &target.fbo);
        if (target.color) glDeleteRenderbuffers(1, &target.color);
        if (target.depth) glDeleteRenderbuffers(1, &target.depth);
    }
};

// Leaves the offscreen framebuffer bound for both reading and drawing. The names are generated
// once and then reused at whatever size is asked for.
void Renderer::Impl::bindTarget(int w, int h) {
    if (!target.fbo) {
        glGenFramebuffers(1, &target.fbo);
        glGenRenderbuffers(1, &target.color);
        glGenRenderbuffers(1, &target.depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    // Storage is reallocated only when the size changes. The first call gets here too, because the
    // stored size starts at 0 and the callers pass at least 1.
    if (target.width != w || target.height != h) {
        glBindRenderbuffer(GL_RENDERBUFFER, target.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
        target.width = w;
        target.height = h;
    }
}

// Sorts the enabled components of live, active objects into the lists of found. A component lands
// under the first type in the chain that matches, and where only one is wanted the first in object
// order wins.
void Renderer::Impl::gather(Engine& e) {
    found = Found{};
    for (const auto& up : e.objects()) {
        GameObject& o = *up;
        if (!o.life()->alive || o.isMarkedForDestroy() || !o.activeInHierarchy()) continue;
        // A camera drawing into a texture keeps its light and sky colours to itself.
        const Camera* own = o.getComponent<Camera>();
        // Looks only at the object itself and its direct parent. A light two levels below a
        // texture camera therefore still counts as part of the main scene.
        if (!own && o.transform.parent()) own = o.transform.parent()->gameObject().getComponent<Camera>();
        const bool textureCamera = own && own->targetTexture;
        for (const auto& cp : o.allComponents()) {
            Component* c = cp.get();
            if (!c->enabled) continue;
            if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
                if (mr->mesh) found.meshes.push_back(mr);
            } else if (auto* t = dynamic_cast<Terrain*>(c)) {
                found.terrains.push_back(t);
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
                found.particleSystems.push_back(ps);
            } else if (auto* l = dynamic_cast<Light*>(c)) {
                if (textureCamera) continue;
                if (l->type == LightType::Directional) {
                    // Later directional lights are ignored, and this one is taken whatever its
                    // intensity. Other lights must have an intensity above zero to be kept.
                    if (!found.sun) found.sun = l;
                } else if (l->intensity > 0) {
                    found.points.push_back(l);
                }
            } else if (auto* cam = dynamic_cast<Camera*>(c)) {
                (cam->targetTexture ? found.textureCameras : found.cameras).push_back(cam);
            } else if (auto* env = dynamic_cast<Environment*>(c)) {
                if (!found.environment && !textureCamera) found.environment = env;
            } else if (auto* fig = dynamic_cast<Figure*>(c)) {
                // A figure without a pose function or parts cannot be drawn in pieces, so it is
                // left out and its object falls back to its plain mesh.
                if (fig->pose && !fig->parts.empty()) found.figures[&o] = fig;
            }
        }
    }
}

// Takes the camera's place from the interpolated matrix, so the view moves in step with the
// objects. The axes are normalized first because a quaternion cannot hold scale; each axis must
// therefore have a length above zero.
Pose Renderer::Impl::cameraPose(const Camera& cam) {
    const Mat4 m = drawMatrix(cam.transform());
    Pose drawn;
    drawn.position = Vec3(m[3]);
    drawn.rotation = glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(Vec3(m[0])), glm::normalize(Vec3(m[1])),
                                                             glm::normalize(Vec3(m[2])))));
    return drawn;
}

// Only a root asks the interpolation for its matrix; a child multiplies its own local matrix onto
// its parent's. Whole hierarchies thus move rigidly with the blended root, and each transform is
// worked out once a frame. Needs engine and alpha to be set already.
Mat4 Renderer::Impl::drawMatrix(const Transform& t) {
    auto it = matrices.find(&t);
    if (it != matrices.end()) return it->second;
    const Mat4 m = t.parent() ? drawMatrix(*t.parent()) * localMatrix(t) : engine->interpolation().drawnMatrix(t, alpha);
    matrices.emplace(&t, m);
    return m;
}

// Gathers all that the passes need to know about view, air and light. It works out day and night
// versions of each colour and blends them by the sun's height.
FrameSetup Renderer::Impl::setupFrame(const Camera& cam, const Pose& pose, int width, int height) {
    FrameSetup f;
    f.width = width;
    f.height = height;
    f.view = viewFromPose(pose.position, pose.rotation);
    // The height is held at 1 or more so that a window of zero height does not divide by zero.
    f.projection = cam.projectionMatrix(float(width) / float(std::max(1, height)));
    f.viewProjection = f.projection * f.view;
    f.cameraPosition = pose.position;
    f.cameraRight = pose.rotation * Vec3{1, 0, 0};
    f.cameraUp = pose.rotation * Vec3{0, 1, 0};
    f.cameraForward = pose.rotation * Vec3{0, 0, 1};
    // Pixels covered by one unit at distance 1. With a perspective projection of 90 degrees,
    // projection[1][1] is 1, so a frame 720 high gives 360; pixelSize divides this by the
    // distance.
    f.pixelsPerUnitAtOne = float(height) * 0.5f * f.projection[1][1];

    Environment defaults;
    const Environment& env = found.environment ? *found.environment : defaults;
    Vec3 dayTop = rgb(env.skyTop), dayHorizon = rgb(env.skyHorizon), dayFog = rgb(env.fogColor), dayAmbient = rgb(env.ambient);
    if (!found.environment) {
        // No environment in the scene: the camera's background sets the air.
        dayHorizon = dayFog = rgb(cam.background);
        dayTop = dayHorizon * Vec3{0.6f, 0.75f, 1.0f};
    }
    f.fogStart = env.fogStart;
    // Ends the fog just before the far plane, so things fade out instead of being cut off. A far
    // clip of 1000 caps it at 980.
    f.fogEnd = std::min(env.fogEnd, cam.farClip * 0.98f);

    // The sun: light travels along rotation × +z; the sun sits opposite.
    Vec3 toSun = glm::normalize(Vec3{0.3f, 0.75f, 0.25f});
    Vec3 sunLight{1.0f, 0.97f, 0.9f};
    if (found.sun) {
        toSun = -glm::normalize(found.sun->transform().rotation() * Vec3{0, 0, 1});
        sunLight = rgb(found.sun->color) * found.sun->intensity;
    }
    // The direction has length 1, so its y is the sine of the sun's angle: 0 on the horizon, 1
    // overhead. Day runs from 0 at -0.12 to 1 at 0.1, which makes dusk a blend around the horizon.
    const float elevation = toSun.y;
    const float day = smoothstep(-0.12f, 0.1f, elevation);
    f.night = 1 - day;
    // A low sun is warm, and tints the horizon.
    const float warmth = 1 - smoothstep(0.05f, 0.45f, elevation);
    // At full warmth the tint is mixed in by three quarters, multiplying the light by about (1,
    // 0.715, 0.535).
    Vec3 sunColor = sunLight * glm::mix(Vec3{1}, Vec3{1.0f, 0.62f, 0.38f}, warmth * 0.75f);
    dayHorizon = glm::mix(dayHorizon, Vec3{1.0f, 0.72f, 0.5f}, warmth * 0.35f);
    dayFog = glm::mix(dayFog, Vec3{0.98f, 0.75f, 0.58f}, warmth * 0.3f);
    // Light never grazes the ground: lift a low sun for shading so the road stays readable.
    Vec3 sunShade = glm::normalize(Vec3{toSun.x, std::max(toSun.y, 0.3f), toSun.z});

    // Night: a cool moon high above, a dark blue sky; point lights carry the scene.
    const Vec3 moonDir = glm::normalize(Vec3{0.25f, 0.9f, -0.35f});
    // Bright enough that a night run reads: the road apart from the grass, zombies against
    // the fog.
    const Vec3 moonColor{0.3f, 0.35f, 0.52f};
    // The night horizon also serves as the night fog colour, so distant ground fades into the same
    // tone as the sky behind it.
    const Vec3 nightTop{0.01f, 0.015f, 0.05f}, nightHorizon{0.07f, 0.09f, 0.17f};
    const Vec3 nightAmbient = dayAmbient * Vec3{0.42f, 0.46f, 0.62f};

    // Colours blend, but the direction switches at the halfway point: a mix of the two directions
    // would point at neither sun nor moon.
    f.sunDirection = day >= 0.5f ? sunShade : moonDir;
    f.sunColor = glm::mix(moonColor, sunColor, day);
    f.ambient = glm::mix(nightAmbient, dayAmbient, day);
    f.skyTop = glm::mix(nightTop, dayTop, day);
    f.skyHorizon = glm::mix(nightHorizon, dayHorizon, day);
    f.fogColor = glm::mix(nightHorizon, dayFog, day);
    // Uses the sun's real direction, not the lifted one used for shading, so a setting sun can
    // still sink to the horizon in the sky.
    f.skyBodyDirection = day >= 0.5f ? toSun : moonDir;

    // Point lights: the scene's, and the light of every playing effect that casts one
    // (strongest at night). The nearest by their reach towards the camera win.
    std::vector<std::pair<float, PointLightData>> near;
    for (Light* l : found.points) {
        PointLightData p;
        p.position = Vec3(drawMatrix(l->transform())[3]);
        // A minimum range keeps a light set to zero or below from having no reach at all.
        p.range = std::max(0.1f, l->range);
        p.color = rgb(l->color) * l->intensity;
        // The sort key is the distance to the edge of the light's reach. A light 30 away with
        // range 20 scores 10 and goes ahead of one 15 away with range 2, which scores 13.
        near.push_back({glm::length(p.position - pose.position) - p.range, p});
    }
    for (ParticleSystem* ps : found.particleSystems) {
        const ParticleEffect* fx = ps->effect.get();
        if (!fx || fx->lightStrength <= 0 || !ps->isPlaying()) continue;
        const float strength = fx->lightStrength;
        const float size = ps->size > 0 ? ps->size : 1.0f;
        PointLightData p;
        p.position = Vec3(drawMatrix(ps->transform())[3]);
        // An effect of strength 1 and size 1 reaches 11 units. A size of zero or less was replaced
        // by 1 above.
        p.range = 5.0f + 6.0f * strength * size;
        // The last factor goes from one half in full day to 1 at full night.
        p.color = rgb(fx->lightColor) * strength * (0.5f + 0.5f * f.night);
        near.push_back({glm::length(p.position - pose.position) - p.range, p});
    }
    std::sort(near.begin(), near.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // Lights beyond the limit are dropped from the far end of the sorted list.
    for (std::size_t i = 0; i < near.size() && i < std::size_t(kMaxPointLights); ++i) f.pointLights.push_back(near[i].second);
    return f;
}

// Projected size of a world box in pixels (its diameter at its distance); 1e9 when the
// camera is inside it.
static float pixelSize(Vec3 lo, Vec3 hi, const FrameSetup& f, float& distance) {
    Vec3 c = (lo + hi) * 0.5f;
    // Half the box's diagonal, the radius of a sphere around it, so the estimate does not depend
    // on how the box is turned.
    float radius = glm::length(hi - lo) * 0.5f;
    distance = glm::length(c - f.cameraPosition);
    if (distance <= radius) return 1e9f;
    // A radius of 1 at distance 10 with 360 pixels per unit gives 72 pixels, which meshLevel
    // answers with level 1.
    return 2 * radius / distance * f.pixelsPerUnitAtOne;
}

// The mesh level for a size on screen: every triangle costs a software rasterizer about as
// much as a few hundred pixels, so far things are drawn from coarser copies.
static int meshLevel(float pixels) {
    if (pixels >= 160) return 0;
    if (pixels >= 60) return 1;
    return 2;
}

constexpr float kSmallestPixels = 3;   // anything smaller is not drawn

// Queues what the main camera can see. It reads cullingMask and the cached matrices, and the
// batcher must hold nothing from a texture camera when it starts.
void Renderer::Impl::collectMeshes(const FrameSetup& f) {
    const Frustum frustum = f.frustum();
    static const Material plain;
    for (MeshRenderer* mr : found.meshes) {
        // Tests the bit of the mesh's layer, so layer 5 needs bit 5 of the mask. The & 31 keeps
        // the shift inside the 32 bits, since a larger shift is undefined.
        if (!(cullingMask >> (mr->layer & 31) & 1u)) continue;
        // The full mesh is fetched first because its bounds decide the size on screen, and the
        // size then decides the level.
        GpuMesh* g = cache.mesh(mr->mesh);
        if (!g) continue;
        const Mat4 model = drawMatrix(mr->transform());
        Vec3 lo, hi;
        transformBox(model, g->boundsMin, g->boundsMax, lo, hi);
        float distance = 0;
        const float pixels = pixelSize(lo, hi, f, distance);
        // Too small to see, or wholly inside the fog.
        if (!frustum.intersects(lo, hi) || pixels < kSmallestPixels ||
            distance - glm::length(hi - lo) * 0.5f > f.fogEnd) {
            ++stats.culled;
            continue;
        }
        const int level = meshLevel(pixels);
        if (level > 0) g = cache.mesh(mr->mesh, level);
        const Material& m = mr->material ? *mr->material : plain;
        MeshDraw d;
        d.mesh = g;
        d.model = model;
        fillMaterial(d, m);
        if (mr->mesh->name == "skyDome") d.fog = 0;
        // Measured along the view direction, not in a straight line, so objects side by side on
        // one plane facing the camera get equal depths.
        d.depth = glm::dot(Vec3(model[3]) - f.cameraPosition, f.cameraForward);
        auto figure = found.figures.empty() ? found.figures.end() : found.figures.find(&mr->gameObject());
        // Only a figure large enough on screen is posed part by part. Below its nearPixels the
        // single mesh is queued like any other.
        if (figure != found.figures.end() && pixels >= figure->second->nearPixels) {
            addFigure(*figure->second, model, d, level);
            // Counts the figure once, however many parts were queued for it.
            ++stats.meshInstances;
            continue;
        }
        batcher.add(d);
        ++stats.meshInstances;
    }
}

// Turns a material into shader flags, textures and numbers. The model matrix must be set in d
// beforehand, because the mirrored flag is read from it.
void Renderer::Impl::fillMaterial(MeshDraw& d, const Material& m) {
    d.color = Vec4{m.color.r, m.color.g, m.color.b, m.color.a};
    // White is the neutral stand-by, so both texture slots are filled even when the material names
    // no texture.
    d.texture = cache.white();
    d.blood = cache.white();
    auto uvOf = [&](const std::string& slot) {
        Vec2 o = m.getTextureOffset(slot);
        auto t = m.tiling.find(slot);
        Vec2 s = t == m.tiling.end() ? Vec2{1} : t->second;
        // Offsets grow without bound on scrolling surfaces; the texture repeats anyway.
        return Vec4{o.x - std::floor(o.x), o.y - std::floor(o.y), s.x, s.y};
    };
    // The base map counts only with its keyword on. Otherwise the vertex colours are used,
    // together with the main texture if there is one.
    std::shared_ptr<Texture> base = m.isKeywordEnabled("_TEXTRUEALBEDO") ? m.getTexture("_BaseMap") : nullptr;
    if (base) {
        d.shader |= kShadeTexture;
        d.texture = cache.texture(base);
        d.uvTransform = uvOf("_BaseMap");
    } else {
        d.shader |= kShadeVertexColor;
        if (auto main = m.getTexture("_MainTex")) {
            d.shader |= kShadeTexture;
            d.texture = cache.texture(main);
            d.uvTransform = uvOf("_MainTex");
        }
    }
    if (auto blood = m.getTexture("_BloodMap")) {
        d.shader |= kShadeBlood;
        d.blood = cache.texture(blood);
    }
    if (m.unlit) d.shader |= kShadeUnlit;
    // A colour with alpha below 0.999 goes to the see-through pass even if the material is not
    // marked transparent.
    d.transparent = m.transparent || m.color.a < 0.999f;
    d.emission = m.emission;
    // A negative determinant means an odd number of axes is flipped, which reverses the winding of
    // the triangles and with it which side face culling removes.
    d.mirrored = glm::determinant(glm::mat3(d.model)) < 0;
}

// Queues one draw per part, each a copy of the look worked out for the whole object with its own
// mesh and matrix. Material, fog, depth and mirroring are thus shared by all parts.
void Renderer::Impl::addFigure(const Figure& fig, const Mat4& model, const MeshDraw& look, int level) {
    // The pose clip and its time come from the figure's animation controller.
    const Animator* a = fig.gameObject().getComponent<Animator>();
    const AnimState* state = a ? a->state() : nullptr;
    fig.pose(state ? state->pose : std::string(), a ? float(a->stateTime()) : 0.0f, partTransforms);
    // Stops at the shorter of the two lists, so a pose that returns fewer matrices than there are
    // parts leaves the rest undrawn.
    for (std::size_t p = 0; p < fig.parts.size() && p < partTransforms.size(); ++p) {
        // Parts go no coarser than level 1, even when the whole figure was rated level 2.
        GpuMesh* g = cache.mesh(fig.parts[p], look.mesh && level > 0 ? 1 : 0);
        if (!g) continue;
        MeshDraw d = look;
        d.mesh = g;
        d.model = model * partTransforms[p];
        batcher.add(d);
    }
}

// Finds the first terrain whose rectangle holds the point, boundaries included. Only the terrain's
// position is taken into account, not its rotation or scale. When it returns false, height and
// normal are left as they were.
bool Renderer::Impl::groundUnder(Vec3 p, float& height, Vec3& normal) const {
    for (Terrain* t : found.terrains) {
        if (!t->terrainData) continue;
        const TerrainData& d = *t->terrainData;
        Vec3 origin = t->transform().position();
        Vec3 size = d.size();
        float lx = p.x - origin.x, lz = p.z - origin.z;
        if (lx < 0 || lz < 0 || lx > size.x || lz > size.z) continue;
        height = origin.y + d.interpolatedHeight(lx, lz);
        const float e = 1.0f;
        float hx = d.interpolatedHeight(std::min(lx + e, size.x), lz) - d.interpolatedHeight(std::max(lx - e, 0.0f), lz);
        float hz = d.interpolatedHeight(lx, std::min(lz + e, size.z)) - d.interpolatedHeight(lx, std::max(lz - e, 0.0f));
        // The slopes come from heights one unit to either side. Ground that rises 1 over those two
        // units in x gives (-0.5, 1, 0) before normalizing, leaning away from the climb.
        normal = glm::normalize(Vec3{-hx / (2 * e), 1, -hz / (2 * e)});
        return true;
    }
    return false;
}

// Places a round shadow on the ground below each caster. With no terrain under it, a caster gets
// none.
void Renderer::Impl::collectShadows(const FrameSetup& f, std::vector<BlobShadow>& out) {
    const Frustum frustum = f.frustum();
    auto add = [&](Vec3 p, float radius) {
        float h;
        Vec3 n;
        if (!groundUnder(p, h, n)) return;
        float above = p.y - h;
        // Casters more than 1 below the surface or more than 14 above it leave no shadow. The
        // small allowance below covers pivots that dip into the ground.
        if (above < -1.0f || above > 14.0f) return;
        BlobShadow s;
        s.center = Vec3{p.x, h, p.z};
        s.normal = n;
        // Higher casters get a wider and fainter shadow: at 7 above the ground the radius grows by
        // 1.28 and the strength drops to 0.5.
        s.radius = radius * (1 + std::max(0.0f, above) * 0.04f);
        s.strength = 1 - std::clamp(above / 14.0f, 0.0f, 1.0f);
        if (frustum.intersectsSphere(s.center, s.radius)) out.push_back(s);
    };
    for (MeshRenderer* mr : found.meshes) {
        if (!mr->castsBlobShadow || !(cullingMask >> (mr->layer & 31) & 1u)) continue;
        Mat4 m = drawMatrix(mr->transform());
        // The lengths of the x and z columns are the object's scale on those axes; the larger one
        // sizes the circle.
        float sx = glm::length(Vec3(m[0])), sz = glm::length(Vec3(m[2]));
        add(Vec3(m[3]), mr->blobShadowRadius * std::max(sx, sz));
    }
    for (auto& [z, fig] : found.figures) {
        auto* mr = z->getComponent<MeshRenderer>();
        // Covers figures whose mesh renderer is absent or casts no blob shadow. The test keeps a
        // figure handled by the loop above from getting two.
        if (!mr || !mr->castsBlobShadow) add(Vec3(drawMatrix(z->transform)[3]), 0.8f);
    }
}

// Draws every texture camera, then returns to the window's framebuffer. The viewport is left at
// the last texture's size, so the caller has to set it again.
void Renderer::Impl::renderTextureCameras() {
    for (Camera* c : found.textureCameras) drawIntoTexture(*c);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws one complete small scene with light and sky taken from the camera's own object and
// children. Positions are the engine's current ones, not the interpolated ones, so it neither
// reads nor fills the matrix cache.
void Renderer::Impl::drawIntoTexture(Camera& cam) {
    const RenderTexture& target = *cam.targetTexture;
    targets.bind(cam.targetTexture);
    const GameObject& o = cam.gameObject();
    const Environment* env = o.getComponent<Environment>();
    const Light* sunLight = o.getComponentInChildren<Light>();
    static const Environment plainSky;
    if (!env) env = &plainSky;

    FrameSetup f;
    f.width = std::max(1, target.width);
    f.height = std::max(1, target.height);
    const Vec3 eye = o.transform.position();
    const Quat look = o.transform.rotation();
    f.view = viewFromPose(eye, look);
    f.projection = glm::perspective(glm::radians(cam.fieldOfView), float(f.width) / float(f.height), cam.nearClip,
                                    cam.farClip);
    f.viewProjection = f.projection * f.view;
    f.cameraPosition = eye;
    f.cameraForward = look * Vec3{0, 0, 1};
    f.cameraRight = look * Vec3{1, 0, 0};
    f.cameraUp = look * Vec3{0, 1, 0};
    // The same measure as in setupFrame, written with the tangent: half the height divided by the
    // tangent of half the angle of view.
    f.pixelsPerUnitAtOne = float(f.height) * 0.5f / std::tan(glm::radians(cam.fieldOfView) * 0.5f);
    if (sunLight) {
        f.sunDirection = -glm::normalize(sunLight->transform().forward());
        f.sunColor = rgb(sunLight->color) * sunLight->intensity;
    }
    f.ambient = rgb(env->ambient);
    f.fogColor = rgb(env->fogColor);
    f.fogStart = env->fogStart;
    f.fogEnd = env->fogEnd;
    f.skyTop = rgb(env->skyTop);
    f.skyHorizon = rgb(env->skyHorizon);
    f.skyBodyDirection = f.sunDirection;

    glClearColor(f.fogColor.x, f.fogColor.y, f.fogColor.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The batcher is emptied before and after, so meshes of one camera never end up in the picture
    // of the next.
    batcher.clear();
    static const Material plain;
    // Unlike collectMeshes, this tests only the layer: no view or size culling, no coarser levels
    // and no split into figure parts.
    for (MeshRenderer* mr : found.meshes) {
        if (!(cam.cullingMask >> (mr->layer & 31) & 1u)) continue;
        GpuMesh* g = cache.mesh(mr->mesh);
        if (!g) continue;
        MeshDraw d;
        d.mesh = g;
        d.model = mr->transform().worldMatrix();
        fillMaterial(d, mr->material ? *mr->material : plain);
        d.depth = glm::dot(Vec3(d.model[3]) - f.cameraPosition, f.cameraForward);
        batcher.add(d);
    }
    int triangles = 0;
    batcher.drawOpaque(f, triangles);
    sky.draw(f);
    batcher.drawTransparent(f, triangles);
    batcher.clear();
}

Renderer::Renderer() : impl(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (liveRenderer == impl.get()) liveRenderer = nullptr;
}

bool Renderer::init(std::string* error) {
    // Stops at the first part that fails, so the error is that part's, and liveRenderer is left
    // unchanged.
    if (!impl->batcher.init(error) || !impl->terrain.init(error) || !impl->particles.init(error) ||
        !impl->sky.init(error) || !impl->shadows.init(error))
        return false;
    liveRenderer = impl.get();
    return true;
}

const RenderStats& Renderer::stats() const { return impl->stats; }

// A change made after prepare no longer matches the prepared scale, so the next render prepares
// again.
void Renderer::setScale(float s) { impl->scale = std::clamp(s, 0.25f, 1.0f); }

float Renderer::scale() const { return impl->scale; }

void Renderer::setProfiling(bool on) { impl->profiling = on; }

// Finds any transform that drawMatrix worked out since the last prepare. That includes objects
// then culled by the view, since their matrix is needed for the test, but not those on layers the
// camera skips unless something else asked for them.
bool Renderer::drawnPosition(const GameObject& o, Vec3& position) const {
    auto it = impl->matrices.find(&o.transform);
    if (it == impl->matrices.end()) return false;
    position = Vec3(it->second[3]);
    return true;
}

// The order matters: the old matrices go first, gather fills the lists, alpha is set before
// anything asks for a matrix, and the culling mask before meshes and shadows are chosen.
void Renderer::Impl::prepare(Engine& e, int width, int height) {
    stats = RenderStats{};
    engine = &e;
    matrices.clear();
    batcher.clear();
    gather(e);
    prepared = Prepared{};
    prepared.width = width;
    prepared.height = height;
    prepared.scale = scale;

    // How far into the next physics step the frame sits.
    alpha = std::clamp(e.physicsAlpha(), 0.0f, 1.0f);

    // The main camera: tagged "MainCamera", else the first active one.
    Camera* cam = nullptr;
    for (Camera* c : found.cameras)
        if (c->gameObject().tag == "MainCamera") {
            cam = c;
            break;
        }
    if (!cam && !found.cameras.empty()) cam = found.cameras.front();
    prepared.camera = cam;
    prepared.ready = true;
    // Without a camera there is nothing to place. The result still counts as ready, and render
    // only clears the screen.
    if (!cam) return;
    if (scale < 0.999f) {
        // Render repeats this rounding for its viewport and the two must agree. At scale 0.5, 1280
        // x 720 becomes 640 x 360.
        width = std::max(1, int(std::lround(float(width) * scale)));
        height = std::max(1, int(std::lround(float(height) * scale)));
    }
    Pose pose = cameraPose(*cam);
    cullingMask = cam->cullingMask;
    prepared.frame = setupFrame(*cam, pose, width, height);
    const FrameSetup& f = prepared.frame;

    // Cameras drawing into textures use the batcher first; the main camera's meshes are
    // collected after them.
    if (found.textureCameras.empty()) {
        collectMeshes(f);
        prepared.meshesCollected = true;
    }
    collectShadows(f, prepared.blobs);

    std::vector<ParticleRenderer::Source> sources;
    // Each effect goes in with its interpolated position and the ground height below it, where
    // there is a terrain.
    for (ParticleSystem* ps : found.particleSystems) {
        ParticleRenderer::Source src{ps, Vec3(drawMatrix(ps->transform())[3])};
        Vec3 n;
        src.hasGround = groundUnder(src.position, src.groundY, n);
        sources.push_back(src);
    }
    particles.update(sources, e.time.deltaTime(), e.time.realtimeSinceStartup());
}

void Renderer::prepare(Engine& e, int width, int height) { impl->prepare(e, width, height); }

void Renderer::render(Engine& e, int width, int height) {
    Impl& r = *impl;
    // Prepared work is used only if it was made for the same engine, window size and scale;
    // anything else would carry a wrong projection or wrong pixel sizes.
    if (!r.prepared.ready || r.prepared.width != width || r.prepared.height != height || r.prepared.scale != r.scale ||
        r.engine != &e)
        r.prepare(e, width, height);
    r.prepared.ready = false;

    // Sets all the state the passes rely on, since the end of the last frame and the UI leave it
    // different. Depth writes must be on before the clear, or the depth buffer would keep its old
    // contents.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);

    // Has to come before the main target is bound, because it changes both framebuffer and
    // viewport.
    r.renderTextureCameras();
    Camera* cam = r.prepared.camera;

    // The 3D frame may be drawn smaller and stretched onto the window (the UI stays sharp).
    const int outW = width, outH = height;
    const bool scaled = r.scale < 0.999f;
    if (scaled) {
        width = std::max(1, int(std::lround(float(outW) * r.scale)));
        height = std::max(1, int(std::lround(float(outH) * r.scale)));
        r.bindTarget(width, height);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, width, height);
    if (!cam) {
        glClearColor(0.02f, 0.02f, 0.03f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ++r.framesDrawn;
        return;
    }
    r.stats.hasCamera = true;
    const FrameSetup& f = r.prepared.frame;
    r.stats.night = f.night > 0.5f;
    r.stats.pointLights = int(f.pointLights.size());

    glClearColor(f.fogColor.x, f.fogColor.y, f.fogColor.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (!r.prepared.meshesCollected) r.collectMeshes(f);
    const std::vector<BlobShadow>& blobs = r.prepared.blobs;

    int tris = 0;
    // With profiling on, each pass is waited for and timed (for the benchmark only: the
    // waits cost the overlap of CPU and rasterizer).
    auto t0 = std::chrono::steady_clock::now();
    // Each slot gets the time since the previous lap. GL only queues its commands, so without
    // glFinish the times would show the queueing and not the drawing.
    auto lap = [&](float& slot) {
        if (!r.profiling) return;
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        slot = std::chrono::duration<float, std::milli>(t1 - t0).count();
        t0 = t1;
    };
    lap(r.stats.prepareMs);
    r.stats.drawCalls += r.batcher.drawOpaque(f, tris);
    lap(r.stats.meshMs);
    const int chunks = r.terrain.draw(r.found.terrains, f, r.cache, tris);
    lap(r.stats.terrainMs);
    r.stats.terrainChunks = chunks;
    r.stats.terrainBuildMs = r.terrain.lastBuildMs();
    r.stats.drawCalls += chunks;
    // Follows the opaque passes, so the depth they wrote can hide the sky behind them.
    r.sky.draw(f);
    r.stats.drawCalls += 1;
    lap(r.stats.skyMs);
    r.stats.drawCalls += r.shadows.draw(blobs, f);
    r.stats.drawCalls += r.batcher.drawTransparent(f, tris);
    r.stats.drawCalls += r.particles.draw(f);
    lap(r.stats.effectsMs);
    r.stats.particles = int(r.particles.liveParticles());
    r.stats.triangles = tris;

    if (scaled) {
        // Reading and drawing are bound apart so the blit can go from the small frame to the
        // window. Only colour is copied, and linear filtering smooths the stretch.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.target.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, outW, outH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, outW, outH);
    }
    // Leave the state the UI expects: no depth test, no culling, plain blending off.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    ++r.framesDrawn;
    // Purging goes over cached resources, so it is done once in 120 drawn frames instead of in
    // each.
    if (r.framesDrawn % 120 == 0) {
        r.cache.purge();
        r.targets.purge();
        r.terrain.purge();
    }
}

// Also gives 0 when no renderer has been initialized or the last one is gone.
unsigned renderTextureId(const RenderTexture* t) { return liveRenderer ? liveRenderer->targets.texture(t) : 0u; }

}  // namespace dr::sdl
