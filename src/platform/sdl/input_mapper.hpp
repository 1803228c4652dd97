#pragma once
// Turns SDL events (touch, mouse, keys, gamepad) into the engine's input and UI button presses.
#include <SDL.h>

namespace dr {
class Engine;
}

namespace dr::sdl {

class InputMapper {
public:
    void handleEvent(const SDL_Event& ev, Engine& e, int windowW, int windowH, int drawableW, int drawableH);
    void beginFrame(Engine& e);
};

}  // namespace dr::sdl
