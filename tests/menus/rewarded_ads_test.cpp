// The two free-blood offers against the local ad service: their draws, when they show,
// what a watched, skipped or failed video grants, and a count-up cut short by leaving.
#include "app/ui_driver.hpp"
#include "menus/ads_close_button.hpp"
#include "menus/rewarded_ads_button_main_menu.hpp"
#include "menus/rewarded_ads_script1.hpp"
#include "menus/scene_fixture.hpp"
#include "platform/ads.hpp"
#include "platform/ui_layout.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using scenetest::SceneTest;

namespace {

// Runs both offers against the engine's own ad service, either on a bare stage with hand-made
// objects or in the real menu scene. A test gets an offer, moves game time past the service's
// ready delay, plays or closes a video, and then reads the coins, the save file, the log and the
// objects left behind. The offers hear results as listeners of the service, so one video reaches
// all that are registered. Random draws are either repeated until the wanted one comes up or
// overwritten with a fixed amount.
class RewardedAdsTest : public SceneTest {
protected:
    dr::AdService& ads() { return engine->ads(); }

    // A bare stage: the player data, the menu's ad button group and a confirmation panel.
    void buildStage() {
        engine->spawn("PlayerData", [](dr::GameObject& o) { o.addComponent<PlayerData>(); });
        adsButtonMenu = &engine->spawn("AdsButtonMenu", [](dr::GameObject& o) { o.addComponent<dr::RectTransform>(); })
                             .transform;
        // One frame lets the new objects start before a test adds offers that work with them.
        engine->frames(1);
    }
    dr::GameObject& confirmPanel(const std::string& name, dr::Text*& text) {
        dr::GameObject& p = engine->spawn(name, [&](dr::GameObject& o) { text = &o.addComponent<dr::Text>(); });
        // Starts hidden, so a test that later finds it active knows the reward switched it on.
        p.setActive(false);
        return p;
    }
    // The coin-toss offer on its own button; tosses again until it stays.
    RewardedAdsButtonMainMenu& keptTossOffer() {
        for (;;) {
            dr::GameObject& o = engine->spawn("FreeBloodButton", [](dr::GameObject& g) {
                g.addComponent<dr::RectTransform>();
                g.addComponent<dr::Button>();
                g.addComponent<RewardedAdsButtonMainMenu>();
            });
            auto& offer = *o.getComponent<RewardedAdsButtonMainMenu>();
            // The draw is 1 or 2 and is already made when spawn returns; 2 means the offer stays.
            if (offer.adsRandomGenerator == 2) return offer;
            engine->destroy(o);
            // The frame lets the destroyed loser go before the next toss, so it does not linger as
            // a listener when the video's result arrives.
            engine->frames(1);
        }
    }
    RewardedAdsScript1& bonusOffer(dr::GameObject* button) {
        return *engine
                    ->spawn("RewardedAdsScript1",
                            [&](dr::GameObject& g) { g.addComponent<RewardedAdsScript1>().adsButton = button; })
                    .getComponent<RewardedAdsScript1>();
    }
    // Plays a video to its end.
    void watchVideo() {
        ASSERT_TRUE(ads().isReady("rewardedVideo"));
        // Asks the service directly, not through an offer's button, so no offer is favoured. The
        // extra 0.1 s carries the clock past the end of the clip.
        ads().show("rewardedVideo");
        ASSERT_TRUE(ads().isShowing());
        engine->seconds(dr::AdService::kClipLength + 0.1);
        ASSERT_FALSE(ads().isShowing());
    }

