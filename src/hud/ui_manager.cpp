/*
 * Shows the run's state on the HUD each frame and runs the death screen, the pause menu and the
 * ways to other scenes. DeadScreen() starts a sequence that credits the run's coins one by one;
 * creditOwed, creditAdded and creditRunning record its progress, so finishCredit() can pay the
 * rest if the scene or the game ends first. The engine's time scale ties the parts together: 0
 * while paused, 0.5 behind the death screen and 1 in play, and the ways out set it back to 1
 * before the next scene plays.
 */
#include "hud/ui_manager.hpp"

#include "core/player_data.hpp"
#include "vehicle/main_roller.hpp"
#include "vehicle/main_weapon.hpp"

#include <cstdint>
#include <limits>

namespace {

constexpr float kDeathTimeScale = 0.5f;    // the world goes on in slow motion behind the death screen
constexpr double kHidePauseDelay = 0.5;    // game seconds for the pause menu's closing animation
// Real seconds keep the count-up at its own pace while the death screen halves game time.
constexpr double kCreditStartDelay = 1;    // real seconds before the count-up starts
constexpr double kCreditStepDelay = 0.03;  // real seconds per coin of the count-up

// Health bar bands; channels are raw numbers on the UI's 0..1 scale, where they saturate.
constexpr float kGreen = 255, kYellowGreen = 200;

std::string wholeNumber(float v) { return dr::formatGeneral(dr::roundHalfEven(v)); }

float fillOf(float value, float full) {
    // Health 150 against a starting 100 gives 1.5, which clamps to a full bar; 0 / 0 gives NaN,
    // the one value that differs from itself.
    const float f = value / full;
    return f == f ? dr::clamp01(f) : 0.0f;  // a full value of 0 shows an empty bar
}

void addCoin(PlayerData& data) {
    // Stops at the largest int32_t, since signed overflow is undefined.
    if (data.totalCoinsValue < std::numeric_limits<int32_t>::max()) data.totalCoinsValue++;
}

}  // namespace

// ---- start-up ----

void UIManager::onStart() {
    dr::Engine& e = engine();
    // 1.
    mainRoller = e.findComponent<MainRoller>("MainRoller");
    mainWeapon = e.findComponent<MainWeapon>("MainWeapon01");
    playerData = e.findComponent<PlayerData>("PlayerData");
    // 2. The persistent top bar, when the game has one.
    if (dr::GameObject* topBar = e.find("TopBarCanvac")) topBarCanvac = topBar->getComponentInChildren<dr::Canvas>();
    if (topBarCanvac) topBarCanvac->enabled = true;
    // 3.
    if (mainRoller) {
        // These become the full marks of the health and fuel bars, so the roller's values must be
        // set by the time this runs.
        startHealth = mainRoller->health;
        startFuel = mainRoller->fuelStorage;
    }
    // 4.
    if (playerData) {
        // Copied now because DistanceCalculator raises the stored best during the run;
        // DeadScreen() could not recognise a new best by comparing with that.
        if (e.activeSceneName() == "InfiniteRoll")
            prevoiusBestScore = playerData->bestScoreValueLV1;
        else if (e.activeSceneName() == "InfiniteRoll01")
            prevoiusBestScore = playerData->bestScoreValueLV2;
    }
    // 5.
    SwipeOrButtons();
}

// ---- each frame ----

void UIManager::onFrame() {
    // 1.
    auto general = [](float v) { return dr::formatGeneral(v); };
    auto whole = [](int v) { return std::to_string(v); };
    if (currentGameScoreText) shownScore.show(currentGameScoreText->text, currentGameScoreValue, general);
    if (currnetGameKillsText) shownKills.show(currnetGameKillsText->text, currentGameKills, whole);
    if (mainRoller) {
        // 2.
        currentHealth = mainRoller->health;
        if (healthBarFill) healthBarFill->fillAmount = fillOf(mainRoller->health, startHealth);
        // 3.
        showHealthColour();
        // 4.
        if (fuelBarFill) fuelBarFill->fillAmount = fillOf(mainRoller->fuelStorage, startFuel);
        // 5.
        currentBoosterStorage = mainRoller->boostingStorage;
        if (boosterFillImage) boosterFillImage->fillAmount = fillOf(currentBoosterStorage, startBoosterStorage);
    }
    // 6.
    if (ammoStorageText && mainWeapon) shownAmmo.show(ammoStorageText->text, mainWeapon->ammo, whole);
    // 7.
    if (healthAmountText) shownHealth.show(healthAmountText->text, currentHealth, wholeNumber);
    if (boosterAmountText) shownBooster.show(boosterAmountText->text, currentBoosterStorage, wholeNumber);
}

