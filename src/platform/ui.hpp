#pragma once
// The user interface: screen layers, rectangles, labels, images and buttons.
//
// Layout is in canvas units on a 1920 x 1080 reference. The canvas is scaled by
// min(screen width / 1920, screen height / 1080), so its size in canvas units follows
// the screen's aspect and anchored rectangles stick to their edges.
#include "platform/animation.hpp"
#include "platform/made_on_first_read.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dr {

struct AudioClip;

constexpr float kReferenceWidth = 1920;
constexpr float kReferenceHeight = 1080;

// A screen layer: shown while enabled. Hiding a layer does not deactivate its objects.
class Canvas : public Component {
public:
    int sortingOrder = 0;
};

struct ScreenRect {
    Vec2 min{0}, max{0};  // pixels, origin bottom-left
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// A rectangle placed inside its parent's rectangle (or the canvas): `anchor` is a point of
// the parent (0..1 each way), `position` the offset of the rectangle's `pivot` from it.
class RectTransform : public Component {
public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0};  // canvas units
    Vec2 size{100, 100};  // canvas units, before the object's scale
    // Takes its parent's size whatever that is (an overlay over a card that grows and
    // shrinks); `size` is then unused and the rectangle sits where anchor and pivot say.
    bool fillParent = false;

    // Rectangle in canvas units, with the scale of this object and its parents applied.
    void canvasRect(Vec2& outMin, Vec2& outMax) const;
    ScreenRect screenRect() const;
    // Centre of the rectangle in world (screen-pixel) space: the overlay's world is the screen.
    Vec3 worldCenter() const;
    void setScale(Vec3 s) { transform().localScale = s; }
};

// Canvas units to pixels for the engine's current screen.
float canvasScale(const Engine& e);

// A laid-out rectangle in canvas units and the scale its children inherit.
struct RectFrame {
    Vec2 min{0}, max{0}, scale{1};
};
// Where a RectTransform lands inside its parent's frame: anchor, position, pivot and size
// (or the whole parent when it fills it), scaled as the parent's scale says.
RectFrame placeRect(const RectTransform& r, const RectFrame& parent);

enum class TextAlign { Left, Center, Right };

class Text : public Component {
public:
    std::string text;
    float fontSize = 48;  // canvas units
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    bool bold = false;
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

// A symbol as a coverage mask, `size` x `size` bytes from the bottom row up, drawn tinted by
// its Image's colour and kept square. The mask is rasterized when first read (a game drawn
// nowhere never pays for it); masks are shared by engines side by side, and the first
// reader makes the coverage.
struct IconMask {
    IconMask() = default;
    // `rasterize` gives the size x size coverage bytes; it runs once, on the first coverage().
    IconMask(std::string name, int size, std::function<std::vector<std::uint8_t>()> rasterize);

    std::string name;
    int size = 0;
    const std::vector<std::uint8_t>& coverage() const { return mask.get(); }
    bool rasterized() const { return mask.made(); }

private:
    MadeOnFirstRead<std::vector<std::uint8_t>> mask;
};

class Image : public Component {
public:
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> sprite;  // none: a plain rounded panel in `color`
    std::shared_ptr<const IconMask> icon;  // a symbol of the game, drawn over the panel
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;
    float cornerRadius = 12;
};

// Draws shapes for a Painting. Pixels, origin bottom-left; colours are straight alpha.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void gradient(const ScreenRect& r, Color bottom, Color top) = 0;
    // A flat rectangle, rounded by `radius` pixels (0: square corners).
    virtual void rect(const ScreenRect& r, Color c, float radius = 0) = 0;
    // A panel lit faintly from above, rounded by `radius` pixels; `clip` cuts it.
    virtual void panel(const ScreenRect& r, Color c, float radius = 0, const ScreenRect* clip = nullptr) = 0;
    // A disc whose edge fades over `soft` pixels.
    virtual void disc(Vec2 centre, float radius, Color c, float soft = 1) = 0;
    // A rectangle of half-size `half` turned by `angle` radians about `centre`.
    virtual void turned(Vec2 centre, Vec2 half, float angle, Color c) = 0;
    // The soft shadow a raised panel casts.
    virtual void shadow(const ScreenRect& r, float radius, float strength) = 0;
    virtual void label(const std::string& text, const ScreenRect& box, float pixelSize, bool bold, TextAlign align,
                       Color c, bool outline) = 0;
};

// A picture made of shapes, drawn afresh every frame (over the object's Image, under its
// Text). `paint` gets the object's box in pixels (the whole screen when the object covers
// the safe area edge to edge).
class Painting : public Component {
public:
    std::function<void(Painter&, const ScreenRect& box)> paint;
};

// A pressable button. Its press actions are bound by operation name, `Component.Operation`,
// with at most one argument, so a script can press the same button by that name.
class Button : public Component {
public:
    struct Action {
        std::string operation;  // "Component.Operation"
        std::string argument;   // the bound argument as text, empty when none
        std::function<void()> call;
    };
    bool interactable = true;
    // The name of the virtual button it also reports as ("LeftMove", "BoostButton", ...).
    std::string virtualButton;
    std::vector<Action> actions;

    void bind(std::string operation, std::function<void()> call, std::string argument = {}) {
        actions.push_back({std::move(operation), std::move(argument), std::move(call)});
    }
    void addListener(std::string operation, std::function<void()> call) { bind(std::move(operation), std::move(call)); }
    // Runs every bound action (a click). Does nothing when not interactable.
    void press();
    bool hasOperation(const std::string& operation, const std::string& argument = {}) const;
    double lastPressed() const { return pressedAt; }
    // Held by a finger: drawn with `pressedLook`, as it is for `pressedFor` seconds after a click.
    bool held = false;
    // Leaves its screen (back, close, later): Escape, a gamepad's B and a phone's back key
    // press the top-most such button on screen.
    bool back = false;
    // > 0: Escape and a gamepad's Start press it when it is on screen; of several, the
    // highest number wins (a resume over the pause it undoes).
    int pauseKey = 0;
    // The button that a gamepad's confirm or the Return key would press now; drawn with a
    // ring and with `focusedLook`. The window's input sets it.
    bool focused = false;
    Look focusedLook;
    Look pressedLook;
    double pressedFor = 0.12;
    // How it is drawn while not interactable.
    Look disabledLook;
    // Played when a press clicks it (a sound of the game, none by default).
    std::shared_ptr<AudioClip> clickSound;

private:
    double pressedAt = -1;
};

// True when a person could see the object and, for a button, press it: it is active, every
// screen layer above it is enabled, no scale on the way is zero, its animations show it
// (not hidden, not faded out, not playing its way out), and a touch at a button's centre
// meets that button rather than something drawn over it. Windows, scripts and the
// autopilot all decide by this one rule (see ui_layout.hpp).
bool isOnScreen(const GameObject& o);

}  // namespace dr
