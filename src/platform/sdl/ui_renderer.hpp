#pragma once
// Draws the user interface over the 3D frame: every enabled Canvas, in sortingOrder.
//
// GL state: it sets what it needs and leaves the depth test off. The level previews on
// the main menu's cards come from dr::sdl::previewTexture (platform/sdl/renderer.hpp).
namespace dr {
class Engine;
}

namespace dr::sdl {

class UiRenderer {
public:
    bool init();
    void draw(Engine& e, int drawableW, int drawableH);
    ~UiRenderer();
};

}  // namespace dr::sdl
