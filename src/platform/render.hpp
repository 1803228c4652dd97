#pragma once
// What the renderer draws, as plain data that works headless: meshes, textures,
// materials, mesh renderers, lights and cameras.
#include "platform/object.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace dr {

struct Vertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
    Vec4 color{1};  // per-vertex tint, multiplied with the material
};

// A shape. Shared between renderers; never changed after it is built.
//
// A mesh may be handed out before its shape is made (the headless game holds meshes but
// never looks at them): whoever reads the vertices, indices or bounds of a mesh it did not
// build itself reads them through shape(), which makes them the first time.
struct Mesh {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise front faces
    Vec3 boundsMin{0}, boundsMax{0};
    void computeBounds();
    void computeNormals();  // flat-ish smooth normals from the triangles

    Mesh() = default;
    // A mesh called `name` whose vertices, indices and bounds are those of the mesh `make`
    // returns, made on the first shape().
    Mesh(std::string name, std::function<std::shared_ptr<Mesh>()> make);
    // This mesh, its shape made: once, whichever thread asks first (engines side by side
    // share meshes).
    const Mesh& shape() const;
    // Whether the shape is there (a mesh built outright always is).
    bool shapeMade() const;

private:
    struct Making {
        std::function<std::shared_ptr<Mesh>()> make;
        std::once_flag once;
        std::atomic<bool> done{false};
    };
    std::unique_ptr<Making> making;
};

// An RGBA8 image. Pixels are made on first use (the headless game never asks for them).
class Texture {
public:
    Texture(std::string name, int width, int height, std::function<void(std::vector<std::uint8_t>&)> make)
        : name(std::move(name)), width(width), height(height), maker(std::move(make)) {}
    const std::string name;
    const int width, height;
    bool repeat = true;
    // width * height * 4 bytes, rows from the bottom up.
    const std::vector<std::uint8_t>& pixels() const;
    // Frees the pixels once the renderer holds its own copy; pixels() makes them again if
    // asked (the maker is a pure function of the pixel). Not while a reference from
    // pixels() is still in use.
    void releasePixels() const;
    bool hasPixels() const;

private:
    std::function<void(std::vector<std::uint8_t>&)> maker;
    mutable std::vector<std::uint8_t> data;
    mutable std::mutex making;
    mutable bool made = false;
};

// Surface look: colour, named texture slots ("_BaseMap", "_BloodMap", "_MainTex"),
// shader keywords ("_TEXTRUEALBEDO") and per-slot texture offsets.
struct Material {
    std::string name;
    Color color{1, 1, 1, 1};
    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::map<std::string, Vec2> offsets;
    std::map<std::string, Vec2> tiling;
    std::set<std::string> keywords;
    float emission = 0;      // glow added on top of lighting
    bool unlit = false;      // sky, flames, overlays
    bool transparent = false;

    void setTexture(const std::string& slot, std::shared_ptr<Texture> t) { textures[slot] = std::move(t); }
    std::shared_ptr<Texture> getTexture(const std::string& slot) const;
    void enableKeyword(const std::string& k) { keywords.insert(k); }
    void disableKeyword(const std::string& k) { keywords.erase(k); }
    bool isKeywordEnabled(const std::string& k) const { return keywords.count(k) != 0; }
    void setTextureOffset(const std::string& slot, Vec2 o) { offsets[slot] = o; }
    Vec2 getTextureOffset(const std::string& slot) const;
};

// Draws a mesh with a material at its object's transform. The mesh is the "mesh slot"
// that level tables swap; the material is this renderer's own instance.
class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    int layer = 0;  // 0..31: which cameras draw it (Camera::cullingMask)
    std::shared_ptr<Material> material = std::make_shared<Material>();
    bool castsBlobShadow = false;  // a soft dark disc on the ground below
    float blobShadowRadius = 1;
};

// An articulated figure, drawn in place of its object's mesh when near enough to tell: one
// mesh per part, posed by the clip its Animator's state names (Look::pose) at the time the
// state has played. Far away the MeshRenderer's own mesh stands in for it.
class Figure : public Component {
public:
    std::vector<std::shared_ptr<Mesh>> parts;
    // Figure-space transform of every part for `clip` after `seconds` of it.
    std::function<void(const std::string& clip, float seconds, std::vector<Mat4>& partTransforms)> pose;
    float nearPixels = 45;  // on-screen size from which the parts are drawn
};

enum class LightType { Directional, Point };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 20;  // point lights
};

// A picture a camera draws into instead of the screen; video players show it.
struct RenderTexture {
    int width = 320, height = 180;
};

// A camera. The one tagged "MainCamera" (or else the first active screen camera) draws the
// scene. A camera with a target texture draws into it instead, while it is enabled: the
// meshes of its layers and the sky, coloured by the Environment on its own object and lit by
// the directional Light on it or a child of it (those light nothing else).
class Camera : public Component {
public:
    std::shared_ptr<RenderTexture> targetTexture;
    std::uint32_t cullingMask = ~0u;  // bit n: meshes on layer n are drawn
    float fieldOfView = 60;  // vertical, degrees
    // On screens narrower than this shape (width over height; a phone held upright) the view
    // widens upwards and downwards, so what this shape shows across stays in view; 0: never.
    float keepWidthBelowAspect = 0;
    float nearClip = 0.3f;
    float farClip = 1500;
    Color background{0.55f, 0.7f, 0.9f, 1};
    int depth = 0;  // higher draws later

    struct Ray {
        Vec3 origin, direction;
    };
    // Screen pixels, origin bottom-left, over the engine's current screen size.
    Ray screenPointToRay(Vec2 pixel) const;
    Vec3 worldToScreenPoint(Vec3 world) const;  // x, y pixels; z distance along the view
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;
    // The vertical field of view, degrees, on a screen of `aspect` (width over height).
    float verticalFieldOfView(float aspect) const;
};

// The scene's sky, fog and ambient light; one per scene, the first active one wins.
class Environment : public Component {
public:
    Color skyTop{0.35f, 0.55f, 0.85f, 1};
    Color skyHorizon{0.75f, 0.85f, 0.95f, 1};
    Color ambient{0.35f, 0.35f, 0.4f, 1};
    Color fogColor{0.75f, 0.85f, 0.95f, 1};
    float fogStart = 250;
    float fogEnd = 1100;
};

}  // namespace dr
