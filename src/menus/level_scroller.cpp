#include "menus/level_scroller.hpp"

#include <algorithm>
#include <cmath>

void LevelScroller::ScrollLeft() { selectedCard = std::max(0, selectedCard - 1); }

void LevelScroller::ScrollRight() { selectedCard = std::min(cardCount - 1, selectedCard + 1); }

void LevelScroller::followSwipes() {
    const dr::Input& in = engine().input;
    for (const dr::Touch& t : in.touches()) {
        if (t.phase == dr::TouchPhase::Began && trackedFinger < 0) {
            trackedFinger = t.fingerId;
            swipeStart = t.position;
        } else if (t.fingerId == trackedFinger &&
                   (t.phase == dr::TouchPhase::Ended || t.phase == dr::TouchPhase::Canceled)) {
            trackedFinger = -1;
            float scale = dr::canvasScale(engine());
            float dx = (t.position.x - swipeStart.x) / (scale > 0 ? scale : 1);
            // A finger moving left brings the next card in from the right.
            if (dx <= -swipeDistance) ScrollRight();
            if (dx >= swipeDistance) ScrollLeft();
        }
    }
}

void LevelScroller::onFrame() {
    followSwipes();
    if (!content) return;
    selectedCard = std::clamp(selectedCard, 0, std::max(0, cardCount - 1));
    const float target = -float(selectedCard) * cardSpacing;
    float& x = content->position.x;
    float share = std::min(1.0f, glideRate * engine().time.unscaledDeltaTime());
    x += (target - x) * share;
    if (std::fabs(target - x) < 0.5f) x = target;
}
