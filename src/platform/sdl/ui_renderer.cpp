#include "platform/sdl/ui_renderer.hpp"

#include "platform/engine.hpp"

namespace dr::sdl {

struct UiRenderer::Impl {};

UiRenderer::UiRenderer() : impl(std::make_unique<Impl>()) {}
UiRenderer::~UiRenderer() = default;
bool UiRenderer::init() { return true; }
void UiRenderer::draw(Engine&, int, int) {}

}  // namespace dr::sdl
