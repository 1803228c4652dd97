// The main menu: best scores and the desert lock, the rate-us schedule and its answers,
// starting levels behind the loading screen, the garage, and the level cards' focus.
#include "menus/level_scroller.hpp"
#include "menus/main_menu_manager.hpp"
#include "menus/scene_fixture.hpp"
#include "platform/media.hpp"
#include "platform/ui_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

using scenetest::SceneTest;

namespace {

// The order matters: the save is written first, then the menu is loaded, because player data is
// read from the save at the game start. Changing the file afterwards would not reach the running
// game.
class MainMenuTest : public SceneTest {
protected:
    // A game start whose save holds `edit`'s values, then the menu's first 0.3 s.
    void openMenu(const std::function<void(PlayerData&)>& edit) {
        writeSave(edit);
        load("MainMenu");
        // Long enough for the menu to be set up, yet well before the rate-us prompt at 2.2 s.
        engine->seconds(0.3);
    }
    MainMenuManager& menu() { return component<MainMenuManager>("MainMenuManager"); }
    // Game starts are counted on load: a save holding n - 1 starts the game as login n.
    static std::function<void(PlayerData&)> logins(int n) {
        // For example logins(12) stores 11, and loading the menu makes it 12.
        return [n](PlayerData& p) { p.loginTimes = n - 1; };
    }
};

TEST_F(MainMenuTest, TheDesertOpensAtAForestBestOfExactly6500) {
    struct Case {
        float best;
        bool unlocked;
    };
    // The limit itself, a value just under it, and one far above it.
    for (Case c : {Case{6500, true}, Case{6499.99f, false}, Case{12000, true}}) {
        SCOPED_TRACE(c.best);
        // Player data outlives a scene load, so each case needs a game start of its own to read
        // the new save.
        startGame();
        openMenu([&](PlayerData& p) { p.bestScoreValueLV1 = c.best; });
        EXPECT_EQ(player().LV2Unllocked, c.unlocked);
        EXPECT_EQ(menu().lvl2Lock->activeSelf(), !c.unlocked);
        // Not saved by the menu itself.
        EXPECT_FALSE(readSave()->lvl2Unlocked);
    }
}

TEST_F(MainMenuTest, BestScoresShowRoundedHalvesToEven) {
    // Two halves with different even neighbours: 2.5 goes down to 2 and 3.5 goes up to 4, which
    // neither always rounding up nor always cutting off would give.
    openMenu([](PlayerData& p) {
        p.bestScoreValueLV1 = 2.5f;
        p.bestScoreValueLV2 = 3.5f;
    });
    EXPECT_EQ(menu().bestScoreForest->text, "best Socre: 2");
    EXPECT_EQ(menu().bestScoreDesert->text, "best Socre: 4");
}

TEST_F(MainMenuTest, RateUsComesAtEverySixthStart2point2SecondsIntoTheMenu) {
    // 0 stands for a first start with no save at all. Of the others 6, 12 and 18 must ask, while
    // 1, 5 and 7 must not.
    for (int login : {0, 1, 5, 7, 6, 12, 18}) {
        SCOPED_TRACE(login);
        startGame();
        // The save of the previous round would otherwise still be there for the case that needs
        // none.
        deleteSave();
        if (login > 0) writeSave(logins(login));
        load("MainMenu");
        // Checks that the count reached the game as intended; without a save it stays at 0.
        ASSERT_EQ(player().loginTimes, login);
        // 2.1 s and then 2.3 s lie on either side of the moment the prompt comes.
        engine->seconds(2.1);
        EXPECT_FALSE(menu().rateUsPanel->activeSelf());
        engine->seconds(0.2);
        // 0 is divisible by 6 as well, so the lower bound is needed to keep a first start from
        // being asked.
        EXPECT_EQ(menu().rateUsPanel->activeSelf(), login % 6 == 0 && login >= 2);
    }
}

TEST_F(MainMenuTest, RateLaterSilencesThePromptForThisGameStartOnly) {
    writeSave(logins(12));
    load("MainMenu");
    engine->seconds(2.5);
    // The prompt must really be up, or its absence on the next visit would say nothing about the
    // answer given.
    ASSERT_TRUE(menu().rateUsPanel->activeSelf());
    press("MainMenuManager.RateLater");
    EXPECT_TRUE(menu().rateUsAnim->getBool("Close"));
    EXPECT_TRUE(player().temperoryStopRateUs);

    // The player data lives on across this load, and with it the flag. The count is still 12, so
    // only the flag can hold the prompt back.
    load("MainMenu");  // the next visit in the same game start
    engine->seconds(2.5);
    EXPECT_FALSE(menu().rateUsPanel->activeSelf());

    // 18 is the next multiple of 6 after 12.
    startGame();  // the flag is not saved; the next sixth start asks again
    writeSave(logins(18));
    load("MainMenu");
    engine->seconds(2.5);
    EXPECT_TRUE(menu().rateUsPanel->activeSelf());
}

TEST_F(MainMenuTest, RateDontAskStopsThePromptForGood) {
    writeSave(logins(12));
    load("MainMenu");
    engine->seconds(2.5);
    press("MainMenuManager.RateDontAsk");
    EXPECT_TRUE(menu().rateUsAnim->getBool("Close"));
    // Asserted first because the next line dereferences the result, which is empty when there is
    // no save.
    ASSERT_TRUE(readSave());
    EXPECT_TRUE(readSave()->rateDontAsk);

    // No save is written here, so the refusal can only come from the file left by the button
    // press.
    startGame();  // a later game start that would be asked again
    load("MainMenu");
    // Set by hand to a count that is due, and the menu is loaded once more so that it decides with
    // it. Otherwise the prompt could stay away merely because the count is no multiple of 6.
    player().loginTimes = 18;
    load("MainMenu");
    engine->seconds(2.5);
    EXPECT_FALSE(menu().rateUsPanel->activeSelf());
}

TEST_F(MainMenuTest, RateNowOpensTheStoreAndRecordsTheAnswerOnlyFrom14Logins) {
    // Replaces the default package name in the store link.
    engine->setSetting("storePackage", "org.example.roller");
    writeSave(logins(12));
    load("MainMenu");
    engine->seconds(2.5);
    press("MainMenuManager.RateNow");
    EXPECT_TRUE(menu().rateUsAnim->getBool("Close"));
    ASSERT_EQ(engine->platform().openedURLs.size(), 1u);
    EXPECT_EQ(engine->platform().openedURLs.back(), "market://details?id=org.example.roller");
    // At 12 logins the store opens but the answer is neither kept nor saved.
    EXPECT_FALSE(player().rateDontAsk);
    EXPECT_EQ(logCount("Game Saved"), 0);
    load("MainMenu");  // nothing recorded: the next visit asks again
    engine->seconds(2.5);
    EXPECT_TRUE(menu().rateUsPanel->activeSelf());

    // 14 is no multiple of 6, so the prompt would not come by itself; the answer is therefore
    // given by a direct call.
    player().loginTimes = 14;
    menu().RateNow();
    EXPECT_TRUE(player().rateDontAsk);
    EXPECT_TRUE(readSave()->rateDontAsk);
}

TEST_F(MainMenuTest, TheStoreLinkNamesTheDefaultPackageWithoutASetting) {
    openMenu(logins(1));
    // Called directly, as no prompt is due at the first login.
    menu().RateNow();
    EXPECT_EQ(engine->platform().openedURLs.back(), "market://details?id=com.drumroll.zombieroller");
}

TEST_F(MainMenuTest, ALevelLoads3SecondsAfterTheChoiceBehindTheLoadingScreen) {
    openMenu(logins(1));
    MainMenuManager& m = menu();
    press("MainMenuManager.ActivateLevelCanvas");
    press("MainMenuManager.StartInfiniteGame", "InfiniteRoll");
    EXPECT_FALSE(m.mainMenuButtonsCanvac->enabled);
    EXPECT_FALSE(m.levelesCanvac->enabled);
    EXPECT_TRUE(m.loadingCanvac->enabled);
    EXPECT_FALSE(component<dr::Canvas>("TopBarCanvac").enabled);
    EXPECT_FLOAT_EQ(m.backGround->color.a, 0.1f);
    EXPECT_TRUE(m.tipsPanel->activeSelf());
    const auto& tips = MainMenuManager::kTips;
    // The tip is drawn at random, so the test asks only that it is one of the list.
    EXPECT_NE(std::find(tips.begin(), tips.end(), m.tipsText->text), tips.end());

    // 2.95 s and then 3.05 s after the choice lie on either side of the three-second wait.
    engine->seconds(2.95);
    EXPECT_EQ(engine->activeSceneName(), "MainMenu");
    engine->seconds(0.1);
    EXPECT_EQ(engine->activeSceneName(), "InfiniteRoll");
}

TEST_F(MainMenuTest, TheGarageLoadsAtOnce) {
    openMenu(logins(1));
    press("MainMenuManager.GoToGarage");
    EXPECT_TRUE(menu().loadingCanvac->enabled);
    // Tips belong to the wait before a level. The garage has no such wait, and a single frame is
    // enough to load it.
    EXPECT_FALSE(menu().tipsPanel->activeSelf());
    engine->frames(1);
    EXPECT_EQ(engine->activeSceneName(), "Garage");
}

TEST_F(MainMenuTest, ALockedDesertOnlyPlaysTheRequirementAndTheMenuStaysUsable) {
    // This save holds no best score and no unlock, so the desert stays locked.
    openMenu(logins(1));
    MainMenuManager& m = menu();
    press("MainMenuManager.ActivateLevelCanvas");
    press("MainMenuManager.StartInfiniteGame", "InfiniteRoll01");
    // An unknown level is ignored altogether: the requirement has played once, for the locked
    // desert, and not a second time.
    m.StartInfiniteGame("NoSuchLevel");
    EXPECT_EQ(m.desertRequermentText->triggerCount("Trigger"), 1);
    // Longer than the three seconds a level takes, so a load started by mistake would have shown
    // by now.
    engine->seconds(3.5);
    EXPECT_EQ(engine->activeSceneName(), "MainMenu");
    EXPECT_FALSE(engine->sceneLoadPending());
    EXPECT_TRUE(m.mainMenuButtonsCanvac->enabled);
    EXPECT_TRUE(m.levelesCanvac->enabled);
    EXPECT_FALSE(m.loadingCanvac->enabled);
    EXPECT_TRUE(component<dr::Canvas>("TopBarCanvac").enabled);
    EXPECT_FALSE(m.tipsPanel->activeSelf());

    // The refused choices must not block a valid one made later.
    press("MainMenuManager.StartInfiniteGame", "InfiniteRoll");
    engine->seconds(3.1);
    EXPECT_EQ(engine->activeSceneName(), "InfiniteRoll");
}

TEST_F(MainMenuTest, AnUnlockedDesertLoadsTheDesertRun) {
    // No forest best is written: the unlock stored in the save is enough by itself.
    openMenu([](PlayerData& p) { p.LV2Unllocked = true; });
    press("MainMenuManager.StartInfiniteGame", "InfiniteRoll01");
    engine->seconds(3.1);
    EXPECT_EQ(engine->activeSceneName(), "InfiniteRoll01");
}

TEST_F(MainMenuTest, TipsAreDrawnEvenlyFromAllSeven) {
    openMenu(logins(1));
    // A fixed seed gives the same draws on each run, so the test cannot fail by chance now and
    // then.
    engine->random.setSeed(20240607);
    MainMenuManager& m = menu();
    std::map<std::string, int> seen;
    const int draws = 1400;
    for (int i = 0; i < draws; ++i) {
        // Each call draws a new tip at once. No frame runs in between, so the menu stays loaded
        // throughout.
        m.StartInfiniteGame("InfiniteRoll");
        seen[m.tipsText->text]++;
    }
    ASSERT_EQ(seen.size(), 7u);
    for (const char* tip : MainMenuManager::kTips) {
        SCOPED_TRACE(tip);
        // 1400 draws over 7 tips give 200 each, with a standard deviation of about 13. The limits
        // lie 60 away, over four deviations, so they catch a skewed draw without being touchy.
        EXPECT_GT(seen[tip], 140);  // 200 expected each
        EXPECT_LT(seen[tip], 260);
    }
}

TEST_F(MainMenuTest, TheLevelSelectorOpensAndClosesThroughItsAnimation) {
    openMenu(logins(1));
    MainMenuManager& m = menu();
    EXPECT_FALSE(m.levelsScroller->activeSelf());
    press("MainMenuManager.ActivateLevelCanvas");
    EXPECT_TRUE(m.levelsScroller->activeSelf());
    EXPECT_FALSE(m.levelerScrollerActivatorButton->activeSelf());
    m.ActivateLevelCanvas();  // already open: only the log line
    // Counted before the selector is closed. The second call is still logged, which is why there
    // are two lines after one opening.
    EXPECT_EQ(logCount("Activated"), 2);

    press("MainMenuManager.DeActivateLevelCanvas");
    EXPECT_TRUE(m.levelScrollerAnimator->getBool("Deactive"));
    EXPECT_TRUE(m.levelerScrollerActivatorButton->activeSelf());
    // The closing animation plays first: the selector is still active at 0.25 s and off by 0.35 s.
    engine->seconds(0.25);
    EXPECT_TRUE(m.levelsScroller->activeSelf());
    engine->seconds(0.1);
    EXPECT_FALSE(m.levelsScroller->activeSelf());
    m.DeActivateLevelCanvas();  // already closed
    EXPECT_EQ(logCount("DeActivated"), 2);
}

// Cards placed by hand on a 2000-pixel-wide screen (one pixel per canvas unit): the centre
// band is [660, 1340].
class CardFocusTest : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        engine->input.setScreenSize(2000, 1080);
        openMenu(logins(1));
        // Otherwise the strip would move its content during the frame, and the cards would not be
        // where the test put them.
        strip().enabled = false;  // no gliding strip
    }
    LevelScroller& strip() { return *menu().levelsScroller->getComponent<LevelScroller>(); }
    dr::RectTransform& card(dr::Ref<dr::Button>& b) { return *b->gameObject().getComponent<dr::RectTransform>(); }
    // Puts each card's centre at a screen x, runs a frame and says which card has focus.
    std::string focusWith(float forestX, float desertX) {
        MainMenuManager& m = menu();
        // With the content at 0, a card's position counts from the screen's centre at x = 1000. A
        // wanted screen x of 660 is therefore written as -340.
        strip().content->position.x = 0;
        card(m.forestButton).position.x = forestX - 1000;
        card(m.desertButton).position.x = desertX - 1000;
        // Neither the focused size of 900 by 540 nor the unfocused one of 800 by 480, so whichever
        // size is found after the frame was set by that frame.
        card(m.forestButton).size = card(m.desertButton).size = {850, 510};
        engine->frames(1);
        // Both cards have to agree, one grown and the other shrunk. Any other pair of sizes ends
        // up as "none".
        if (card(m.forestButton).size == dr::Vec2{900, 540} && card(m.desertButton).size == dr::Vec2{800, 480})
            return "forest";
        if (card(m.desertButton).size == dr::Vec2{900, 540} && card(m.forestButton).size == dr::Vec2{800, 480})
            return "desert";
        return "none";
    }
};

