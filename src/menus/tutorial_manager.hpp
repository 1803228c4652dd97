#pragma once
// TutorialManager: the start of every run. It freezes the game 0.1 s after the run starts;
// on the first runs it walks through three instruction panels and a settings panel, then
// (or at once, once the tutorial is done) plays the start countdown, which releases the game
// after 3.7 s of real time. Its settings act on the running roller and camera at once.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

#include <memory>

class PlayerData;
class CameraFollow;
class UIManager;
class MainRoller;

class TutorialManager : public dr::Component {
public:
    dr::Ref<PlayerData> playerData;  // found 0.1 s after start
    dr::Ref<dr::Button> swipeButton, buttonsButton;
    dr::Ref<dr::Button> BehindCameraButton, sideCameraButton;
    std::shared_ptr<dr::Texture> onSwitchSprite, offSwitchSprite;
    dr::Ref<dr::AudioSource> mainMusic;  // on the object "PlayerData"
    dr::Ref<dr::GameObject> settingsPanel;
    dr::Ref<dr::GameObject> instructionPanel1, instructionPanel2, instructionPanel3;
    dr::Ref<dr::Animator> settingsMenuAnimator;  // "Active", "Deactive"
    dr::Ref<dr::Animator> instructionPanelAnimator1, instructionPanelAnimator2, instructionPanelAnimator3;
    dr::Ref<CameraFollow> camerFollow;
    dr::Ref<UIManager> uiManager;
    dr::Ref<MainRoller> mainRoller;
    dr::Ref<dr::GameObject> pauseButton;
    dr::Ref<dr::GameObject> startCounting;
    dr::Ref<dr::Animator> startCountingAnim;  // boolean "Start"

    static constexpr double kCountdownSeconds = 3.7;  // real time

    void onCreate() override;

    // The steps' buttons.
    void InstructionsPanel1();
    void FromInstruction1IntoInstruction2();
    void FromInstruction2IntoInstruction3();
    void FromInstruction3IntoSettings();
    void CloseInstructionsAndSettings();
    // The settings panel's controls.
    void SwipeControl();
    void ButtonsControl();
    void SideCamera();
    void BehindCamera();
    void MusicController(bool muscicOnOff);

    dr::Sequence LoadingDelay();
    dr::Sequence ActivateStartCounting();

private:
    void showSwitches();
    void save();
    void chooseControlType(int controlType);
    void chooseCameraLocation(int cameraLocationID);
};
