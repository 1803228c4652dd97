/*
 * Fills the menu from the player data, follows which level card is centred, and leaves for a level
 * or the garage. The data is looked up in a delayed sequence, so playerData is empty at first and
 * handlers must check it. onFrame sizes the cards and starts previews, while sequences do the
 * delayed steps: stopping the other clip, hiding the selector, loading the level. Both ways out go
 * through menuHandOff, which swaps the menu's canvases for the loading one.
 */
#include "menus/main_menu_manager.hpp"

#include "core/player_data.hpp"
#include "menus/app_settings.hpp"
#include "platform/math.hpp"

#include <cstdio>

namespace {

// "best Socre: " and the score as a whole number, halves to the even neighbour.
std::string bestScoreLabel(float score) {
    char buf[64];
    // A score of 6500.5 shows as 6500 and 6501.5 as 6502. Adding 0.0 makes the argument a double,
    // as %.0f needs, and turns a negative zero into plain 0. Even the largest float has 39 digits,
    // so it fits the buffer.
    std::snprintf(buf, sizeof buf, "%.0f", dr::roundHalfEven(score) + 0.0);
    return std::string("best Socre: ") + buf;
}

constexpr dr::Vec2 kCentredCardSize{900, 540};
constexpr dr::Vec2 kSideCardSize{800, 480};

}  // namespace

const std::array<const char*, 7> MainMenuManager::kTips = {
    "Dieing fast!! Try upgrading rotating edges to recover move heath from zombies",
    "Wooden crates won't harm you. They Have upgrades zombie blood",
    "Upggrade your booster to reach zombies faster",
    "Upgrade your main roller to get more speed and health",
    "Collecting a power up or killing a zombie!! You can use your gun to get both",
    "At some level health drainage can't kill you. Upgrade your machine regularly",
    "Health draining by time. Kill zombies to keep going",
};

void MainMenuManager::onCreate() { startSequence(GettingPlayerDataDelay()); }

dr::Sequence MainMenuManager::GettingPlayerDataDelay() {
    co_await dr::waitGameSeconds(0.2);
    if (auto* o = engine().find("PlayerData")) playerData = o->getComponent<PlayerData>();
    if (!playerData) {
        engine().log.warning("MainMenuManager: no PlayerData found");
        co_return;
    }
    if (bestScoreForest) bestScoreForest->text = bestScoreLabel(playerData->bestScoreValueLV1);
    if (bestScoreDesert) bestScoreDesert->text = bestScoreLabel(playerData->bestScoreValueLV2);
    // Recomputed at every menu start; the next save keeps it.
    if (playerData->bestScoreValueLV1 >= kDesertUnlockScore) playerData->LV2Unllocked = true;
    // The flag is set at 6500 or more and not cleared here, so an unlocked level stays open
    // whatever the score.
    if (playerData->LV2Unllocked && lvl2Lock) lvl2Lock->setActive(false);

    const PlayerData& p = *playerData;
    // Asks at 6, 12, 18 logins and so on; 0 also divides by 6, so the lower bound keeps it out.
    if (p.loginTimes % 6 == 0 && p.loginTimes >= 2 && !p.temperoryStopRateUs && !p.rateDontAsk) {
        co_await dr::waitGameSeconds(2);
        if (rateUsPanel) rateUsPanel->setActive(true);
    }
}

bool MainMenuManager::inCentreBand(const dr::Button& card) const {
    auto* rect = card.gameObject().getComponent<dr::RectTransform>();
    if (!rect) return false;
    dr::ScreenRect r = rect->screenRect();
    // The card's pivot point is tested, not its edges: on a 1000-pixel screen it must lie from 330
    // to 670.
    double x = double(r.min.x) + double(rect->pivot.x) * double(r.max.x - r.min.x);
    int w = engine().input.screenWidth();
    int c = w / 2;
    return x >= double(c) - 0.17 * double(w) && x <= double(c) + 0.17 * double(w);
}

void MainMenuManager::onFrame() {
    if (!forestButton || !desertButton) return;
    // The forest card wins when both are in the band; with neither in it, the sizes stay as they
    // were.
    if (inCentreBand(*forestButton))
        focusCard(*forestButton, *desertButton, forestVideo.get(), "forest");
    else if (inCentreBand(*desertButton))
        focusCard(*desertButton, *forestButton, desertVideo.get(), "desert");
}

