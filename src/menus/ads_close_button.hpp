#pragma once
// AdsCloseButton: the advertisement's close control as a named button ("AdService.close"),
// present exactly while an advertisement plays, so scripts and headless drivers close it the
// way a player does. In the window the advertisement overlay is drawn over every screen
// layer and takes every touch, with its own close button; this one is never seen there.
#include "platform/engine.hpp"
#include "platform/ui.hpp"

class AdsCloseButton : public dr::Component {
public:
    dr::Ref<dr::GameObject> closeButton;  // a Button bound to AdService.close

    void onStart() override;
    void onFrame() override;

private:
    void follow();
};
