#pragma once
// AdsCloseButton: keeps the advertisement's layer (the clip and its close button, a Button
// bound to "AdService.close") on screen exactly while an advertisement plays, so the window,
// scripts and headless drivers all see and close the same advertisement.
#include "platform/engine.hpp"
#include "platform/ui.hpp"

class AdsCloseButton : public dr::Component {
public:
    dr::Ref<dr::GameObject> closeButton;  // the advertisement's layer, holding its close button

    void onStart() override;
    void onFrame() override;

private:
    void follow();
};
