#pragma once
// The 3D renderer of the window build: draws the engine's scene through the main camera.
//
// Forward rendering in one pass per kind of thing, in this order: opaque meshes (instanced
// where they repeat), terrains, the sky behind them, blob shadows, see-through meshes,
// particles. The sun is the first directional light; when its direction puts it below the
// horizon the frame takes a night look (dim moonlight from above, dark sky, point lights
// carrying the scene). Every object is drawn where the engine's interpolation puts it
// between the last two physics steps (platform/interpolation.hpp).
#include "platform/engine.hpp"

#include <memory>
#include <string>

namespace dr {
struct RenderTexture;
}

namespace dr::sdl {

struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0;  // mesh renderers drawn
    int culled = 0;         // mesh renderers outside the view
    int triangles = 0;
    int terrainChunks = 0;
    float terrainBuildMs = 0;  // terrain tile building in the last frame that had any
    int particles = 0;
    int pointLights = 0;
    bool night = false;
    bool hasCamera = false;
    // Milliseconds per pass, measured only with profiling on.
    float prepareMs = 0, meshMs = 0, terrainMs = 0, skyMs = 0, effectsMs = 0;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL 3.3 context. On failure says why in `error`.
    bool init(std::string* error = nullptr);
    // The frame's work that draws nothing (finding what to draw, culling, poses, batches,
    // effects): may run while the frame before is still being drawn. Optional: render does
    // it when it was not done for this frame.
    void prepare(Engine& e, int width, int height);
    // Draws the frame into the bound framebuffer, `width` x `height` pixels.
    void render(Engine& e, int width, int height);
    const RenderStats& stats() const;
    // Share of the window's size the 3D frame is drawn at (0.25 .. 1), then stretched to
    // fill it; the UI is always drawn at full size.
    void setScale(float s);
    float scale() const;
    // Where the last frame drew an object (its world position between physics steps);
    // false when the last frame did not place it.
    bool drawnPosition(const GameObject& o, Vec3& position) const;
    // Waits for and times every pass (RenderStats' milliseconds); for benchmarks, since the
    // waits stop the CPU and the rasterizer from working at the same time.
    void setProfiling(bool on);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

// The GL texture (RGBA, bottom row first) of a RenderTexture that a camera draws into;
// it keeps its last picture while no camera draws it. 0 before the first picture.
unsigned renderTextureId(const RenderTexture* t);

}  // namespace dr::sdl