TEST_F(CardFocusTest, TheCardInTheCentreBandGrowsTheForestFirstAndTheEdgesCount) {
    // The desert card is parked at 3000, far outside the band, so that only the forest card's
    // place matters.
    EXPECT_EQ(focusWith(660, 3000), "forest");
    EXPECT_EQ(focusWith(1340, 3000), "forest");
    // Half a pixel outside the left edge the forest loses its focus, while the desert card exactly
    // on the right edge has it.
    EXPECT_EQ(focusWith(659.5f, 1340), "desert");
    EXPECT_EQ(focusWith(1340.5f, 660), "desert");
    // With both cards in the band the forest wins.
    EXPECT_EQ(focusWith(1000, 1000), "forest");
    EXPECT_EQ(focusWith(0, 1341), "none");
}

TEST_F(CardFocusTest, OnlyTheFocusedPreviewKeepsPlayingAndOnlyWhileTheSelectorIsOpen) {
    MainMenuManager& m = menu();
    focusWith(1000, 2000);
    // The card is in focus, but the selector has not been opened yet.
    EXPECT_FALSE(m.forestVideo->isPlaying());  // selector closed
    press("MainMenuManager.ActivateLevelCanvas");
    focusWith(1000, 2000);
    EXPECT_TRUE(m.forestVideo->isPlaying());
    focusWith(0, 1000);
    EXPECT_TRUE(m.desertVideo->isPlaying());
    // Losing focus does not stop a preview at once, so for a moment both are playing.
    EXPECT_TRUE(m.forestVideo->isPlaying());
    // The cards stay where they are; only time passes, and the preview that lost focus stops
    // within it.
    engine->seconds(0.55);
    EXPECT_TRUE(m.desertVideo->isPlaying());
    EXPECT_FALSE(m.forestVideo->isPlaying());
}

