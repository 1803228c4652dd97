#pragma once
// Where the overlay's objects are on screen, in drawing order, with their animations
// applied. Drawing, touches, scripts and the autopilot share it, so a press lands on what
// is seen.
//
// The layout follows RectTransform (anchor, pivot, position, size in canvas units on the
// 1920 x 1080 reference, y up) inside a safe area of the screen: on screens wider than 2:1
// (phones with a notch or rounded corners) the sides are kept clear by 3.5 % of the width,
// and in portrait the top and bottom by 3 % of the height. Up to 2:1 the safe area is the
// whole screen and every rectangle matches RectTransform::screenRect exactly.
#include "platform/math.hpp"
#include "platform/ui.hpp"

#include <string>
#include <vector>

namespace dr {

struct UiFrame {
    int screenW = 0, screenH = 0;  // drawable pixels
    ScreenRect safe;               // pixels
    float scale = 1;               // canvas units to pixels
};

UiFrame uiFrame(int screenW, int screenH);

// A scale about the origin followed by a move: what nested animations do to a point.
struct Affine2 {
    float s = 1;
    Vec2 t{0};
    Vec2 apply(Vec2 p) const { return p * s + t; }
    ScreenRect apply(const ScreenRect& r) const { return {apply(r.min), apply(r.max)}; }
    // This transform applied after `inner`.
    Affine2 after(const Affine2& inner) const { return {s * inner.s, inner.t * s + t}; }
};

// One visible object of the overlay.
struct UiNode {
    GameObject* object = nullptr;
    ScreenRect rest;            // pixels, without animation
    ScreenRect box;             // pixels, as drawn
    float pixelScale = 1;       // pixels per canvas unit at this object, animation included
    float alpha = 1;
    Color tint{1, 1, 1, 1};
    Color flash{1, 1, 1, 0};
    bool interactive = true;    // hit testing may pick its buttons
    bool fullBleed = false;     // covers the whole safe area: drawn to the screen's edges
    std::string textOverride;   // countdown steps
    int canvasIndex = 0;        // position of its screen layer in drawing order
};

// Every visible object of every enabled screen layer, in drawing order (layers by
// sortingOrder, then creation order; inside a layer parents before children, siblings in
// order). Hidden layers, inactive objects, zero scales and hidden looks are left out.
std::vector<UiNode> collectUi(Engine& e, const UiFrame& frame);
// The same for the engine's screen size.
std::vector<UiNode> collectUi(Engine& e);

// The top-most interactive on-screen button under `point` (drawable pixels, y up), or null.
Button* hitButton(const std::vector<UiNode>& nodes, Vec2 point);

// Whether a person could see `o` in `nodes` and, for a button, press it: drawn, not faded
// out, not playing its way out, and (for a button) the top of what a touch at its centre
// meets.
bool isOnScreen(const std::vector<UiNode>& nodes, const GameObject& o);

// The part of a picture (texture coordinates 0..1) that fills a box of `boxSize` without
// stretching: the picture's middle, its sides or its top and bottom cut off where the box's
// shape differs. `pictureAspect` is the picture's width over its height.
ScreenRect coverUv(Vec2 boxSize, float pictureAspect);

// The advertisement overlay's close button, in drawable pixels.
ScreenRect adCloseRect(int screenW, int screenH);

}  // namespace dr
