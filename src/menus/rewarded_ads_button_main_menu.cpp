/*
 * Decides at creation whether the offer stays and what it pays, then pays once for a finished
 * video. The ad service reports back through the listener calls: ready enables the button,
 * finished adds the coins, saves, shows the panel and removes the offer. The listener must be
 * unregistered before the object goes, which the reward path and onDestroy both see to.
 */
#include "menus/rewarded_ads_button_main_menu.hpp"

#include "core/player_data.hpp"
#include "menus/app_settings.hpp"

#include <limits>

void RewardedAdsButtonMainMenu::onCreate() {
    if (gameId.empty()) gameId = app_settings::adGameId(engine());
    if (auto* o = engine().find("PlayerData")) playerData = o->getComponent<PlayerData>();
    awardedCoins = engine().random.range(minFreeCoins, maxFreeCoins);
    hideMoreAds = gameObject().getComponent<dr::RectTransform>();
    adsRandomGenerator = engine().random.range(1, 3);
    if (adsRandomGenerator == 2) {
        if (hideMoreAds) hideMoreAds->setScale(dr::Vec3{1, 1, 1});
    } else {
        // Zero scale hides the losing offer during the second before it is destroyed.
        if (hideMoreAds) hideMoreAds->setScale(dr::Vec3{0, 0, 0});
        engine().destroy(gameObject(), 1);
    }
    myButton1 = gameObject().getComponent<dr::Button>();
    dr::AdService& ads = engine().ads();
    if (myButton1) {
        myButton1->interactable = ads.isReady(myPlacementId);
        myButton1->bind("RewardedAdsButtonMainMenu.ShowRewardedVideo", [this] { ShowRewardedVideo(); });
    }
    // Registered before initialize, so that a ready notice sent from there is not missed.
    ads.addListener(this);
    registered = true;
    ads.initialize(gameId, true);
}

void RewardedAdsButtonMainMenu::onDestroy() { unregister(); }

void RewardedAdsButtonMainMenu::unregister() {
    // The flag lets the reward path and onDestroy both call this while the listener is removed
    // once.
    if (!registered) return;
    registered = false;
    engine().ads().removeListener(this);
}

void RewardedAdsButtonMainMenu::ShowRewardedVideo() { engine().ads().show(myPlacementId); }

void RewardedAdsButtonMainMenu::OnUnityAdsReady(const std::string& placementId) {
    if (placementId == myPlacementId && myButton1) myButton1->interactable = true;
}

void RewardedAdsButtonMainMenu::OnUnityAdsDidFinish(const std::string& placementId, dr::ShowResult result) {
    (void)placementId;  // every offer reacts to every video that ends
    if (result == dr::ShowResult::Failed) {
        engine().log.warning("The ad did not finish due to an error.");
        return;
    }
    // A video that neither failed nor finished pays nothing.
    if (result != dr::ShowResult::Finished) return;

    engine().log.warning("Ad completed. Got Reward" + std::to_string(awardedCoins));
    if (auto* o = engine().find("PlayerData")) playerData = o->getComponent<PlayerData>();
    if (playerData) {
        int32_t& coins = playerData->totalCoinsValue;
        // Comparing with the maximum less the reward avoids signed overflow: with 2147483600 coins
        // and 150 to add, the total stops at 2147483647.
        coins = coins > std::numeric_limits<int32_t>::max() - awardedCoins ? std::numeric_limits<int32_t>::max()
                                                                            : coins + awardedCoins;
        playerData->SavePlayerData();
    }
    if (rewardPanelConfirm) rewardPanelConfirm->setActive(true);
    if (rewardAmountext) rewardAmountext->text = "YOU GOT " + std::to_string(awardedCoins);
    // Done at once, so another video's end cannot pay this offer again before its destruction.
    unregister();
    if (rewardPanelConfirm) engine().destroy(*rewardPanelConfirm, 4);
    if (auto* o = engine().find("AdsButtonMenu")) hideMoreAds = o->getComponent<dr::RectTransform>();
    if (hideMoreAds) hideMoreAds->setScale(dr::Vec3{0, 0, 0});
    engine().destroy(gameObject());
}
