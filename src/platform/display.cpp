#include "platform/display.hpp"

#include <algorithm>
#include <cmath>

namespace dr {

namespace {
DisplaySettings clamped(DisplaySettings s) {
    if (!std::isfinite(s.renderScale)) s.renderScale = DisplaySettings::kMaxRenderScale;
    s.renderScale = std::clamp(s.renderScale, DisplaySettings::kMinRenderScale, DisplaySettings::kMaxRenderScale);
    return s;
}
}  // namespace

void Display::startWith(const DisplaySettings& s) { current = clamped(s); }

void Display::change(const DisplaySettings& s) {
    const DisplaySettings next = clamped(s);
    if (next == current) return;
    current = next;
    // A listener may listen to more; those hear the next change.
    const auto heard = listeners;
    for (auto& l : heard) l(current);
}

}  // namespace dr
