/*
 * Resolves anchored rectangles to canvas units and pixels, and runs button presses. A rectangle's
 * frame comes from climbing its parents and then applying placeRect on the way back down. This
 * path uses the whole screen and ignores animation looks, while isOnScreen goes through collectUi,
 * which counts both looks and safe-area insets.
 */
#include "platform/ui.hpp"

#include "platform/engine.hpp"
#include "platform/ui_layout.hpp"

#include <algorithm>

namespace dr {

IconMask::IconMask(std::string name, int size, std::function<std::vector<std::uint8_t>()> rasterize)
    : name(std::move(name)), size(size), mask(std::move(rasterize)) {}

float canvasScale(const Engine& e) {
    return std::min(float(e.input.screenWidth()) / kReferenceWidth, float(e.input.screenHeight()) / kReferenceHeight);
}

// The offset uses the parent's scale only, so an object's own scale resizes it about its pivot. In
// a 1920 x 1080 parent at scale 1, anchor and pivot (1, 1), position (-36, -36) and size 120 give
// (1764, 924) to (1884, 1044).
RectFrame placeRect(const RectTransform& r, const RectFrame& parent) {
    Vec2 local = Vec2(r.transform().localScale);
    Vec2 scale = parent.scale * local;
    Vec2 size = r.fillParent ? (parent.max - parent.min) * local : r.size * scale;
    Vec2 anchorPoint = parent.min + r.anchor * (parent.max - parent.min);
    Vec2 pivotPoint = anchorPoint + r.position * parent.scale;
    Vec2 mn = pivotPoint - r.pivot * size;
    return {mn, mn + size, scale};
}

namespace {
using Frame = RectFrame;

// Only the direct parent is asked for a rectangle; without one there, the whole canvas is the
// parent, as in Walker::visit.
Frame frameOf(const RectTransform& r) {
    Frame parent;
    const Transform* pt = r.transform().parent();
    const RectTransform* pr = pt ? pt->gameObject().getComponent<RectTransform>() : nullptr;
    if (pr) {
        parent = frameOf(*pr);
    } else {
        float s = canvasScale(r.engine());
        if (s <= 0) s = 1;
        parent = {Vec2{0}, Vec2{float(r.engine().input.screenWidth()) / s, float(r.engine().input.screenHeight()) / s},
                  Vec2{1}};
    }
    return placeRect(r, parent);
}
}  // namespace

void RectTransform::canvasRect(Vec2& outMin, Vec2& outMax) const {
    Frame f = frameOf(*this);
    // A negative scale swaps the corners, so they are sorted again.
    outMin = glm::min(f.min, f.max);
    outMax = glm::max(f.min, f.max);
}

ScreenRect RectTransform::screenRect() const {
    Vec2 mn, mx;
    canvasRect(mn, mx);
    float s = canvasScale(engine());
    return {mn * s, mx * s};
}

Vec3 RectTransform::worldCenter() const {
    Vec2 c = screenRect().center();
    return {c.x, c.y, 0};
}

void Button::press() {
    if (!interactable) return;
    pressedAt = engine().time.realtimeSinceStartup();
    // An action may change this button's bindings; looping over a copy keeps the iteration valid.
    auto copy = actions;
    for (auto& a : copy)
        if (a.call) a.call();
}

bool Button::hasOperation(const std::string& operation, const std::string& argument) const {
    return std::any_of(actions.begin(), actions.end(), [&](const Action& a) {
        return a.operation == operation && (argument.empty() || a.argument == argument);
    });
}

bool isOnScreen(const GameObject& o) {
    if (!o.activeInHierarchy()) return false;
    return isOnScreen(collectUi(o.engine()), o);
}

}  // namespace dr
