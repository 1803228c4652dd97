/*
 * Offers a video at some logins and pays its reward one coin at a time. bloodLeft holds what is
 * still owed and is shared by the count-up, onDestroy and onQuit, so the rest of an interrupted
 * count-up can be paid at once. AddingBloodOneByOne saves at its end, and onDestroy saves when it
 * pays a rest.
 */
#include "menus/rewarded_ads_script1.hpp"

#include "core/player_data.hpp"
#include "menus/app_settings.hpp"

#include <limits>

void RewardedAdsScript1::onCreate() {
    if (gameId.empty()) gameId = app_settings::adGameId(engine());
    engine().ads().addListener(this);
    registered = true;
    engine().ads().initialize(gameId, testMode);
    startSequence(GettingDataFromPlayerDataDelay());
}

dr::Sequence RewardedAdsScript1::GettingDataFromPlayerDataDelay() {
    co_await dr::waitGameSeconds(0.3);
    if (auto* o = engine().find("PlayerData")) playerData = o->getComponent<PlayerData>();
    awardedCoins = engine().random.range(minFreeCoins, maxFreeCoins);
    int logins = playerData ? playerData->loginTimes : 0;
    // Keeps the button at 4, 8, 12 logins and so on; 0 also divides by 4, so it is excluded
    // separately, and absent player data counts as 0.
    if (logins % 4 != 0 || logins == 0) {
        if (adsButton) engine().destroy(*adsButton, 1);
    } else if (adsButton) {
        adsButton->setActive(true);
    }
}

void RewardedAdsScript1::addTheRest() {
    if (bloodLeft <= 0 || !playerData) return;
    addBlood(bloodLeft);
    // Zeroed so that onDestroy after onQuit does not pay the same coins twice.
    bloodLeft = 0;
}

void RewardedAdsScript1::onDestroy() {
    // Leaving the menu must not lose an earned reward: what the count-up has not added yet
    // is credited at once and saved.
    if (bloodLeft > 0 && playerData) {
        addTheRest();
        playerData->SavePlayerData();
    }
    if (registered) {
        registered = false;
        engine().ads().removeListener(this);
    }
}

void RewardedAdsScript1::onQuit() {
    // Quitting keeps the reward too; the player data's own quit save writes it.
    addTheRest();
}

void RewardedAdsScript1::OnClickShowAds(const std::string& placement) { engine().ads().show(placement); }

void RewardedAdsScript1::OnUnityAdsDidFinish(const std::string& placementId, dr::ShowResult result) {
    (void)placementId;  // every offer reacts to every video that ends
    if (result == dr::ShowResult::Failed) {
        engine().log.warning("The ad did not finish due to an error.");
        return;
    }
    if (result != dr::ShowResult::Finished) return;

    engine().log.warning("Ad completed. Got Reward" + std::to_string(awardedCoins));
    startSequence(AddingBloodOneByOne(awardedCoins));
    if (rewardPanelConfirm) rewardPanelConfirm->setActive(true);
    // Raising the count moves it off the multiple of four, 4 to 5, so the offer's login test no
    // longer passes for it.
    if (playerData && playerData->loginTimes < std::numeric_limits<int32_t>::max()) playerData->loginTimes += 1;
    if (rewardAmountext) rewardAmountext->text = "YOU GOT " + std::to_string(awardedCoins);
    if (rewardPanelConfirm) engine().destroy(*rewardPanelConfirm, 4);
    if (auto* o = engine().find("AdsButtonMenu")) hideMoreAds = o->getComponent<dr::RectTransform>();
    if (hideMoreAds) hideMoreAds->setScale(dr::Vec3{0, 0, 0});
}

// Callers check playerData first. The total stops at the int32_t maximum instead of overflowing.
void RewardedAdsScript1::addBlood(int amount) {
    int32_t& coins = playerData->totalCoinsValue;
    coins = coins > std::numeric_limits<int32_t>::max() - amount ? std::numeric_limits<int32_t>::max() : coins + amount;
}

dr::Sequence RewardedAdsScript1::AddingBloodOneByOne(int bloodAmount) {
    int counter = 0;
    const int step = 1;
    // Added, not assigned, so a second reward during a running count-up keeps the first one's
    // rest.
    if (bloodAmount > 0) bloodLeft += bloodAmount;
    while (counter < bloodAmount) {
        if (playerData) addBlood(step);
        counter += step;
        // Lowered before the wait, so at each pause bloodLeft is what is still unpaid: leaving
        // after 60 of 150 coins pays 90 at once.
        bloodLeft -= step;
        engine().log.info("Added so Far " + std::to_string(counter));
        co_await dr::waitGameSeconds(0.02);
    }
    if (playerData) playerData->SavePlayerData();
}
