#pragma once
// The level previews of the main menu's cards: a tiny live render of a level's road (the
// drum rolling down a strip of that level's ground, its scenery streaming past) into an
// offscreen texture, refreshed while the card's video player plays.
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gpu_cache.hpp"
#include "platform/sdl/gl_util.hpp"

#include <map>
#include <memory>
#include <string>

namespace dr::sdl {

class MeshBatcher;
class SkyRenderer;

class LevelPreview {
public:
    static constexpr int kWidth = 320, kHeight = 180;

    LevelPreview();
    ~LevelPreview();

    static bool isPreviewClip(const std::string& clip);
    // Draws one picture of `clip` at `seconds` since the player started. Leaves the default
    // framebuffer bound, the viewport unset.
    void render(const std::string& clip, double seconds, GpuCache& cache, MeshBatcher& batcher, SkyRenderer& sky);
    unsigned texture(const std::string& clip) const;

private:
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
    };
    struct Level {
        std::shared_ptr<Mesh> ground;
        Vec3 skyTop, skyHorizon, fog;
        std::string scenery[3];
    };
    Target& target(const std::string& clip);
    const Level& level(const std::string& clip);

    std::map<std::string, Target> targets;
    std::map<std::string, Level> levels;
};

}  // namespace dr::sdl
