#include "platform/sdl/input_mapper.hpp"

#include "platform/engine.hpp"

namespace dr::sdl {

struct InputMapper::Impl {};

InputMapper::InputMapper() : impl(std::make_unique<Impl>()) {}
InputMapper::~InputMapper() = default;
void InputMapper::handleEvent(const SDL_Event&, Engine&, int, int, int, int) {}
void InputMapper::beginFrame(Engine&) {}

}  // namespace dr::sdl
