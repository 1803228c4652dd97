#pragma once
// The screen overlay: every enabled Canvas and its visible objects, drawn over the 3D frame
// with rounded panels, sprites, drawn icons, filled bars, text and the named animations.
#include <memory>

namespace dr {
class Engine;
}

namespace dr::sdl {

class UiRenderer {
public:
    UiRenderer();
    // Needs the GL context current; false when the shaders cannot be built.
    bool init();
    // Draws the canvases sorted by sortingOrder, then creation order, and the advertisement
    // overlay on top. Sets its own GL state (blending on, depth test off).
    void draw(Engine& e, int drawableW, int drawableH);
    ~UiRenderer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace dr::sdl
