#pragma once
// SDL events to engine input: touches and the mouse (with hits on the on-screen buttons),
// the keyboard and a game controller.
#include <SDL.h>

#include <memory>

namespace dr {
class Engine;
}

namespace dr::sdl {

class InputMapper {
public:
    InputMapper();
    ~InputMapper();
    // Window sizes in window coordinates and in drawable pixels (they differ on high-DPI).
    void handleEvent(const SDL_Event& ev, Engine& e, int windowW, int windowH, int drawableW, int drawableH);
    // Once a frame, before the engine's frame.
    void beginFrame(Engine& e);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace dr::sdl
