/*
 * Lays out the shared rows of a settings panel and wires them to the panel's controller. rows()
 * works from top to bottom: two pairs of switches whose buttons it returns, then the music switch,
 * then the render scale. The switches press the callbacks in Controls, while the render scale row
 * carries its own RenderScaleSetting and needs nothing from the caller. Positions are canvas units
 * from the panel's centre, and the object names start with the caller's prefix.
 */
#include "scenes/settings_panel.hpp"

#include "menus/render_scale_setting.hpp"

using namespace menu_ui;

namespace settings_panel {

namespace {

// Rows from the panel's centre, y up. The captions end where the switches' captions end.
constexpr float kControlsTitleY = 240, kControlsY = 170;
constexpr float kCameraTitleY = 80, kCameraY = 10;
constexpr float kMusicY = -100, kRenderScaleY = -200;
constexpr float kFirstColumn = -60, kSecondColumn = 400;
// Half a switch and a gap of 24 left of the first column: -60 - 80 - 24 = -164.
constexpr float kCaptionRight = kFirstColumn - 80 - 24;  // a switch is 160 wide

// The box is 400 wide around x = -300, so the left-aligned text starts at -500, 50 inside the
// panel's edge.
void sectionTitle(dr::Engine& e, dr::GameObject& p, const std::string& name, float y, const std::string& text) {
    label(e, name, p, {kCentre, {-300, y}, {400, 60}}, text, 44, kGrey, dr::TextAlign::Left);
}

// The kRight pivot makes x the caption's right edge, so captions of different lengths end on the
// same line.
void caption(dr::Engine& e, dr::GameObject& p, const std::string& name, float y, const std::string& text) {
    label(e, name, p, {kCentre, {kCaptionRight, y}, {380, 70}, kRight}, text, 44, kWhite, dr::TextAlign::Right);
}

// "RENDER SCALE  < 75% >  smoother, less sharp". The left arrow sits under the music
// switch's middle, so the keys and a pad's stick go across the row from one arrow to the
// other and up and down the column, never off to a diagonal neighbour.
void renderScaleRow(dr::Engine& e, dr::GameObject& p, const std::string& prefix) {
    constexpr float kArrow = 80, kValueWidth = 160;
    // Each centre is half an arrow plus half the value box from the last: -60, 60, 180. The hint
    // starts 20 past the right arrow, at 180 + 40 + 20 = 240.
    constexpr float lowerX = kFirstColumn, valueX = lowerX + (kArrow + kValueWidth) / 2,
                    raiseX = valueX + (kArrow + kValueWidth) / 2, hintLeft = raiseX + kArrow / 2 + 20;
    label(e, prefix + "RenderScaleTitle", p, {kCentre, {lowerX - kArrow / 2 - 24, kRenderScaleY}, {380, 70}, kRight},
          "RENDER SCALE", 44, kWhite, dr::TextAlign::Right);
    dr::Text& value = label(e, prefix + "RenderScaleValue", p, {kCentre, {valueX, kRenderScaleY}, {kValueWidth, 70}}, "",
                            44, kGold);
    value.bold = true;
    // The setting lives on the value's object and must exist before the arrows, whose callbacks
    // are bound to it.
    auto& setting = value.gameObject().addComponent<RenderScaleSetting>();
    setting.valueText = &value;
    button(e, prefix + "RenderScaleLower", p, {kCentre, {lowerX, kRenderScaleY}, {kArrow, kArrow}}, "<",
           "RenderScaleSetting.PreviousRenderScale",
           on(setting, [](RenderScaleSetting& s) { s.PreviousRenderScale(); }), {}, kPanelLight, 52);
    button(e, prefix + "RenderScaleRaise", p, {kCentre, {raiseX, kRenderScaleY}, {kArrow, kArrow}}, ">",
           "RenderScaleSetting.NextRenderScale", on(setting, [](RenderScaleSetting& s) { s.NextRenderScale(); }), {},
           kPanelLight, 52);
    // The hint takes what is left up to the panel's right edge: 550 - 240 = 310 units.
    setting.hintText = &label(e, prefix + "RenderScaleHint", p,
                              {kCentre, {hintLeft, kRenderScaleY}, {kSize.x / 2 - hintLeft, 60}, kLeft}, "", 30,
                              kGrey, dr::TextAlign::Left);
}

}  // namespace

Switches rows(dr::Engine& e, dr::GameObject& p, const Controls& c) {
    const std::string& n = c.prefix;
    // Gives names such as "SettingsManager.SwipeControl", passed along with the callback that does
    // the work.
    const std::string op = c.owner + ".";
    Switches s;
    sectionTitle(e, p, n + "ControlsTitle", kControlsTitleY, "CONTROLS");
    s.swipe = &switchButton(e, p, n + "SwipeButton", {kFirstColumn, kControlsY}, "SWIPE", op + "SwipeControl", c.swipe);
    s.buttons = &switchButton(e, p, n + "ButtonsButton", {kSecondColumn, kControlsY}, "BUTTONS", op + "ButtonsControl",
                              c.buttons);
    sectionTitle(e, p, n + "CameraTitle", kCameraTitleY, "CAMERA");
    s.behind = &switchButton(e, p, n + "BehindCameraButton", {kFirstColumn, kCameraY}, "BEHIND", op + "BehindCamera",
                             c.behind);
    s.side = &switchButton(e, p, n + "SideCameraButton", {kSecondColumn, kCameraY}, "SIDE", op + "SideCamera", c.side);
    caption(e, p, n + "MusicTitle", kMusicY, "MUSIC");
    musicSwitch(e, p, {kCentre, {kFirstColumn, kMusicY}, {160, 80}}, op + "MusicController", c.music);
    renderScaleRow(e, p, n);
    return s;
}

}  // namespace settings_panel