    dr::Transform* adsButtonMenu = nullptr;
};

TEST_F(RewardedAdsTest, RewardDrawsStayInsideTheirBoundsAndNeverReachTheExcludedOne) {
    buildStage();
    std::set<int> toss, bonus, coin;
    // With 50 equally likely amounts, 1500 draws leave practically no chance that one of them is
    // missed, so the exact counts below can be demanded.
    for (int i = 0; i < 1500; ++i) {
        dr::GameObject& o = engine->spawn("Offer", [](dr::GameObject& g) {
            g.addComponent<dr::RectTransform>();
            g.addComponent<dr::Button>();
            g.addComponent<RewardedAdsButtonMainMenu>();
            g.addComponent<RewardedAdsScript1>();
        });
        (void)o;
    }
    // Kept short of the second after which a lost toss is removed. Later, the losing offers and
    // their draws would be gone from the list.
    engine->seconds(0.35);
    for (auto* offer : engine->allComponents<RewardedAdsButtonMainMenu>()) {
        toss.insert(offer->awardedCoins);
        coin.insert(offer->adsRandomGenerator);
    }
    for (auto* offer : engine->allComponents<RewardedAdsScript1>()) bonus.insert(offer->awardedCoins);
    // The set is sorted, so its ends are the smallest and largest draw. 150 to 199 is 50 values,
    // so a size of 50 also proves there are no gaps and that 200 never came up.
    EXPECT_EQ(*toss.begin(), 150);
    EXPECT_EQ(*toss.rbegin(), 199);
    EXPECT_EQ(toss.size(), 50u);
    EXPECT_EQ(*bonus.begin(), 50);
    EXPECT_EQ(*bonus.rbegin(), 69);
    EXPECT_EQ(bonus.size(), 20u);
    EXPECT_EQ(coin, (std::set<int>{1, 2}));
}

TEST_F(RewardedAdsTest, ALostCoinTossHidesTheOfferAndRemovesItASecondLater) {
    buildStage();
    for (;;) {
        dr::GameObject& o = engine->spawn("FreeBloodButton", [](dr::GameObject& g) {
            g.addComponent<dr::RectTransform>();
            g.addComponent<dr::Button>();
            g.addComponent<RewardedAdsButtonMainMenu>();
        });
        dr::Ref<dr::GameObject> ref(&o);
        // Kept offers are left on the stage and go on listening, which is why the listener count
        // is compared with a value taken just before the wait and not with a fixed number.
        if (o.getComponent<RewardedAdsButtonMainMenu>()->adsRandomGenerator == 2) continue;
        EXPECT_EQ(o.transform.localScale, dr::Vec3(0));
        const int listeners = ads().listenerCount();
        // Checks at 0.9 s and 1.1 s bracket the removal at one second.
        engine->seconds(0.9);
        EXPECT_TRUE(ref);
        engine->seconds(0.2);
        EXPECT_FALSE(ref);
        EXPECT_EQ(ads().listenerCount(), listeners - 1);  // it said goodbye to the service
        break;
    }
}

TEST_F(RewardedAdsTest, TheTossOfferPaysOutAtOnceAfterAWatchedVideo) {
    // Set before any offer exists, so that the id is in place when the service is started; the
    // check below confirms it arrived.
    engine->setSetting("adGameId", "1234567");
    buildStage();
    player().totalCoinsValue = 10;
    dr::Text* text = nullptr;
    dr::GameObject& panel = confirmPanel("RewardPanelConfirm", text);
    RewardedAdsButtonMainMenu& offer = keptTossOffer();
    offer.rewardPanelConfirm = &panel;
    offer.rewardAmountext = text;
    dr::Ref<dr::GameObject> offerObject(&offer.gameObject());
    dr::Ref<dr::GameObject> panelRef(&panel);
    // Copied now because the offer is destroyed once it has paid, and its fields must not be read
    // after that.
    const int coins = offer.awardedCoins;
    EXPECT_EQ(ads().gameId(), "1234567");
    EXPECT_TRUE(ads().testMode());
    EXPECT_EQ(offer.gameObject().transform.localScale, dr::Vec3(1));

    EXPECT_FALSE(offer.myButton1->interactable);  // until the service is ready
    engine->seconds(dr::AdService::kReadyDelay + 0.05);
    EXPECT_TRUE(offer.myButton1->interactable);
    offer.myButton1->press();
    ASSERT_TRUE(ads().isShowing());
    engine->seconds(dr::AdService::kClipLength + 0.1);

    // The full amount is there as soon as the clip is over, in memory and on disk: a draw of 160
    // gives 170 in both. The single "Game Saved" shows it was written once.
    EXPECT_EQ(player().totalCoinsValue, 10 + coins);
    EXPECT_EQ(readSave()->totalCoinsValue, 10 + coins);
    EXPECT_EQ(logCount("Game Saved"), 1);
    EXPECT_EQ(logCount("Ad completed. Got Reward" + std::to_string(coins)), 1);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(text->text, "YOU GOT " + std::to_string(coins));
    EXPECT_EQ(adsButtonMenu->localScale, dr::Vec3(0));
    EXPECT_FALSE(offerObject);
    EXPECT_EQ(ads().listenerCount(), 0);
    // The reward came up to 0.1 s before this point, so the two waits look at the panel at about
    // 3.6 s and 4.2 s after it, either side of the 4 s limit.
    engine->seconds(3.5);
    EXPECT_TRUE(panelRef);
    engine->seconds(0.6);
    EXPECT_FALSE(panelRef);  // 4 s after the reward
}

TEST_F(RewardedAdsTest, AFailedOrSkippedVideoGrantsNothingAndTheOfferStays) {
    buildStage();
    RewardedAdsButtonMainMenu& offer = keptTossOffer();
    dr::Ref<dr::GameObject> offerObject(&offer.gameObject());
    offer.ShowRewardedVideo();  // not ready yet: the service reports a failure
    EXPECT_EQ(logCount("The ad did not finish due to an error."), 1);
    engine->seconds(1.1);
    offer.ShowRewardedVideo();
    engine->seconds(2);
    // Two seconds in, the clip is still running, so the service reports it as skipped and not as
    // finished.
    ads().close();  // the player closes it early
    engine->seconds(1);
    EXPECT_EQ(player().totalCoinsValue, 0);
    EXPECT_EQ(logCount("Game Saved"), 0);
    EXPECT_TRUE(offerObject);
    EXPECT_EQ(adsButtonMenu->localScale, dr::Vec3(1));
}

TEST_F(RewardedAdsTest, TheBonusOfferCounts57CoinsInOneByOneAndSavesOnce) {
    buildStage();
    player().loginTimes = 8;
    dr::Text* text = nullptr;
    dr::GameObject& panel = confirmPanel("RewardPanelConfirm1", text);
    RewardedAdsScript1& offer = bonusOffer(nullptr);
    offer.rewardPanelConfirm = &panel;
    offer.rewardAmountext = text;
    engine->seconds(1.1);
    // Replaces the random draw, after the offer has had time to start, with a fixed amount so that
    // the totals and log lines can be checked exactly.
    offer.awardedCoins = 57;
    offer.OnClickShowAds("rewardedVideo");
    // Stops just 0.02 s after the clip. The login count, message and panel have already changed,
    // but the coins are still being counted in, so the balance must be below 57.
    engine->seconds(dr::AdService::kClipLength + 0.02);
    ASSERT_FALSE(ads().isShowing());

    EXPECT_EQ(player().loginTimes, 9);
    EXPECT_EQ(text->text, "YOU GOT 57");
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(adsButtonMenu->localScale, dr::Vec3(0));
    EXPECT_LT(player().totalCoinsValue, 57);
    engine->seconds(2);
    EXPECT_EQ(player().totalCoinsValue, 57);
    EXPECT_EQ(logCount("Added so Far 1"), 1);
    EXPECT_EQ(logCount("Added so Far 57"), 1);
    // A line for 57 and none for 58 pins the end of the count, where an off-by-one would pay a
    // coin too many.
    EXPECT_EQ(logCount("Added so Far 58"), 0);
    EXPECT_EQ(logCount("Game Saved"), 1);
    EXPECT_EQ(readSave()->totalCoinsValue, 57);
    EXPECT_EQ(readSave()->loginTimes, 9);
    EXPECT_EQ(ads().listenerCount(), 1);  // it stays registered
}

TEST_F(RewardedAdsTest, OneWatchedVideoGrantsBothOffers) {
    buildStage();
    RewardedAdsButtonMainMenu& toss = keptTossOffer();
    RewardedAdsScript1& bonus = bonusOffer(nullptr);
    engine->seconds(1.1);
    // Added up before the video, since the toss offer does not outlive its own payout. Draws of
    // 160 and 57, for example, must raise the balance by 217.
    const int expected = toss.awardedCoins + bonus.awardedCoins;
    watchVideo();
    engine->seconds(2);
    EXPECT_EQ(player().totalCoinsValue, expected);
}

TEST_F(RewardedAdsTest, LeavingTheMenuDuringTheCountUpCreditsTheRestAtOnce) {
    writeSave([](PlayerData& p) {
        // Starting the game counts one more login, so 7 in the file becomes 8, a multiple of four,
        // and the menu brings the bonus offer.
        p.loginTimes = 7;
        p.totalCoinsValue = 100;
    });
    load("MainMenu");
    engine->seconds(1.1);
    auto& offer = only<RewardedAdsScript1>();
    offer.awardedCoins = 57;
    watchVideo();
    engine->frames(10);
    const int counted = player().totalCoinsValue - 100;
    // Both bounds matter: the scene must be left with some coins paid and some still owed, or the
    // test would not reach the case it is about.
    ASSERT_GT(counted, 0);
    ASSERT_LT(counted, 57);
    press("MainMenuManager.GoToGarage");
    engine->frames(1);
    ASSERT_EQ(engine->activeSceneName(), "Garage");
    // 100 + 57: the coins already counted are not paid again, and the rest is not lost with the
    // scene. The logins reach 9 from 7 by the game start and the reward.
    EXPECT_EQ(player().totalCoinsValue, 157);
    ASSERT_TRUE(readSave());
    EXPECT_EQ(readSave()->totalCoinsValue, 157);
    EXPECT_EQ(readSave()->loginTimes, 9);
}

TEST_F(RewardedAdsTest, TheBonusOfferShowsOnlyAtPositiveMultiplesOfFourLogins) {
    for (int login : {4, 8, 12, 0, 1, 2, 3, 5}) {
        SCOPED_TRACE(login);
        // Player data survives scene loads and reads the save once, so a fresh engine is needed
        // for each login count to take effect.
        startGame();
        deleteSave();
        // One less than wanted, because the start adds one. For 0 no file is written, which leaves
        // the count at 0.
        if (login > 0) writeSave([&](PlayerData& p) { p.loginTimes = login - 1; });
        load("MainMenu");
        auto& offer = only<RewardedAdsScript1>();
        dr::Ref<dr::GameObject> button = offer.adsButton;
        // Zero also divides by four without remainder, so it has to be ruled out separately.
        const bool shown = login > 0 && login % 4 == 0;
        engine->seconds(0.25);
        EXPECT_FALSE(button->activeSelf());
        engine->seconds(0.1);
        EXPECT_EQ(button->activeSelf(), shown);
        // The button's fate is settled in two stages: shown or not by 0.35 s, and, if not shown,
        // destroyed between 1.2 s and 1.4 s after loading.
        engine->seconds(0.85);
        EXPECT_TRUE(button);
        engine->seconds(0.2);
        EXPECT_EQ(bool(button), shown);
    }
}

TEST_F(RewardedAdsTest, AfterTheBonusAtEightLoginsTheNextMenuVisitHasNoOffer) {
    writeSave([](PlayerData& p) { p.loginTimes = 7; });
    load("MainMenu");
    engine->seconds(1.1);
    auto& first = only<RewardedAdsScript1>();
    ASSERT_TRUE(first.adsButton->activeSelf());
    press("RewardedAdsScript1.OnClickShowAds", "rewardedVideo");
    engine->seconds(dr::AdService::kClipLength + 2);
    // The reward itself counts as a login, taking 8 to 9. That is no multiple of four, so the next
    // visit removes the button.
    EXPECT_EQ(player().loginTimes, 9);
    EXPECT_EQ(component<dr::RectTransform>("AdsButtonMenu").transform().localScale, dr::Vec3(0));

    load("MainMenu");
    // Taken right after loading, while the button still exists; the reference turns false when the
    // object is destroyed.
    dr::Ref<dr::GameObject> button = only<RewardedAdsScript1>().adsButton;
    engine->seconds(1.5);
    EXPECT_FALSE(button);
}

}  // namespace

