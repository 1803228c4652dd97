#include "vehicle/swipe_control.hpp"

#include <glm/geometric.hpp>

namespace {

constexpr float kSwipeThreshold = 30;  // raw screen pixels, whatever the screen density

}  // namespace

void SwipeControl::Reset() {
    startTouch = dr::Vec2{0};
    swipeDelta = dr::Vec2{0};
    isDraging = false;
}

void SwipeControl::onPhysicsStep() { ++stepsSinceSwipe; }

void SwipeControl::onFrame() {
    const dr::Input& input = engine().input;
    // While the game is frozen (time scale 0) no physics step runs, so a swipe is lost as
    // the rules have it; it must not wait for the thaw and move the drum then.
    const bool frozen = engine().time.physicsFrozen();
    // 1. A swipe stays up until a physics step has run since it was recognised: the roller
    // reads it only in physics steps, and a frame may run none.
    tap = false;
    if (stepsSinceSwipe > 0 || frozen) {
        swipeRight = false;
        swipeLeft = false;
    }
    // 2.
    const int count = input.touchCount();
    if (count != 1 && count != 2) return;
    const dr::Touch& touch = input.getTouch(count == 1 ? 0 : 1);
    // 3.
    if (touch.phase == dr::TouchPhase::Began) {
        tap = true;
        isDraging = true;
        startTouch = touch.position;
    } else if (touch.phase == dr::TouchPhase::Ended || touch.phase == dr::TouchPhase::Canceled) {
        isDraging = false;
        Reset();
    }
    // 4.
    swipeDelta = dr::Vec2{0};
    if (isDraging) swipeDelta = touch.position - startTouch;
    // 5.
    if (glm::length(swipeDelta) > kSwipeThreshold) {
        // A swipe still waiting for a physics step gives way to the newer one. One made on
        // a frozen screen is used up (the touch must begin again) but raises nothing: the
        // first step after the thaw would see it.
        if (!frozen) {
            swipeLeft = swipeDelta.x < 0;
            swipeRight = !swipeLeft;
            stepsSinceSwipe = 0;
        }
        Reset();
    }
}
