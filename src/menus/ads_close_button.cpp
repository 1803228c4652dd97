/*
 * Copies the ad service's showing state onto the layer each frame, calling setActive only on a
 * change.
 */
#include "menus/ads_close_button.hpp"

#include "platform/ads.hpp"

void AdsCloseButton::onStart() { follow(); }

void AdsCloseButton::onFrame() { follow(); }

void AdsCloseButton::follow() {
    if (!closeButton) return;
    const bool showing = engine().ads().isShowing();
    if (closeButton->activeSelf() != showing) closeButton->setActive(showing);
}
