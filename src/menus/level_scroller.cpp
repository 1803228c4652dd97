/*
 * Turns arrow presses and swipes into a card index, then moves the strip towards that card. The
 * scroll methods change only selectedCard; onFrame reads swipes first, then limits the index,
 * respaces the cards, updates the arrows and glides content. Without content the index still
 * changes, but nothing moves.
 */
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
            // Pixels become canvas units: at scale 2, a 240-pixel move is 120 units, just enough
            // to turn one card.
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
    // With cardCount 0, ScrollRight leaves -1; this brings it back to 0.
    selectedCard = std::clamp(selectedCard, 0, std::max(0, cardCount - 1));
    if (!cards.empty()) {
        const float scale = dr::canvasScale(engine());
        const float canvasWidth = scale > 0 ? float(engine().input.screenWidth()) / scale : dr::kReferenceWidth;
        // A 1920-unit canvas gives 960 + 450 + 40 = 1450, so a neighbour's near edge lies 40 units
        // off screen.
        cardSpacing = std::max(minCardSpacing, canvasWidth * 0.5f + cardHalfWidth + 40);
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (cards[i]) cards[i]->position.x = float(i) * cardSpacing;
    }
    if (previousArrow && previousArrow->activeSelf() != (selectedCard > 0)) previousArrow->setActive(selectedCard > 0);
    if (nextArrow && nextArrow->activeSelf() != (selectedCard < cardCount - 1)) nextArrow->setActive(selectedCard < cardCount - 1);
    const float target = -float(selectedCard) * cardSpacing;
    float& x = content->position.x;
    // The cap stops a slow frame from overshooting: at rate 8, 0.125 s or more lands on the
    // target.
    float share = std::min(1.0f, glideRate * engine().time.unscaledDeltaTime());
    x += (target - x) * share;
    if (std::fabs(target - x) < 0.5f) x = target;
}
