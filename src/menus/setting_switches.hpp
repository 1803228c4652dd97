#pragma once
// The two-way switches of the settings menu and the tutorial's settings panel: each choice
// pair is two buttons, the chosen one showing the on picture and the other the off one.
#include "platform/render.hpp"
#include "platform/ui.hpp"

#include <memory>

namespace setting_switches {

using Sprite = std::shared_ptr<dr::Texture>;

inline void showSwitch(const dr::Ref<dr::Button>& button, const Sprite& sprite) {
    if (!button) return;
    if (auto* image = button->gameObject().getComponent<dr::Image>()) image->sprite = sprite;
}

inline void showPair(const dr::Ref<dr::Button>& chosen, const dr::Ref<dr::Button>& other, const Sprite& on,
                     const Sprite& off) {
    showSwitch(chosen, on);
    showSwitch(other, off);
}

// controlType 0 swipes, 1 buttons; any other value leaves both pictures as they are.
inline void showControlType(int controlType, const dr::Ref<dr::Button>& swipeButton,
                            const dr::Ref<dr::Button>& buttonsButton, const Sprite& on, const Sprite& off) {
    if (controlType == 0) showPair(swipeButton, buttonsButton, on, off);
    if (controlType == 1) showPair(buttonsButton, swipeButton, on, off);
}

// cameraLocationID 0 behind, 1 side; any other value leaves both pictures as they are.
inline void showCameraLocation(int cameraLocationID, const dr::Ref<dr::Button>& behindButton,
                               const dr::Ref<dr::Button>& sideButton, const Sprite& on, const Sprite& off) {
    if (cameraLocationID == 0) showPair(behindButton, sideButton, on, off);
    if (cameraLocationID == 1) showPair(sideButton, behindButton, on, off);
}

}  // namespace setting_switches
