/*
 * Stops game time shortly after a run starts and gives it back during a countdown. With
 * activateTutorial set, control passes from panel to panel through the button handlers, each
 * closing the panel before it and opening the next; otherwise the countdown starts at once. Both
 * ways end in ActivateStartCounting, the one place here that sets the time scale back to 1. The
 * settings handlers share one path per choice, which stores the value, updates the linked live
 * objects and saves.
 */
#include "menus/tutorial_manager.hpp"

#include "core/player_data.hpp"
#include "hud/ui_manager.hpp"
#include "menus/setting_switches.hpp"
#include "vehicle/camera_follow.hpp"
#include "vehicle/main_roller.hpp"

namespace {

// Empty references are skipped here and in setBool, so a step still runs when one of its objects
// is not linked.
void show(const dr::Ref<dr::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

void setBool(const dr::Ref<dr::Animator>& a, const char* name, bool value) {
    if (a) a->setBool(name, value);
}

// A panel's closing: its "Deactive" animation takes it out of view; the object stays.
void closePanel(const dr::Ref<dr::Animator>& a) {
    setBool(a, "Active", false);
    setBool(a, "Deactive", true);
}

}  // namespace

void TutorialManager::onCreate() {
    startSequence(LoadingDelay());
    if (auto* o = engine().find("PlayerData")) mainMusic = o->getComponent<dr::AudioSource>();
}

dr::Sequence TutorialManager::LoadingDelay() {
    // The run moves during this wait.
    co_await dr::waitGameSeconds(0.1);
    if (auto* o = engine().find("PlayerData")) playerData = o->getComponent<PlayerData>();
    // Missing player data does not hold up the run: the test below then takes the countdown
    // branch.
    if (!playerData) engine().log.warning("TutorialManager: no PlayerData found");
    if (playerData && playerData->activateTutorial) {
        InstructionsPanel1();
        show(pauseButton, false);
    } else {
        show(pauseButton, false);
        // The tutorial branch stops the time inside InstructionsPanel1, so this branch has to do
        // it itself.
        engine().time.setTimeScale(0);
        startSequence(ActivateStartCounting());
    }
}

void TutorialManager::InstructionsPanel1() {
    engine().time.setTimeScale(0);
    show(instructionPanel1, true);
    setBool(instructionPanelAnimator1, "Active", true);
}

void TutorialManager::FromInstruction1IntoInstruction2() {
    closePanel(instructionPanelAnimator1);
    show(instructionPanel2, true);
    setBool(instructionPanelAnimator2, "Active", true);
}

void TutorialManager::FromInstruction2IntoInstruction3() {
    closePanel(instructionPanelAnimator2);
    // From here on the tutorial counts as seen, even if the player leaves the run now.
    if (playerData) playerData->activateTutorial = false;
    save();
    show(instructionPanel3, true);
    setBool(instructionPanelAnimator3, "Active", true);
}

void TutorialManager::FromInstruction3IntoSettings() {
    closePanel(instructionPanelAnimator3);
    save();
    show(settingsPanel, true);
    setBool(settingsMenuAnimator, "Active", true);
    // Drawn when the panel opens, so the pictures match the values stored at that moment.
    showSwitches();
}

void TutorialManager::CloseInstructionsAndSettings() {
    closePanel(settingsMenuAnimator);
    // Already cleared on the way to panel 3; repeated here so that closing the settings ends the
    // tutorial however this step was reached.
    if (playerData) playerData->activateTutorial = false;
    save();
    startSequence(ActivateStartCounting());
}

dr::Sequence TutorialManager::ActivateStartCounting() {
    show(startCounting, true);
    setBool(startCountingAnim, "Start", true);
    // Real time: the game time stands still until the countdown lets it go.
    co_await dr::waitRealSeconds(kCountdownSeconds);
    // The pause button returns together with the game time, so it stays hidden while the countdown
    // holds the game. A countdown shown at real second 10 releases the game at 13.7 and is
    // switched off at 14.7.
    engine().time.setTimeScale(1);
    show(pauseButton, true);
    co_await dr::waitRealSeconds(1);
    // The object may have gone or been switched off during the wait. Switching it off also makes
    // its animator start afresh the next time it is shown.
    if (startCounting && startCounting->activeSelf()) startCounting->setActive(false);
}

void TutorialManager::showSwitches() {
    if (!playerData) return;
    setting_switches::showControlType(playerData->controlType, swipeButton, buttonsButton, onSwitchSprite,
                                      offSwitchSprite);
    setting_switches::showCameraLocation(playerData->cameraLocationID, BehindCameraButton, sideCameraButton,
                                         onSwitchSprite, offSwitchSprite);
}

void TutorialManager::save() {
    if (playerData) playerData->SavePlayerData();
}

// Stores the choice, switches the running roller's steering and the lane buttons, shows
// the switch, then saves.
void TutorialManager::chooseControlType(int controlType) {
    if (!playerData) return;
    playerData->controlType = controlType;
    // These calls pass no value, so the choice has to be stored before them.
    if (mainRoller) mainRoller->ControlType();
    if (uiManager) uiManager->SwipeOrButtons();
    if (controlType == 0)
        setting_switches::showPair(swipeButton, buttonsButton, onSwitchSprite, offSwitchSprite);
    else
        setting_switches::showPair(buttonsButton, swipeButton, onSwitchSprite, offSwitchSprite);
    save();
}

// Stores the choice, shows the switch, moves the run camera to its new place, then saves.
void TutorialManager::chooseCameraLocation(int cameraLocationID) {
    if (!playerData) return;
    playerData->cameraLocationID = cameraLocationID;
    // Here any value but 1 is shown as the behind camera, unlike showCameraLocation, which ignores
    // unknown values; the callers pass only 0 and 1.
    if (cameraLocationID == 1)
        setting_switches::showPair(sideCameraButton, BehindCameraButton, onSwitchSprite, offSwitchSprite);
    else
        setting_switches::showPair(BehindCameraButton, sideCameraButton, onSwitchSprite, offSwitchSprite);
    if (camerFollow) camerFollow->CameraLocation();
    save();
}

void TutorialManager::SwipeControl() { chooseControlType(0); }
void TutorialManager::ButtonsControl() { chooseControlType(1); }
void TutorialManager::SideCamera() { chooseCameraLocation(1); }
void TutorialManager::BehindCamera() { chooseCameraLocation(0); }

void TutorialManager::MusicController(bool muscicOnOff) {
    if (mainMusic) mainMusic->volume = muscicOnOff ? 1.0f : 0.0f;
}
