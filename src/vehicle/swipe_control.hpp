#pragma once
// SwipeControl: recognises left and right swipes of one finger (or the second of two).
#include "platform/engine.hpp"

class SwipeControl : public dr::Component {
public:
    bool tap = false;
    bool swipeLeft = false;
    bool swipeRight = false;
    bool isDraging = false;
    dr::Vec2 startTouch{0};
    dr::Vec2 swipeDelta{0};

    bool Tap() const { return tap; }
    dr::Vec2 SwipeDelta() const { return swipeDelta; }
    bool SwipeLeft() const { return swipeLeft; }
    bool SwipeRight() const { return swipeRight; }
    void Reset();

    void onFrame() override;
    void onPhysicsStep() override;

private:
    // Physics steps run since the last swipe was recognised; the flags are cleared only
    // once one has.
    long stepsSinceSwipe = 1;
};
