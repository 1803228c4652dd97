#pragma once
// LevelScroller: the horizontal strip of level cards in the main menu's level selector.
// The arrow buttons (or a horizontal swipe over the selector) pick the next or previous
// card; the strip glides so the picked card sits in the middle of the screen, where the
// menu gives it focus and its preview.
#include "platform/engine.hpp"
#include "platform/ui.hpp"

#include <vector>

class LevelScroller : public dr::Component {
public:
    dr::Ref<dr::RectTransform> content;  // the strip; cards sit at multiples of cardSpacing
    float cardSpacing = 1000;            // canvas units between card centres
    int cardCount = 2;
    int selectedCard = 0;
    float glideRate = 8;         // share of the remaining way closed per second (real time)
    float swipeDistance = 120;   // canvas units a finger must travel to turn the strip
    // The cards in order; when given, the strip spaces them from the screen's width so a
    // neighbour is never cut by the screen's edge: it is out of sight, and the arrows say
    // where there is one.
    std::vector<dr::Ref<dr::RectTransform>> cards;
    float cardHalfWidth = 450;   // of the largest card
    float minCardSpacing = 1000;
    // The arrow buttons: each shown only while there is a card on its side.
    dr::Ref<dr::GameObject> previousArrow, nextArrow;

    void onFrame() override;

    void ScrollLeft();   // towards the previous card
    void ScrollRight();  // towards the next card

private:
    void followSwipes();
    int trackedFinger = -1;
    dr::Vec2 swipeStart{0};
};