// Reads currentHealth, which onFrame() must refresh first. A NaN ratio matches no band and leaves
// the colour alone.
void UIManager::showHealthColour() {
    if (!healthBarFill) return;
    const float ratio = currentHealth / startHealth;
    // The 0.2 limit is a double: one fifth in single precision lies just above it.
    const double r = ratio;
    // The green channel differs in each band (255, 200, 0), so it serves as the mark of the band
    // already shown. Alpha is carried over, which keeps a fade set elsewhere.
    dr::Color& c = healthBarFill->color;
    if (r >= 0.5) {
        if (c.g != kGreen) c = dr::Color{0, kGreen, 0, c.a};
    } else if (r > 0.2 && r < 0.5) {
        // With 20 health of 100 the single-precision ratio is slightly above 0.2, so the bar is
        // still in this band. kGreen serves as full red here, being simply 255.
        if (c.g != kYellowGreen) c = dr::Color{kGreen, kYellowGreen, 0, c.a};
    } else if (r <= 0.2) {
        if (c.g != 0) c = dr::Color{kGreen, 0, 0, c.a};
    }
}

// ---- called by others ----

void UIManager::CurrentGameCoinsAdd() { currentGameCoinsValue += 1; }

void UIManager::CurrentGameKills() { currentGameKills += 1; }

void UIManager::HealthBoosterAmmoAddingAnimation(const std::string& additionType) {
    if (additionType == "health") {
        if (healthGainAnimator) healthGainAnimator->setTrigger("Trigger");
    } else if (additionType == "booster") {
        if (boosterGainAnimator) boosterGainAnimator->setTrigger("Trigger");
    } else if (additionType == "ammo") {
        if (ammoGainAnimator) ammoGainAnimator->setTrigger("Trigger");
    } else if (additionType == "damage") {
        // Damage plays on the health animator too, through a trigger of its own.
        if (healthGainAnimator) healthGainAnimator->setTrigger("DamageTrigger");
    }
}

void UIManager::SwipeOrButtons() {
    if (!mainRoller) return;
    // The buttons are hidden by scaling them to zero, so their objects stay active and a later
    // call can bring them back.
    const dr::Vec3 scale = mainRoller->isSwapControl ? dr::Vec3{0} : dr::Vec3{1};
    if (RightMove) RightMove->transform.localScale = scale;
    if (leftMove) leftMove->transform.localScale = scale;
}

// ---- death screen ----

void UIManager::DeadScreen(const std::string& deadOrfuel) {
    dr::Engine& e = engine();
    // 1, 2.
    if (deadScreenCanvas) deadScreenCanvas->enabled = true;
    // Stores the run before the second credit begins; that credit gets its own save when the
    // count-up ends or is cut short.
    if (playerData) playerData->SavePlayerData();
    // 3.
    if (mobileControlsCanvas) mobileControlsCanvas->enabled = false;
    if (pauseButton) pauseButton->setActive(false);
    // 4.
    if (deadScreenAnimator && !deadScreenAnimator->getBool("isDead")) deadScreenAnimator->setBool("isDead", true);
    // 5.
    if (deadScreenTitle) {
        // Any other reason leaves the title as it was.
        if (deadOrfuel == "Dead")
            deadScreenTitle->text = "You Are Dead";
        else if (deadOrfuel == "Fuel")
            deadScreenTitle->text = "Out of Fuel";
    }
    // 6.
    if (resultScoreText) resultScoreText->text = dr::formatGeneral(currentGameScoreValue);
    if (resultCoinsText) resultCoinsText->text = dr::formatGeneral(currentGameCoinsValue);
    if (resultKillsText) resultKillsText->text = std::to_string(currentGameKills);
    // 7. The run's coins are credited a second time.
    if (doubleText) doubleText->setActive(true);
    if (doubleTextAnimator) doubleTextAnimator->setBool("activate", true);
    // Runs on after this method returns. For 100 coins it takes at least about 1 + 100 * 0.03 = 4
    // real seconds, during which the player may already leave.
    startSequence(AddingBloodOneByOne(dr::roundToInt(currentGameCoinsValue)));
    // 8. Against the best the run began with, unrounded.
    if (currentGameScoreValue > prevoiusBestScore && newText) newText->setActive(true);
    // 9.
    e.time.setTimeScale(kDeathTimeScale);
}