TEST_F(MainMenuTest, TheArrowsBringTheDesertCardToTheCentre) {
    openMenu(logins(1));
    press("MainMenuManager.ActivateLevelCanvas");
    press("LevelScroller.ScrollRight");
    // Gives the strip time to glide to the next card and come to rest.
    engine->seconds(1.5);
    MainMenuManager& m = menu();
    EXPECT_TRUE(m.inCentreBand(*m.desertButton));
    EXPECT_FALSE(m.inCentreBand(*m.forestButton));
    EXPECT_TRUE(m.desertVideo->isPlaying());
    press("LevelScroller.ScrollLeft");
    engine->seconds(1.5);
    EXPECT_TRUE(m.inCentreBand(*m.forestButton));
}

TEST_F(MainMenuTest, TheArrowsShowOnlyWhereTheyLeadAndTheLockCoversTheDesertCardAtEverySize) {
    openMenu(logins(1));
    press("MainMenuManager.ActivateLevelCanvas");
    engine->seconds(0.5);
    auto& strip = *menu().levelsScroller->getComponent<LevelScroller>();
    dr::GameObject* previous = strip.previousArrow.get();
    dr::GameObject* next = strip.nextArrow.get();
    ASSERT_TRUE(previous && next);
    // The strip begins at its first card, so there is nothing to go back to.
    EXPECT_FALSE(previous->activeSelf());
    EXPECT_TRUE(next->activeSelf());
    press("LevelScroller.ScrollRight");
    engine->seconds(1.5);
    EXPECT_TRUE(previous->activeSelf());
    EXPECT_FALSE(next->activeSelf());

    MainMenuManager& m = menu();
    dr::GameObject& lock = *m.lvl2Lock;
    // The requirement is written on the lock itself.
    dr::GameObject* requirement = engine->find("DesertRequermentText");
    ASSERT_NE(requirement, nullptr);
    // As a child of the lock, the text moves and disappears together with it.
    EXPECT_EQ(requirement->transform.parent(), &lock.transform);
    // The same number at which the desert opens; the two must be changed together.
    EXPECT_NE(requirement->getComponent<dr::Text>()->text.find("6500"), std::string::npos);
    // The first element names the type, which lets the others be written as bare braces.
    for (auto [w, h] : {std::pair{1280, 720}, {800, 480}, {2340, 1080}}) {
        engine->input.setScreenSize(w, h);
        // A new screen size changes the layout, so the strip gets time to settle before the cards
        // are measured.
        engine->seconds(1.5);
        dr::ScreenRect card = m.desertButton->gameObject().getComponent<dr::RectTransform>()->screenRect();
        dr::ScreenRect cover = lock.getComponent<dr::RectTransform>()->screenRect();
        EXPECT_NEAR(cover.min.x, card.min.x, 0.01f) << w << "x" << h;
        EXPECT_NEAR(cover.max.y, card.max.y, 0.01f) << w << "x" << h;
        // The centred card is whole on the screen and its neighbour wholly off it.
        EXPECT_GE(card.min.x, 0) << w << "x" << h;
        EXPECT_LE(card.max.x, float(w)) << w << "x" << h;
        dr::ScreenRect forest = m.forestButton->gameObject().getComponent<dr::RectTransform>()->screenRect();
        // The neighbour's right edge lies at or beyond the screen's left edge.
        EXPECT_LE(forest.max.x, 0.0f) << w << "x" << h;
    }
}

