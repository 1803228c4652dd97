#pragma once
// Small builders for the menus' screen layers, shared by the main menu, the garage, the
// persistent top bar and the run tutorial. Layout is in canvas units on the 1920 x 1080
// reference, y up; every rectangle names the anchor point of its parent it sticks to.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

#include <functional>
#include <memory>
#include <string>

namespace menu_ui {

// Anchor points.
inline constexpr dr::Vec2 kCentre{0.5f, 0.5f};
inline constexpr dr::Vec2 kTop{0.5f, 1};
inline constexpr dr::Vec2 kBottom{0.5f, 0};
inline constexpr dr::Vec2 kLeft{0, 0.5f};
inline constexpr dr::Vec2 kRight{1, 0.5f};
inline constexpr dr::Vec2 kTopLeft{0, 1};
inline constexpr dr::Vec2 kTopRight{1, 1};
inline constexpr dr::Vec2 kBottomLeft{0, 0};
inline constexpr dr::Vec2 kBottomRight{1, 0};

// The menus' colours.
inline constexpr dr::Color kPanel{0.07f, 0.07f, 0.09f, 0.88f};
inline constexpr dr::Color kPanelSolid{0.08f, 0.075f, 0.095f, 1};  // modal panels: nothing shows through
inline constexpr dr::Color kPanelLight{0.16f, 0.15f, 0.18f, 0.95f};
inline constexpr dr::Color kBlood{0.72f, 0.06f, 0.06f, 1};
inline constexpr dr::Color kBloodDark{0.42f, 0.03f, 0.03f, 1};
inline constexpr dr::Color kGold{1, 0.82f, 0.3f, 1};
inline constexpr dr::Color kWhite{1, 1, 1, 1};
inline constexpr dr::Color kGrey{0.62f, 0.62f, 0.66f, 1};
inline constexpr dr::Color kGreen{0.2f, 0.62f, 0.25f, 1};

struct Place {
    dr::Vec2 anchor = kCentre;
    dr::Vec2 position{0};
    dr::Vec2 size{100, 100};
    dr::Vec2 pivot = kCentre;
};

// A screen layer: a root object with a Canvas.
dr::Canvas& canvas(dr::Engine& e, const std::string& name, int sortingOrder, bool enabled = true);
// An object with a rectangle, under `parent` (a layer or another rectangle).
dr::RectTransform& rect(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place);
// A rectangle drawn as a rounded panel (or an icon, or a sprite).
dr::Image& panel(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place,
                 dr::Color color = kPanel);
// A flat colour over the whole of `parent`: on a layer's root, the whole screen at any aspect,
// out to the screen's edges past the safe margins.
dr::Image& veil(dr::Engine& e, const std::string& name, dr::GameObject& parent, dr::Color color);
dr::Image& icon(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place,
                const std::string& iconName, dr::Color color = kWhite);
dr::Text& label(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place,
                const std::string& text, float fontSize = 48, dr::Color color = kWhite,
                dr::TextAlign align = dr::TextAlign::Center);
// A pressable panel with a centred caption; `operation` is its press action's name.
dr::Button& button(dr::Engine& e, const std::string& name, dr::GameObject& parent, const Place& place,
                   const std::string& caption, const std::string& operation, std::function<void()> call,
                   const std::string& argument = {}, dr::Color color = kBlood, float fontSize = 44);
dr::Animator& animator(dr::GameObject& o, const std::string& style);

// The pictures of a two-way settings switch.
std::shared_ptr<dr::Texture> switchOnSprite();
std::shared_ptr<dr::Texture> switchOffSprite();

// A labelled two-way settings switch at `at` (from the parent's centre), caption to its left.
dr::Button& switchButton(dr::Engine& e, dr::GameObject& parent, const std::string& name, dr::Vec2 at,
                         const std::string& caption, const std::string& operation, std::function<void()> call);

// A music on/off switch: a button that flips the main music's volume through `musicController`
// (the settings' MusicController) and shows its new state. Starts showing the music's
// current state.
dr::Button& musicSwitch(dr::Engine& e, dr::GameObject& parent, const Place& place, const std::string& operation,
                        std::function<void(bool)> musicController);

}  // namespace menu_ui

namespace menu_ui {

// A press action that calls `f` on component `c` while it exists.
template <class T, class F>
std::function<void()> on(T& c, F f) {
    dr::Ref<T> ref(&c);
    return [ref, f] {
        if (ref) f(*ref);
    };
}

}  // namespace menu_ui