void MainMenuManager::focusCard(dr::Button& centred, dr::Button& other, dr::VideoPlayer* video, const char* source) {
    if (auto* r = centred.gameObject().getComponent<dr::RectTransform>()) r->size = kCentredCardSize;
    if (auto* r = other.gameObject().getComponent<dr::RectTransform>()) r->size = kSideCardSize;
    // This runs every frame while a card is centred, so the isPlaying test keeps the clip from
    // restarting and stop sequences from piling up.
    if (video && !video->isPlaying() && levelsScroller && levelsScroller->activeSelf()) {
        video->play();
        startSequence(VideoStopDelay(source));
    }
}

// The source names the centred card and the other card's clip is stopped. It is taken by value
// because the sequence outlives the call.
dr::Sequence MainMenuManager::VideoStopDelay(std::string source) {
    co_await dr::waitGameSeconds(0.5);
    if (source == "forest" && desertVideo) desertVideo->stop();
    if (source == "desert" && forestVideo) forestVideo->stop();
}

void MainMenuManager::ActivateLevelCanvas() {
    engine().log.info("Activated");
    if (levelsScroller && !levelsScroller->activeSelf()) {
        levelsScroller->setActive(true);
        if (levelerScrollerActivatorButton) levelerScrollerActivatorButton->setActive(false);
    }
}

void MainMenuManager::DeActivateLevelCanvas() {
    engine().log.info("DeActivated");
    if (levelsScroller && levelsScroller->activeSelf()) {
        if (levelScrollerAnimator) levelScrollerAnimator->setBool("Deactive", true);
        if (levelerScrollerActivatorButton) levelerScrollerActivatorButton->setActive(true);
        startSequence(LevelDeactivationDelay());
    }
}

dr::Sequence MainMenuManager::LevelDeactivationDelay() {
    // The selector stays active meanwhile, since switching it off at once would cut the closing
    // animation short.
    co_await dr::waitGameSeconds(0.3);
    if (levelsScroller) levelsScroller->setActive(false);
}

void MainMenuManager::menuHandOff() {
    if (mainMenuButtonsCanvac) mainMenuButtonsCanvac->enabled = false;
    if (auto* o = engine().find("TopBarCanvac")) topBarCanvac = o->getComponent<dr::Canvas>();
    if (topBarCanvac) topBarCanvac->enabled = false;
    if (backGround) backGround->color.a = 0.1f;
    if (levelesCanvac) levelesCanvac->enabled = false;
    if (loadingCanvac) loadingCanvac->enabled = true;
}

void MainMenuManager::showTip() {
    if (tipsPanel) tipsPanel->setActive(true);
    int draw = engine().random.range(0, int(kTips.size()));
    if (tipsText) tipsText->text = kTips[std::size_t(draw)];
}

void MainMenuManager::StartInfiniteGame(const std::string& levelName) {
    if (levelName == "InfiniteRoll") {
        startSequence(LevelLoadingDelay("InfiniteRoll"));
    } else if (levelName == "InfiniteRoll01") {
        // Player data not found yet counts as locked. The return comes before menuHandOff, so a
        // refused player keeps a working menu.
        if (!playerData || !playerData->LV2Unllocked) {
            if (desertRequermentText) desertRequermentText->setTrigger("Trigger");
            return;
        }
        startSequence(LevelLoadingDelay("InfiniteRoll01"));
    } else {
        return;
    }
    menuHandOff();
    showTip();
}

dr::Sequence MainMenuManager::LevelLoadingDelay(std::string levelName) {
    // StartInfiniteGame puts up the loading canvas and the tip right after starting this, so the
    // tip can be read before the load begins.
    co_await dr::waitGameSeconds(3);
    engine().loadSceneAsync(levelName);
}

void MainMenuManager::GoToGarage() {
    engine().loadSceneAsync(2);
    menuHandOff();
}

void MainMenuManager::QuitGame() { engine().quit(); }

void MainMenuManager::RateNow() {
    if (rateUsAnim) rateUsAnim->setBool("Close", true);
    engine().platform().openURL("market://details?id=" + app_settings::storePackage(engine()));
    // With 6 or 12 logins nothing is stored, so the question can return; from 14 on, opening the
    // store page ends it for good.
    if (playerData && playerData->loginTimes >= 14) {
        playerData->rateDontAsk = true;
        playerData->SavePlayerData();
    }
}

void MainMenuManager::RateLater() {
    if (rateUsAnim) rateUsAnim->setBool("Close", true);
    if (playerData) playerData->temperoryStopRateUs = true;
}

void MainMenuManager::RateDontAsk() {
    if (playerData) {
        playerData->rateDontAsk = true;
        playerData->SavePlayerData();
    }
    if (rateUsAnim) rateUsAnim->setBool("Close", true);
}
