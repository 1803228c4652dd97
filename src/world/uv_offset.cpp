/*
 * Computes the offset from total game time instead of adding to it per frame, so the frame rate
 * does not affect scrolling speed.
 */
#include "world/uv_offset.hpp"

#include "platform/engine.hpp"

void UVOffset::onStart() { renderer = gameObject().getComponent<dr::MeshRenderer>(); }

void UVOffset::onFrame() {
    if (!renderer || !renderer->material) return;
    // Grows without bound; the texture repeats.
    const float o = engine().time.time() * scrollSpeed;
    renderer->material->setTextureOffset("_MainTex", scrollY ? dr::Vec2{0, o} : dr::Vec2{o, 0});
}