dr::Sequence UIManager::AddingBloodOneByOne(int n) {
    dr::Engine& e = engine();
    // All three are set before the first wait, so leaving during the opening delay still yields
    // the whole credit.
    creditOwed = n;
    creditAdded = 0;
    creditRunning = true;
    // 1.
    e.log.info("doubled coins " + std::to_string(n));
    co_await dr::waitRealSeconds(kCreditStartDelay);
    // 2.
    if (DoubledAmountText) DoubledAmountText->setActive(true);
    // 3.
    while (creditAdded < creditOwed) {
        // The coin and its count change with no wait between them, so at every pause creditAdded
        // equals the coins already handled.
        if (playerData) addCoin(*playerData);
        creditAdded++;
        const std::string k = std::to_string(creditAdded);
        if (doubledAmountText) doubledAmountText->text = "+ " + k;
        e.log.info("Added so Far " + k);
        co_await dr::waitRealSeconds(kCreditStepDelay);
    }
    // 4.
    creditRunning = false;
    // The running flag is cleared by now, so a later finishCredit() returns at once. With no coins
    // owed the loop is skipped and this save still happens.
    if (playerData) playerData->SavePlayerData();
}

// Pays what the count-up still owes: with 30 owed and 12 added, 18 more. Clearing the flag first
// makes it work once, so onDestroy() after onQuit() adds nothing.
void UIManager::finishCredit(bool save) {
    if (!creditRunning) return;
    creditRunning = false;
    if (!playerData) return;
    for (; creditAdded < creditOwed; ++creditAdded) addCoin(*playerData);
    if (save) playerData->SavePlayerData();
}

void UIManager::onDestroy() {
    // Leaving the run before the count-up is over: the rest of the credit is given at once
    // and saved, so no coin of the second credit is lost.
    finishCredit();
}

void UIManager::onQuit() {
    // The player data saves once on quitting, after every scene object has had its say.
    finishCredit(false);
}

void UIManager::pauseForLeaving() {
    // The countdown (time scale 0) and the death screen (0.5) are not a run to pause.
    if (engine().time.timeScale() != 1.0f) return;
    if (pauseCanvas && pauseCanvas->enabled) return;
    PauseGame();
}

// One departure may be reported both as lost focus and as going to the background; the second call
// finds time scale 0 and returns, so the game is paused and saved once.
void UIManager::onFocus(bool hasFocus) {
    if (!hasFocus) pauseForLeaving();
}

void UIManager::onBackground(bool inBackground) {
    if (inBackground) pauseForLeaving();
}

// ---- pause menu and the ways out ----

void UIManager::PauseGame() {
    // Saved on entry because a game paused on the way to the background may never be resumed.
    if (playerData) playerData->SavePlayerData();
    if (pauseCanvas) pauseCanvas->enabled = true;
    if (mobileControlsCanvas) mobileControlsCanvas->enabled = false;
    if (PauseMenuAnimator) {
        PauseMenuAnimator->setBool("IsPaused", true);
        PauseMenuAnimator->setBool("IsResumed", false);
    }
    // Waits in game seconds stand still from here on; waits in real seconds go on.
    engine().time.setTimeScale(0);
}

void UIManager::ResumeGame() {
    startSequence(WaitToHidePauseMenu());
    if (PauseMenuAnimator) {
        PauseMenuAnimator->setBool("IsPaused", false);
        PauseMenuAnimator->setBool("IsResumed", true);
    }
    if (mobileControlsCanvas) mobileControlsCanvas->enabled = true;
    // WaitToHidePauseMenu() counts game seconds, so its half second passes only once the scale is
    // back above 0.
    engine().time.setTimeScale(1);
}

dr::Sequence UIManager::WaitToHidePauseMenu() {
    // The canvas stays enabled meanwhile, or the closing animation would not be seen.
    co_await dr::waitGameSeconds(kHidePauseDelay);
    if (pauseCanvas) pauseCanvas->enabled = false;
}

void UIManager::RestartCurrentGame() {
    dr::Engine& e = engine();
    e.loadScene(e.activeSceneName());
    // The scale belongs to the engine and may be 0 from the pause menu or 0.5 from the death
    // screen, so each way to another scene resets it.
    e.time.setTimeScale(1);
    if (pauseCanvas) pauseCanvas->enabled = false;
    if (mobileControlsCanvas) mobileControlsCanvas->enabled = true;
}

void UIManager::ReturnToMainMenu() {
    // Addressed by index, so this depends on the order of the scenes.
    engine().loadScene(0);
    engine().time.setTimeScale(1);
}

// The count-up may still be running when the player leaves the death screen; onDestroy() then pays
// and saves the rest.
void UIManager::GoToGarage() {
    engine().loadScene("Garage");
    engine().time.setTimeScale(1);
}

void UIManager::QuitGame() { engine().quit(); }
