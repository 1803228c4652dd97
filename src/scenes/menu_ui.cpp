/*
 * Builds menu screens out of small nested objects: a layer comes first, then rectangles are hung
 * under it or under one another. Apart from layers and animators, each builder goes through
 * rect(), which creates and places the object; panel() adds an Image on top, and icons, buttons
 * and switches start from a panel. A builder returns the component it added, so callers adjust it
 * further or pass its object on as the next parent. The two switch pictures are painted in code
 * once and shared by every switch.
 */
#include "scenes/menu_ui.hpp"

#include "art/ui_icons.hpp"
#include "scenes/ui_looks.hpp"

#include <algorithm>
#include <cmath>

namespace menu_ui {

namespace {

dr::GameObject& child(dr::Engine& e, const std::string& name, dr::GameObject& parent) {
    dr::GameObject& o = e.createObject(name);
    o.transform.setParent(&parent.transform, false);
    return o;
}

// Looks the music up by name on each call, so it reads the source that exists now. With no holder
// or no source it answers 1, which the music switch shows as on.
float audioVolumeOfMusic(dr::Engine& e) {
    dr::GameObject* holder = e.find("PlayerData");
    dr::AudioSource* music = holder ? holder->getComponent<dr::AudioSource>() : nullptr;
    return music ? music->volume : 1.0f;
}

// A pill-shaped switch, knob on the right and coloured when on, on the left and grey when
// off; the free end of the track carries the usual marks, a bar for on and a ring for off,
// so the state reads without knowing the colours.
std::shared_ptr<dr::Texture> makeSwitch(bool on) {
    constexpr int w = 128, h = 64;
    return std::make_shared<dr::Texture>(on ? "switchOn" : "switchOff", w, h, [on](std::vector<std::uint8_t>& px) {
        px.assign(std::size_t(w * h * 4), 0);
        const float r = h / 2.0f;
        // The knob is centred on the arc that rounds its end of the pill: x = 96 when on, 32 when
        // off.
        const float knobX = on ? w - r : r;
        const dr::Color body = on ? kGreen : dr::Color{0.35f, 0.35f, 0.38f, 1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Clamping x to 32..96 gives the nearest point on the pill's centre line. The
                // distance to it minus r is negative inside the pill and positive outside, for the
                // straight middle and both round ends alike.
                float cx = std::clamp(x + 0.5f, r, w - r), cy = r;
                float dBody = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
                float dKnob = std::hypot(x + 0.5f - knobX, y + 0.5f - cy) - (r - 6);
                // Turns distance into coverage across one pixel at the edge, which smooths the
                // outline: -0.5 gives 1, 0 gives 0.5 and +0.5 gives 0.
                float bodyA = std::clamp(0.5f - dBody, 0.0f, 1.0f);
                float knobA = std::clamp(0.5f - dKnob, 0.0f, 1.0f);
                // The mark sits in the middle of the track's free end.
                const float markX = on ? r : w - r;
                const float px0 = x + 0.5f - markX, py0 = y + 0.5f - cy;
                // The bar is a box 6 wide and 26 high; the ring runs from radius 8 to 14.
                float dMark = on ? std::max(std::fabs(px0) - 3.0f, std::fabs(py0) - 13.0f)
                                 : std::fabs(std::hypot(px0, py0) - 11.0f) - 3.0f;
                // Knob and mark share one coverage value because both are white. Multiplying by
                // bodyA keeps the mark from spilling outside the pill.
                knobA = std::max(knobA, std::clamp(0.5f - dMark, 0.0f, 1.0f) * bodyA);
                // Blends from the track colour to white by knobA: a red of 0.2 at half coverage
                // becomes 0.6.
                dr::Color c{body.r + (1 - body.r) * knobA, body.g + (1 - body.g) * knobA, body.b + (1 - body.b) * knobA,
                            std::max(bodyA, knobA)};
                std::uint8_t* p = &px[std::size_t((y * w + x) * 4)];
                p[0] = std::uint8_t(c.r * 255);
                p[1] = std::uint8_t(c.g * 255);
                p[2] = std::uint8_t(c.b * 255);
                p[3] = std::uint8_t(c.a * 255);
            }
    });
}

}  // namespace

dr::Canvas& canvas(dr::Engine& e, const std::string& name, int sortingOrder, bool enabled) {
    dr::GameObject& o = e.createObject(name);
    auto& c = o.addComponent<dr::Canvas>();
    c.sortingOrder = sortingOrder;
    c.enabled = enabled;
    return c;
}

// The position runs from the parent's anchor point to this rectangle's own pivot. With both at
// kTopRight, {-20, -24} puts the top right corner 20 in from the right edge and 24 below the top.
dr::RectTransform& rect(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place) {
    dr::GameObject& o = child(e, name, parent);
    auto& r = o.addComponent<dr::RectTransform>();
    r.anchor = place.anchor;
    r.position = place.position;
    r.size = place.size;
    r.pivot = place.pivot;
    return r;
}

dr::Image& panel(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place, dr::Color color) {
    auto& img = rect(e, name, parent, place).gameObject().addComponent<dr::Image>();
    img.color = color;
    return img;
}

dr::Image& veil(dr::Engine& e, const std::string& name, dr::GameObject& parent, dr::Color color) {
    dr::RectTransform& r = rect(e, name, parent, {kCentre, {0, 0}, {dr::kReferenceWidth, dr::kReferenceHeight}});
    r.fillParent = true;
    auto& img = r.gameObject().addComponent<dr::Image>();
    img.color = color;
    // Square corners, since rounded ones would leave the parent's corners uncovered.
    img.cornerRadius = 0;
    return img;
}

dr::Image& icon(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place,
                const std::string& iconName, dr::Color color) {
    dr::Image& img = panel(e, name, parent, place, color);
    img.icon = dr::art::iconMask(iconName);
    return img;
}

dr::Text& label(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place,
                const std::string& text, float fontSize, dr::Color color, dr::TextAlign align) {
    auto& t = rect(e, name, parent, place).gameObject().addComponent<dr::Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    t.align = align;
    return t;
}

dr::Button& button(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place,
                   const std::string& caption, const std::string& operation, std::function<void()> call,
                   const std::string& argument, dr::Color color, float fontSize) {
    dr::Image& img = panel(e, name, parent, place, color);
    auto& b = img.gameObject().addComponent<dr::Button>();
    looks::buttonLooks(b);
    // An empty `call` leaves the button without a press action; the run's touch controls pass
    // nullptr and set virtualButton instead.
    if (call) b.bind(operation, std::move(call), argument);
    // The caption is a child the size of the button, so it stays centred on it. An empty caption
    // creates no object, leaving room for an icon.
    if (!caption.empty())
        label(e, name + "Text", img.gameObject(), {kCentre, {0, 0}, place.size}, caption, fontSize, kWhite)
            .bold = true;
    return b;
}

dr::Animator& animator(dr::GameObject& o, const std::string& style) {
    auto& a = o.addComponent<dr::Animator>();
    a.controller = looks::controller(style);
    return a;
}

std::shared_ptr<dr::Texture> switchOnSprite() {
    // Painted on the first call and kept for the rest of the program, so later switches reuse the
    // same texture.
    static const std::shared_ptr<dr::Texture> sprite = makeSwitch(true);
    return sprite;
}

std::shared_ptr<dr::Texture> switchOffSprite() {
    static const std::shared_ptr<dr::Texture> sprite = makeSwitch(false);
    return sprite;
}

dr::Button& musicSwitch(dr::Engine& e, dr::GameObject& parent, const Place& place, const std::string& operation,
                        std::function<void(bool)> musicController) {
    dr::Image& img = panel(e, "MusicSwitch", parent, place, kWhite);
    img.sprite = audioVolumeOfMusic(e) > 0 ? switchOnSprite() : switchOffSprite();
    auto& b = img.gameObject().addComponent<dr::Button>();
    looks::buttonLooks(b);
    // The press action may outlive the picture, so it holds a Ref that it can test. The engine is
    // held as a plain pointer and must outlive the button.
    dr::Ref<dr::Image> imageRef(&img);
    dr::Engine* engine = &e;
    // The switch passes its new state: the opposite of what the music does now.
    b.bind(operation, [engine, imageRef, musicController] {
        // Read at press time rather than remembered, so a volume changed elsewhere still flips the
        // right way: 0.3 passes false, 0 passes true.
        bool on = !(audioVolumeOfMusic(*engine) > 0);
        musicController(on);
        if (imageRef) imageRef->sprite = on ? switchOnSprite() : switchOffSprite();
    });
    return b;
}

// Its picture starts as "off"; the settings controller shows the choice.
dr::Button& switchButton(dr::Engine& e, dr::GameObject& parent, const std::string& name, dr::Vec2 at,
                         const std::string& caption, const std::string& operation, std::function<void()> call) {
    // 160 x 80 keeps the 2:1 shape of the 128 x 64 picture, so the knob stays round.
    dr::Image& img = panel(e, name, parent, {kCentre, at, {160, 80}}, kWhite);
    img.sprite = switchOffSprite();
    auto& b = img.gameObject().addComponent<dr::Button>();
    looks::buttonLooks(b);
    b.bind(operation, std::move(call));
    // The caption's right edge is pinned 24 units left of the switch. For a switch at x = 0, whose
    // left edge is at -80, the caption spans -404 to -104.
    label(e, name + "Caption", img.gameObject(), {kLeft, {-24, 0}, {300, 70}, kRight}, caption, 44, kWhite,
          dr::TextAlign::Right);
    return b;
}


}  // namespace menu_ui