// Every button a screen shows is wholly inside the screen and its safe margin, none cut by an edge, on phones held
// either way, on a desktop window and on a landscape wider than 2:1.
TEST_F(MainMenuTest, EveryShownButtonStaysInsideTheSafeAreaOnEveryScreenShape) {
    struct Size {
        int width, height;
    };
    struct Screen {
        const char* scene;
        const char* open;  // a button that opens more of the screen, or null
    };
    // The main menu comes three times: as it opens, with the level selector and with the settings.
    for (Screen s : {Screen{"MainMenu", nullptr}, Screen{"MainMenu", "MainMenuManager.ActivateLevelCanvas"},
                     Screen{"MainMenu", "SettingsManager.SettingsMenuActivation"}, Screen{"Garage", nullptr},
                     Screen{"InfiniteRoll", nullptr}}) {
        for (Size z : {Size{390, 844}, Size{844, 390}, Size{1280, 720}, Size{2340, 1080}}) {
            SCOPED_TRACE(std::string(s.scene) + (s.open ? std::string(" + ") + s.open : "") + " at " +
                         std::to_string(z.width) + "x" + std::to_string(z.height));
            // A new game for each of the 20 pairs of screen and size, so that no menu opened in
            // one round is still open in the next.
            startGame();
            // Set before the load, so the scene is laid out for this size from its first frame.
            engine->input.setScreenSize(z.width, z.height);
            load(s.scene);
            engine->seconds(1);
            if (s.open) press(s.open);
            // Lets whatever the button opened finish moving before it is measured.
            engine->seconds(1);
            const dr::UiFrame frame = dr::uiFrame(z.width, z.height);
            int checked = 0;
            for (const dr::UiNode& n : dr::collectUi(*engine, frame)) {
                auto* b = n.object->getComponent<dr::Button>();
                // Buttons that are disabled or practically invisible cannot be seen cut off, so
                // they do not count.
                if (!b || !b->enabled || n.alpha <= 0.01f) continue;
                const dr::ScreenRect& r = n.rest;
                if (r.max.x - r.min.x < 1 || r.max.y - r.min.y < 1) continue;  // unseen back buttons
                // Wholly off screen: a level card further along the strip, scrolled in by the arrows.
                if (r.max.x <= 0 || r.min.x >= float(z.width) || r.max.y <= 0 || r.min.y >= float(z.height)) continue;
                ++checked;
                // Half a pixel of tolerance on each side allows for rounding in the layout.
                EXPECT_GE(r.min.x, frame.safe.min.x - 0.5f) << n.object->name;
                EXPECT_GE(r.min.y, frame.safe.min.y - 0.5f) << n.object->name;
                EXPECT_LE(r.max.x, frame.safe.max.x + 0.5f) << n.object->name;
                EXPECT_LE(r.max.y, frame.safe.max.y + 0.5f) << n.object->name;
            }
            // Without this the test would pass on a screen where all the buttons had been skipped
            // above.
            EXPECT_GT(checked, 0) << "the screen shows buttons";
        }
    }
}

}  // namespace
