/*
 * Applies the settings menu's buttons to the stored player data and to the pictures that show the
 * choice. A short wait after creation ends by finding the player data and drawing the switches
 * from it. From then on each choice button writes its value, redraws its pair and saves, in that
 * order. Until the data is found those buttons do nothing, while opening, closing and the music do
 * not depend on it.
 */
#include "menus/settings_manager.hpp"

#include "core/player_data.hpp"
#include "menus/setting_switches.hpp"

void SettingsManager::onCreate() {
    startSequence(LoadingDelay());
    // Looked up at once rather than after the wait, so the music switch can work before the player
    // data is found.
    if (auto* o = engine().find("PlayerData")) mainMusic = o->getComponent<dr::AudioSource>();
}

dr::Sequence SettingsManager::LoadingDelay() {
    co_await dr::waitGameSeconds(0.4);
    if (auto* o = engine().find("PlayerData")) playerData = o->getComponent<PlayerData>();
    if (!playerData) {
        engine().log.warning("SettingsManager: no PlayerData found");
        co_return;
    }
    showSwitches();
}

void SettingsManager::showSwitches() {
    setting_switches::showControlType(playerData->controlType, swipeButton, buttonsButton, onSwitchSprite,
                                      offSwitchSprite);
    setting_switches::showCameraLocation(playerData->cameraLocationID, BehindCameraButton, sideCameraButton,
                                         onSwitchSprite, offSwitchSprite);
}

void SettingsManager::SettingsMenuActivation() {
    if (settingsCanvas) settingsCanvas->enabled = true;
    if (settingsMenuAnimator) {
        // Both flags are written because a boolean keeps its value: after an earlier closing
        // "Deactive" would still be true beside "Active".
        settingsMenuAnimator->setBool("Deactive", false);
        settingsMenuAnimator->setBool("Active", true);
    }
}

void SettingsManager::SettingsMenuDeActivation() {
    // The canvas is left enabled, so the closing animation can still be seen.
    if (!settingsMenuAnimator) return;
    settingsMenuAnimator->setBool("Active", false);
    settingsMenuAnimator->setBool("Deactive", true);
}

void SettingsManager::SwipeControl() {
    if (!playerData) return;
    playerData->controlType = 0;
    setting_switches::showPair(swipeButton, buttonsButton, onSwitchSprite, offSwitchSprite);
    playerData->SavePlayerData();
}

void SettingsManager::ButtonsControl() {
    if (!playerData) return;
    playerData->controlType = 1;
    setting_switches::showPair(buttonsButton, swipeButton, onSwitchSprite, offSwitchSprite);
    playerData->SavePlayerData();
}

void SettingsManager::SideCamera() {
    if (!playerData) return;
    playerData->cameraLocationID = 1;
    setting_switches::showPair(sideCameraButton, BehindCameraButton, onSwitchSprite, offSwitchSprite);
    playerData->SavePlayerData();
}

void SettingsManager::BehindCamera() {
    if (!playerData) return;
    playerData->cameraLocationID = 0;
    setting_switches::showPair(BehindCameraButton, sideCameraButton, onSwitchSprite, offSwitchSprite);
    playerData->SavePlayerData();
}

void SettingsManager::MusicController(bool muscicOnOff) {
    // Only the volume changes; playback itself is not stopped.
    if (mainMusic) mainMusic->volume = muscicOnOff ? 1.0f : 0.0f;
}
