#pragma once
// SettingsManager: the settings menu. Chooses swipe or button steering and the camera
// behind or at the side of the roller (saved at once, used from the next run), and switches
// the main music on or off (not saved).
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

#include <memory>

class PlayerData;

class SettingsManager : public dr::Component {
public:
    dr::Ref<PlayerData> playerData;  // found 0.4 s after start
    dr::Ref<dr::Button> swipeButton, buttonsButton;
    dr::Ref<dr::Button> BehindCameraButton, sideCameraButton;
    std::shared_ptr<dr::Texture> onSwitchSprite, offSwitchSprite;
    dr::Ref<dr::AudioSource> mainMusic;  // on the object "PlayerData"
    dr::Ref<dr::Canvas> settingsCanvas;
    dr::Ref<dr::Animator> settingsMenuAnimator;  // booleans "Active" and "Deactive"

    void onCreate() override;

    void SettingsMenuActivation();
    void SettingsMenuDeActivation();
    void SwipeControl();
    void ButtonsControl();
    void SideCamera();
    void BehindCamera();
    void MusicController(bool muscicOnOff);

    dr::Sequence LoadingDelay();

private:
    void showSwitches();
};
