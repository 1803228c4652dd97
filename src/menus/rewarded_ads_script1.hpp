#pragma once
// RewardedAdsScript1: the main menu's free-blood offer for every fourth game start. It draws
// a reward of 50 to 69 coins 0.3 s after the menu starts and shows its button only when
// loginTimes is a positive multiple of 4; a video watched to the end counts the coins into
// the balance one at a time and moves loginTimes on, so the offer comes once per such start.
#include "platform/ads.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"

#include <string>

class PlayerData;

class RewardedAdsScript1 : public dr::Component, public dr::AdListener {
public:
    std::string gameId;  // empty: the app's ad game id setting
    bool testMode = false;
    dr::Ref<PlayerData> playerData;  // found 0.3 s after start
    int minFreeCoins = 50;
    int maxFreeCoins = 70;  // excluded
    int awardedCoins = 0;
    dr::Ref<dr::Text> rewardAmountext;
    dr::Ref<dr::GameObject> rewardPanelConfirm;  // may be empty
    dr::Ref<dr::RectTransform> hideMoreAds;
    dr::Ref<dr::GameObject> adsButton;

    void onCreate() override;
    void onDestroy() override;
    void onQuit() override;

    void OnClickShowAds(const std::string& placement);

    void OnUnityAdsDidFinish(const std::string& placementId, dr::ShowResult result) override;

    dr::Sequence GettingDataFromPlayerDataDelay();
    dr::Sequence AddingBloodOneByOne(int bloodAmount);

    // Coins earned but not yet counted into the balance.
    int bloodStillToAdd() const { return bloodLeft; }

private:
    void addBlood(int amount);
    void addTheRest();
    bool registered = false;
    int bloodLeft = 0;
};
