/*
 * Walks a fixed list of shares and puts the choice into the engine's display settings. An arrow
 * takes the current settings, after or before picks a neighbouring step, and choose applies it and
 * redraws the texts. Both searches need the list ascending with automatic last.
 */
#include "menus/render_scale_setting.hpp"

#include <cmath>

namespace {

// Shares closer than this are the same step (a share read back from a file, 0.7 as a float).
constexpr float kSameShare = 0.001f;

dr::DisplaySettings share(float s) { return {s, false}; }

}  // namespace

const std::vector<dr::DisplaySettings>& RenderScaleSetting::steps() {
    static const std::vector<dr::DisplaySettings> list = {share(0.5f), share(0.6f), share(0.7f), share(0.8f),
                                                          share(0.9f), share(1.0f), {1.0f, true}};
    return list;
}

// A share between steps goes to the next larger one, 0.75 to 0.8; at 1.0 only the automatic entry
// matches.
dr::DisplaySettings RenderScaleSetting::after(const dr::DisplaySettings& s) {
    const auto& list = steps();
    if (s.autoRenderScale) return list.front();
    for (const auto& step : list)
        if (step.autoRenderScale || step.renderScale > s.renderScale + kSameShare) return step;
    return list.back();
}

dr::DisplaySettings RenderScaleSetting::before(const dr::DisplaySettings& s) {
    const auto& list = steps();
    // The entry just before automatic is 1.0.
    if (s.autoRenderScale) return list[list.size() - 2];
    // Searching from the large end finds the nearest smaller step: 0.75 gives 0.7, while 0.5 finds
    // none and falls through to automatic.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!it->autoRenderScale && it->renderScale < s.renderScale - kSameShare) return *it;
    return list.back();  // below the smallest step: round to automatic
}

// A share of 0.625 gives 62.5 and shows as 62%.
std::string RenderScaleSetting::caption(const dr::DisplaySettings& s) {
    if (s.autoRenderScale) return "AUTO";
    // Halves go to the even neighbour, as every whole number on screen.
    return std::to_string(long(std::nearbyint(double(s.renderScale) * 100))) + "%";
}

std::string RenderScaleSetting::hint(const dr::DisplaySettings& s) {
    if (s.autoRenderScale) return "lowers itself if slow";
    if (s.renderScale >= 1.0f - kSameShare) return "sharpest";
    return "smoother, less sharp";
}

void RenderScaleSetting::onStart() { show(); }

void RenderScaleSetting::NextRenderScale() { choose(after(engine().display.settings())); }

void RenderScaleSetting::PreviousRenderScale() { choose(before(engine().display.settings())); }

void RenderScaleSetting::choose(const dr::DisplaySettings& s) {
    engine().display.change(s);
    show();
}

void RenderScaleSetting::show() {
    // Reads the settings back, so the texts show what the display holds after a change.
    const dr::DisplaySettings& s = engine().display.settings();
    if (valueText) valueText->text = caption(s);
    if (hintText) hintText->text = hint(s);
}
