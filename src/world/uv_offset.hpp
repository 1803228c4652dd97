#pragma once
// UVOffset: scrolls the main texture of its renderer (water, lava) with game time.
#include "platform/render.hpp"

class UVOffset : public dr::Component {
public:
    float scrollSpeed = 0.5f;  // texture offset per second of game time
    bool scrollY = true;       // along the texture's second axis, else its first
    dr::Ref<dr::MeshRenderer> renderer;

    void onStart() override;
    void onFrame() override;
};
