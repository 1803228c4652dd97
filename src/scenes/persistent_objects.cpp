#include "scenes/persistent_objects.hpp"

#include "art/art_library.hpp"
#include "core/player_data.hpp"
#include "menus/top_bar.hpp"
#include "scenes/menu_ui.hpp"

using namespace menu_ui;

namespace {

struct TopBarLabels {
    dr::Text* totalCoins = nullptr;
    dr::Text* bestScore = nullptr;
    dr::GameObject* bestScoreObject = nullptr;
};

// "TopBarCanvac": the blood balance at the top right of every scene, and under it the best
// score of the level being played (shown in run scenes only, by PlayerData).
TopBarLabels buildTopBar(dr::Engine& e) {
    dr::Canvas& layer = canvas(e, "TopBarCanvac", 50);
    dr::GameObject& root = layer.gameObject();
    root.addComponent<TopBar>();

    // Kept narrow: the run HUD's ammo count sits just left of it and its pause button below.
    TopBarLabels out;
    dr::GameObject& balance = panel(e, "TopBarPanel", root, {kTopRight, {-20, -24}, {230, 84}, kTopRight}).gameObject();
    icon(e, "BloodIcon", balance, {kLeft, {38, 0}, {50, 50}}, "blood", kBlood);
    out.totalCoins = &label(e, "TotalCoinsText", balance, {kLeft, {72, 0}, {150, 70}, kLeft}, "0", 46, kGold,
                            dr::TextAlign::Left);
    out.totalCoins->bold = true;

    dr::GameObject& best = panel(e, "BestScore", root, {kTopRight, {-20, -114}, {230, 56}, kTopRight}).gameObject();
    label(e, "BestScoreTitle", best, {kLeft, {16, 0}, {80, 44}, kLeft}, "BEST", 28, kGrey, dr::TextAlign::Left);
    out.bestScore = &label(e, "BestScoreText", best, {kRight, {-16, 0}, {130, 48}, kRight}, "0", 36, kWhite,
                           dr::TextAlign::Right);
    out.bestScoreObject = &best;
    return out;
}

}  // namespace

void buildPersistentObjects(dr::Engine& e) {
    // A survivor from an earlier scene already plays the music; this scene's copy gives way
    // at creation and must not start a second one in the meantime.
    const bool survivorExists = bool(PlayerData::Instance(e));

    dr::GameObject& holder = e.createObject("PlayerData");
    auto& data = holder.addComponent<PlayerData>();
    auto& music = holder.addComponent<dr::AudioSource>();
    music.clip = dr::art::sound("mainMusic");
    music.loop = true;
    music.volume = 1;
    music.playOnStart = !survivorExists;

    TopBarLabels labels = buildTopBar(e);
    data.totalCoinsText = labels.totalCoins;
    data.bestScoreText = labels.bestScore;
    data.bestScoreTextObject = labels.bestScoreObject;
}
