#pragma once
// UIManager: the run's screen controller: bars, numbers, gain flashes, the pause menu,
// the death screen with the second credit of the run's coins, and the way out of a run.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/shown_text.hpp"
#include "platform/ui.hpp"

#include <string>

class MainRoller;
class MainWeapon;
class PlayerData;

class UIManager : public dr::Component {
public:
    dr::Ref<dr::Text> currentGameScoreText;
    dr::Ref<dr::Text> currnetGameKillsText;
    float currentGameCoinsValue = 0;
    float currentGameScoreValue = 0;
    float prevoiusBestScore = 0;
    int currentGameKills = 0;
    dr::Ref<dr::Canvas> pauseCanvas;
    dr::Ref<dr::Canvas> mobileControlsCanvas;
    dr::Ref<dr::Canvas> deadScreenCanvas;
    dr::Ref<dr::Canvas> topBarCanvac;
    dr::Ref<dr::Animator> PauseMenuAnimator;
    dr::Ref<dr::Animator> deadScreenAnimator;
    dr::Ref<dr::Text> deadScreenTitle;
    dr::Ref<dr::Text> resultScoreText, resultCoinsText, resultKillsText;
    dr::Ref<dr::GameObject> newText;
    dr::Ref<dr::Image> healthBarFill, fuelBarFill, boosterFillImage;
    dr::Ref<dr::GameObject> pauseButton;
    dr::Ref<MainRoller> mainRoller;
    dr::Ref<dr::Text> ammoStorageText;
    dr::Ref<MainWeapon> mainWeapon;
    dr::Ref<dr::GameObject> doubleText;
    dr::Ref<dr::GameObject> DoubledAmountText;
    dr::Ref<dr::Animator> doubleTextAnimator;
    dr::Ref<dr::Text> doubledAmountText;
    dr::Ref<dr::Text> healthAmountText, boosterAmountText;
    dr::Ref<dr::Animator> healthGainAnimator, boosterGainAnimator, ammoGainAnimator;
    float startHealth = 0;
    float currentHealth = 0;
    float startFuel = 0;
    float startBoosterStorage = 0;
    float currentBoosterStorage = 0;
    dr::Ref<dr::GameObject> leftMove, RightMove;
    dr::Ref<PlayerData> playerData;

    void onStart() override;
    void onFrame() override;
    void onDestroy() override;
    // Leaving the app mid-run pauses it; quitting gives the rest of a running count-up.
    void onFocus(bool hasFocus) override;
    void onBackground(bool inBackground) override;
    void onQuit() override;

    void CurrentGameCoinsAdd();
    void CurrentGameKills();
    void HealthBoosterAmmoAddingAnimation(const std::string& additionType);
    void DeadScreen(const std::string& deadOrfuel);
    void SwipeOrButtons();

    // Bound to the HUD's buttons.
    void PauseGame();
    void ResumeGame();
    void RestartCurrentGame();
    void ReturnToMainMenu();
    void GoToGarage();
    void QuitGame();

    dr::Sequence WaitToHidePauseMenu();
    dr::Sequence AddingBloodOneByOne(int n);

private:
    void showHealthColour();
    // Gives the rest of a running count-up at once, then saves when `save` is set.
    void finishCredit(bool save = true);
    // Pauses a run that is playing at full speed, as the pause button does.
    void pauseForLeaving();
    // The end-of-run credit in progress: coins owed and coins added so far.
    int creditOwed = 0;
    int creditAdded = 0;
    bool creditRunning = false;
    // What the frame hook last wrote into each text.
    dr::ShownText<float> shownScore, shownHealth, shownBooster;
    dr::ShownText<int> shownKills, shownAmmo;
};
