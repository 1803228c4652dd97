#pragma once
// MainMenuManager: the main menu's controller. Shows the best scores, runs the level
// selector with a live preview of the card in the middle of the screen, keeps the desert
// locked until the forest best score reaches 6500, starts a level behind the loading screen
// with a random tip, opens the garage, quits, and now and then asks for a rating.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/ui.hpp"

#include <array>
#include <string>

class PlayerData;

class MainMenuManager : public dr::Component {
public:
    dr::Ref<PlayerData> playerData;  // found 0.2 s after the menu starts
    dr::Ref<dr::Canvas> mainMenuButtonsCanvac;
    dr::Ref<dr::Canvas> levelesCanvac;
    dr::Ref<dr::Canvas> loadingCanvac;
    dr::Ref<dr::Canvas> topBarCanvac;  // looked up when the menu is left
    dr::Ref<dr::Text> bestScoreForest, bestScoreDesert;
    dr::Ref<dr::Button> forestButton, desertButton;  // their rectangles are on the same objects
    dr::Ref<dr::VideoPlayer> forestVideo, desertVideo;
    dr::Ref<dr::GameObject> lvl2Lock;
    dr::Ref<dr::GameObject> levelsScroller;
    dr::Ref<dr::GameObject> levelerScrollerActivatorButton;
    dr::Ref<dr::Animator> levelScrollerAnimator;  // boolean "Deactive"
    dr::Ref<dr::Animator> desertRequermentText;   // trigger "Trigger"
    dr::Ref<dr::Image> backGround;
    dr::Ref<dr::GameObject> rateUsPanel;
    dr::Ref<dr::Animator> rateUsAnim;  // boolean "Close"
    dr::Ref<dr::GameObject> tipsPanel;
    dr::Ref<dr::Text> tipsText;

    static constexpr float kDesertUnlockScore = 6500;
    // The loading screen's tips, by draw.
    static const std::array<const char*, 7> kTips;

    void onCreate() override;
    void onFrame() override;

    // Button handlers.
    void ActivateLevelCanvas();
    void DeActivateLevelCanvas();
    void StartInfiniteGame(const std::string& levelName);
    void GoToGarage();
    void QuitGame();
    void RateNow();
    void RateLater();
    void RateDontAsk();

    dr::Sequence GettingPlayerDataDelay();
    dr::Sequence VideoStopDelay(std::string source);
    dr::Sequence LevelDeactivationDelay();
    dr::Sequence LevelLoadingDelay(std::string levelName);

    // Whether a card's horizontal screen position lies in the centre band of the screen.
    bool inCentreBand(const dr::Button& card) const;

private:
    void menuHandOff();
    void showTip();
    void focusCard(dr::Button& centred, dr::Button& other, dr::VideoPlayer* video, const char* source);
};
