/*
 * Builds the advertisement layer and paints its clip. The build step sets up a canvas, a film
 * filling the screen and a close button under that film, then leaves the film switched off.
 * Whenever the film is drawn, its paint callback asks the ad service for the progress, and the
 * whole picture is worked out from that one number, with nothing kept between frames. Shapes are
 * painted back to front, so the order of the draw calls decides what covers what.
 */
#include "scenes/ad_film.hpp"

#include "art/ui_icons.hpp"
#include "menus/ads_close_button.hpp"
#include "platform/ads.hpp"
#include "scenes/menu_ui.hpp"

#include <algorithm>
#include <cmath>
#include <string>

using namespace menu_ui;

namespace ad_film {
namespace {

constexpr float kPi = 3.14159265f;
constexpr dr::Color kNight{0.08f, 0.02f, 0.05f, 1};

// One frame of the clip, `p` (0..1) of the way through, over the screen box `screen`.
void paintClip(dr::Painter& d, const dr::ScreenRect& screen, float p) {
    using dr::Color;
    using dr::ScreenRect;
    using dr::Vec2;
    const Vec2 o = screen.min;
    const float w = screen.max.x - screen.min.x, h = screen.max.y - screen.min.y;
    // The smaller ratio wins, so shapes keep their proportions and fit both ways: against a 1920 x
    // 1080 reference, a 1080 x 1920 portrait screen gives 0.5625. Places given as shares of `w`
    // and `h` still spread over the whole box.
    const float s = std::min(w / dr::kReferenceWidth, h / dr::kReferenceHeight);
    // Seconds into the clip. Every movement below is a function of `t`, so the same `p` gives the
    // same picture at any frame rate.
    const float t = p * float(dr::AdService::kClipLength);
    auto at = [&](float x, float y) { return o + Vec2{x, y}; };
    auto box = [&](float x0, float y0, float x1, float y1) { return ScreenRect{at(x0, y0), at(x1, y1)}; };

    d.gradient(screen, kNight, {0.25f, 0.06f, 0.14f, 1});
    d.disc(at(w * 0.5f, h * 0.72f), 420 * s, {1.0f, 0.45f, 0.15f, 0.18f}, 260 * s);

    // The road, its lane marks streaming past.
    const float roadBottom = h * 0.1f, roadTop = h * 0.4f;
    d.gradient(box(0, roadBottom, w, roadTop), {0.1f, 0.1f, 0.12f, 1}, {0.2f, 0.19f, 0.22f, 1});
    d.rect(box(0, roadTop, w, roadTop + 8 * s), {0.45f, 0.4f, 0.35f, 1});
    // Wrapping at one dash plus one gap (250 units, about 0.28 s at 900 a second) puts each mark
    // where its neighbour was, so the jump does not show.
    const float dash = 140 * s, gap = 110 * s, scroll = std::fmod(t * 900 * s, dash + gap);
    for (float lane : {0.37f, 0.63f}) {
        const float y = roadBottom + (roadTop - roadBottom) * lane;
        // Starting at or left of the edge lets a mark slide out of view instead of vanishing at x
        // 0.
        for (float x = -scroll; x < w; x += dash + gap)
            d.rect(box(x, y - 5 * s, x + dash, y + 5 * s), {0.85f, 0.8f, 0.6f, 0.8f});
    }

    // Zombies shamble in from the right.
    for (int i = 0; i < 3; ++i) {
        // The walk wraps after 230 units, the distance between zombies, so each one then takes the
        // place its right-hand neighbour had reached.
        const float x = w * 0.62f + float(i) * 230 * s - std::fmod(t * 90 * s, 230 * s);
        // The absolute value turns the sway into hops that never dip below the standing height.
        const float bob = std::abs(std::sin(t * 5 + float(i) * 1.7f)) * 14 * s;
        const float y = roadTop - 20 * s + bob;
        const Color skin{0.45f, 0.68f, 0.38f, 1}, cloth{0.32f, 0.28f, 0.42f, 1};
        // Arms come before the body so that the cloth covers their shoulder ends.
        d.turned(at(x - 48 * s, y + 150 * s), {46 * s, 10 * s}, 0.15f + 0.1f * std::sin(t * 6 + float(i)), skin);
        d.turned(at(x - 44 * s, y + 120 * s), {42 * s, 10 * s}, -0.05f + 0.1f * std::sin(t * 5 + float(i)), skin);
        d.rect(box(x - 34 * s, y, x + 34 * s, y + 170 * s), cloth, 18 * s);
        d.disc(at(x, y + 205 * s), 36 * s, skin);
        d.disc(at(x - 14 * s, y + 212 * s), 6 * s, {0.9f, 0.1f, 0.1f, 1});
        d.disc(at(x + 10 * s, y + 212 * s), 6 * s, {0.9f, 0.1f, 0.1f, 1});
    }

    // The drum rolls, blades spinning, booster flaring behind it.
    const float r = 150 * s;
    // The centre is one radius above the road's top edge, less 10 units that sink the drum into
    // the road.
    const Vec2 drum = at(w * 0.3f + std::sin(t * 1.3f) * 40 * s, roadTop + r - 10 * s);
    for (int k = 0; k < 5; ++k) {
        // Each puff runs through its life seven times a second, offset by 0.37 from the one
        // before. At `f` 0.5 it has drifted 110 units left, shrunk from 50 to 35 and faded from
        // 0.7 to 0.35.
        const float f = std::fmod(t * 7 + float(k) * 0.37f, 1.0f);
        d.disc(drum - Vec2{r * 0.9f + f * 220 * s, -r * 0.1f}, (50 - 30 * f) * s,
               {1.0f, 0.55f + 0.3f * (1 - f), 0.1f, 0.7f * (1 - f)}, 20 * s);
    }
    // With y up, a falling angle turns clockwise, as a drum rolling to the right does.
    const float spin = -t * 7;
    for (int k = 0; k < 10; ++k) {
        const float a = spin + float(k) * 2 * kPi / 10;
        // Blades sit just past the rim; the disc painted after them hides whatever reaches inside
        // it.
        d.turned(drum + Vec2{std::cos(a), std::sin(a)} * (r * 1.02f), {34 * s, 12 * s}, a, {0.82f, 0.84f, 0.88f, 1});
    }
    d.disc(drum, r, {0.22f, 0.22f, 0.26f, 1});
    d.disc(drum, r * 0.8f, {0.42f, 0.4f, 0.38f, 1});
    for (int k = 0; k < 4; ++k) {
        const float a = spin + float(k) * kPi / 4;
        d.turned(drum, {r * 0.78f, 7 * s}, a, {0.3f, 0.29f, 0.28f, 1});
    }
    d.disc(drum, r * 0.22f, {0.75f, 0.2f, 0.15f, 1});

    // The pitch.
    const float pulse = 1 + 0.03f * std::sin(t * 5);
    const Vec2 title = at(w * 0.5f, h * 0.8f);
    d.label("DRUMROLL", {title - Vec2{w * 0.5f, 90 * s}, title + Vec2{w * 0.5f, 90 * s}}, 170 * s * pulse, true,
            dr::TextAlign::Center, {1.0f, 0.82f, 0.25f, 1}, true);
    d.label("Roll. Crush. Survive.", box(0, h * 0.62f, w, h * 0.68f), 56 * s, false, dr::TextAlign::Center,
            {1, 1, 1, 0.9f}, true);
    // Only a picture of a button: pressing it has no action of its own.
    const ScreenRect cta = box(w - 520 * s, roadBottom + 40 * s, w - 100 * s, roadBottom + 150 * s);
    const float glow = 0.85f + 0.15f * std::sin(t * 6);
    d.shadow(cta, 55 * s, 1);
    d.panel(cta, {0.95f * glow, 0.3f * glow, 0.15f * glow, 1}, 55 * s);
    d.label("PLAY FREE", cta, 56 * s, true, dr::TextAlign::Center, {1, 1, 1, 1}, true);

    // What it is and how long until the reward.
    d.label("Advertisement", box(36 * s, h - 90 * s, w * 0.5f, h - 36 * s), 38 * s, false, dr::TextAlign::Left,
            {1, 1, 1, 0.6f}, false);
    // Rounds up, so 2.4 s left reads 3. Taking off 0.001 keeps a float error such as 3.0000002
    // from reading 4.
    const int left = int(std::ceil((1 - p) * float(dr::AdService::kClipLength) - 0.001f));
    d.label("Reward in " + std::to_string(std::max(left, 0)) + " s", box(36 * s, h - 140 * s, w * 0.5f, h - 92 * s),
            34 * s, false, dr::TextAlign::Left, {1, 1, 1, 0.45f}, false);
    const ScreenRect bar = box(60 * s, 34 * s, w - 60 * s, 50 * s);
    d.panel(bar, {1, 1, 1, 0.18f}, 8 * s);
    ScreenRect done = bar;
    // Ends at `p` of the bar's width, a quarter of the way along at 0.25; the panel call still
    // receives the full bar as its box.
    done.max.x = bar.min.x + (bar.max.x - bar.min.x) * p;
    d.panel(bar, {1.0f, 0.78f, 0.2f, 1}, 8 * s, &done);
}

}  // namespace

void build(dr::Engine& e) {
    dr::GameObject& layer = canvas(e, "AdsCloseCanvas", 1000).gameObject();
    auto& follower = layer.addComponent<AdsCloseButton>();

    // The clip over the whole screen; its dark backing takes every touch meant for what is behind.
    dr::Image& film = veil(e, "AdFilm", layer, kNight);
    // The callbacks run after this function has returned, so they hold a copy of the pointer
    // rather than a reference to a local.
    dr::Engine* engine = &e;
    film.gameObject().addComponent<dr::Painting>().paint = [engine](dr::Painter& d, const dr::ScreenRect& screen) {
        // The clamp upholds the 0..1 range that the countdown and the progress bar count on.
        paintClip(d, screen, float(std::clamp(engine->ads().showProgress(), 0.0, 1.0)));
    };

    // The close button: a dark disc with a cross, in the safe area's top-right corner.
    dr::Button& close = button(e, "AdsCloseButton", film.gameObject(), {kTopRight, {-36, -36}, {120, 120}, kTopRight}, "",
                               "AdService.close", [engine] { engine->ads().close(); }, {}, {0, 0, 0, 0.55f});
    // Half of the 120 side, which rounds the square into a disc.
    close.gameObject().getComponent<dr::Image>()->cornerRadius = 60;
    icon(e, "AdsCloseCross", close.gameObject(), {kCentre, {0, 0}, {48, 48}}, "close", {1, 1, 1, 0.95f});

    // Receives the whole film, not just the button, so clip, backing and cross show and hide
    // together. The component itself sits on the layer, which stays active when the film is
    // switched off.
    follower.closeButton = &film.gameObject();
    film.gameObject().setActive(false);
}

}  // namespace ad_film