namespace {

TEST_F(RewardedAdsTest, AScriptClosesAPlayingAdvertisementByItsNamedButton) {
    writeSave([](PlayerData& p) { p.loginTimes = 7; });
    load("MainMenu");
    engine->seconds(1.1);
    dr::Button& close = button("AdService.close");
    EXPECT_FALSE(dr::isOnScreen(close.gameObject()));
    press("RewardedAdsScript1.OnClickShowAds", "rewardedVideo");
    engine->frames(1);
    ASSERT_TRUE(ads().isShowing());
    EXPECT_TRUE(dr::isOnScreen(close.gameObject()));
    close.press();
    EXPECT_FALSE(ads().isShowing());
    engine->seconds(1);
    EXPECT_EQ(player().totalCoinsValue, 0);  // skipped: nothing granted
    EXPECT_FALSE(dr::isOnScreen(close.gameObject()));
}

}  // namespace

namespace {

// What the ad service reported last.
struct ResultRecorder : dr::AdListener {
    // Keeps each report in order, so a test can tell a single result from a repeated one.
    std::vector<dr::ShowResult> results;
    void OnUnityAdsDidFinish(const std::string&, dr::ShowResult r) override { results.push_back(r); }
};

// The advertisement is a screen layer of the menu: on screen over everything while it plays,
// its close button pressed the way a player presses any button, gone when it ends.
TEST_F(RewardedAdsTest, TheAdvertisementsLayerIsOnScreenExactlyWhileItPlays) {
    struct Case {
        const char* name;
        bool closeEarly;
        dr::ShowResult result;
    };
    // The watched case has to come last. The player data carries over to the second load without
    // reading the save again, and a finished video raises the logins from 8 to 9, after which the
    // menu would have no offer to press.
    for (Case c : {Case{"closed", true, dr::ShowResult::Skipped}, Case{"watched", false, dr::ShowResult::Finished}}) {
        SCOPED_TRACE(c.name);
        writeSave([](PlayerData& p) { p.loginTimes = 7; });
        load("MainMenu");
        engine->seconds(1.1);
        dr::GameObject* filmLayer = only<AdsCloseButton>().closeButton.get();
        ASSERT_NE(filmLayer, nullptr);
        ASSERT_EQ(filmLayer->name, "AdFilm");
        dr::GameObject& film = *filmLayer;
        EXPECT_FALSE(dr::isOnScreen(film));
        ASSERT_NE(dr::app::findOnScreenButton(*engine, "RewardedAdsScript1.OnClickShowAds", "rewardedVideo"), nullptr);
        ResultRecorder recorder;
        ads().addListener(&recorder);

        dr::app::findOnScreenButton(*engine, "RewardedAdsScript1.OnClickShowAds", "rewardedVideo")->press();
        engine->frames(1);
        ASSERT_TRUE(ads().isShowing());
        EXPECT_TRUE(dr::isOnScreen(film));
        // It covers the menu: the offer's own button cannot be pressed through it.
        EXPECT_EQ(dr::app::findOnScreenButton(*engine, "RewardedAdsScript1.OnClickShowAds", "rewardedVideo"), nullptr);
        dr::Button* close = dr::app::findOnScreenButton(*engine, "AdService.close");
        ASSERT_NE(close, nullptr);
        // A touch on the close button's place meets it.
        const std::vector<dr::UiNode> nodes = dr::collectUi(*engine);
        // The place comes from the service's own close rectangle, so this ties the spot where a
        // touch is expected to the button that the menu lays out there.
        const dr::ScreenRect corner = dr::adCloseRect(engine->input.screenWidth(), engine->input.screenHeight());
        EXPECT_EQ(dr::hitButton(nodes, corner.center()), close);

        engine->seconds(1);
        EXPECT_TRUE(dr::isOnScreen(film)) << "still playing a second in";
        if (c.closeEarly) close->press();
        else engine->seconds(dr::AdService::kClipLength);
        // One second has already passed, so a whole further clip length runs beyond the end. The
        // frame then lets the layer follow the service's state.
        engine->frames(1);
        EXPECT_FALSE(ads().isShowing());
        EXPECT_EQ(recorder.results, std::vector<dr::ShowResult>{c.result});
        EXPECT_FALSE(dr::isOnScreen(film));
        EXPECT_EQ(dr::app::findOnScreenButton(*engine, "AdService.close"), nullptr);
        // The recorder lives on this pass's stack while the service goes on to the next case, so
        // it must be taken off the list before it goes out of scope.
        ads().removeListener(&recorder);
    }
}

}  // namespace
