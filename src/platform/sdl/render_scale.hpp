#pragma once
// How large the 3D frame is drawn: a share of the window's size (the UI is always drawn at
// full size). Fixed, or automatic: the chosen share is then a ceiling, lowered a step when
// frames keep running longer than the display's refresh and raised again when they keep
// finishing well inside it. Nothing here touches GL, so the rule is tested without a window.
namespace dr::sdl {

class RenderScale {
public:
    static constexpr float kMin = 0.25f, kMax = 1.0f;
    static constexpr float kAutoFloor = 0.5f;  // the automatic mode goes no lower: past it the road blurs
    static constexpr float kStep = 0.125f;
    // A step down needs at least kSettleFrames frames since the last change, two in three of
    // them long (over 1.2 periods); a step up needs kRiseFrames frames, nine in ten of them
    // quick (under 0.6 periods). A lone hitch (a new ground tile, a scene load) moves nothing.
    static constexpr int kSettleFrames = 30;
    static constexpr int kRiseFrames = 180;

    // `scale` is clamped to kMin .. kMax; in automatic mode it is the highest share used.
    void set(float scale, bool automatic);
    float scale() const { return current; }
    float ceiling() const { return chosen; }
    bool automatic() const { return isAuto; }

    // A frame took `seconds` of work against a display `period` (both seconds, the work
    // without any wait for the display). Returns true when the share changed.
    bool frameTook(double seconds, double period);

private:
    float chosen = 1, current = 1;
    bool isAuto = false;
    int frames = 0, longFrames = 0, quickFrames = 0;  // since the last change or look
};

}  // namespace dr::sdl
