#pragma once
// RewardedAdsButtonMainMenu: the main menu's coin-toss offer. At each menu visit it draws a
// reward of 150 to 199 coins and shows itself on a coin toss (else it goes 1 s later); its
// button plays a rewarded video, and a video watched to the end grants the coins at once.
#include "platform/ads.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"

#include <string>

class PlayerData;

class RewardedAdsButtonMainMenu : public dr::Component, public dr::AdListener {
public:
    std::string gameId;  // empty: the app's ad game id setting
    std::string myPlacementId = "rewardedVideo";
    dr::Ref<dr::Button> myButton1;  // its own button
    dr::Ref<PlayerData> playerData;
    int minFreeCoins = 150;
    int maxFreeCoins = 200;  // excluded
    int awardedCoins = 0;
    dr::Ref<dr::Text> rewardAmountext;
    dr::Ref<dr::GameObject> rewardPanelConfirm;  // may be empty
    dr::Ref<dr::RectTransform> hideMoreAds;
    int adsRandomGenerator = 0;  // 2 shows the offer, 1 removes it

    void onCreate() override;
    void onDestroy() override;

    void ShowRewardedVideo();

    void OnUnityAdsReady(const std::string& placementId) override;
    void OnUnityAdsDidFinish(const std::string& placementId, dr::ShowResult result) override;

private:
    void unregister();
    bool registered = false;
};
