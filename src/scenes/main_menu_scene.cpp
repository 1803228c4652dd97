// The main menu, "MainMenu" (build index 0): the menu's buttons, the level selector with
// its two cards and previews, the settings menu, the rate-us prompt, the two free-blood
// offers, the loading screen with its tips, and a camera behind it all.
#include "scenes/build_list.hpp"

#include "menus/app_settings.hpp"
#include "menus/level_scroller.hpp"
#include "menus/main_menu_manager.hpp"
#include "menus/rewarded_ads_button_main_menu.hpp"
#include "menus/rewarded_ads_script1.hpp"
#include "menus/settings_manager.hpp"
#include "platform/ads.hpp"
#include "scenes/ad_film.hpp"
#include "scenes/menu_ui.hpp"
#include "art/ui_icons.hpp"
#include "scenes/level_previews.hpp"
#include "scenes/ui_looks.hpp"
#include "scenes/persistent_objects.hpp"
#include "scenes/settings_panel.hpp"

using namespace menu_ui;

namespace {

constexpr dr::Color kBackground{0.07f, 0.03f, 0.04f, 0.62f};
// The cards are 800 wide, so this leaves 200 units between neighbours.
constexpr float kCardSpacing = 1000;

void buildCamera(dr::Engine& e) {
    dr::GameObject& cam = e.createObject("Main Camera");
    cam.tag = "MainCamera";
    auto& c = cam.addComponent<dr::Camera>();
    c.background = {0.05f, 0.03f, 0.04f, 1};
    // Clears the preview layer's bit and keeps the rest, so this camera leaves the reels' meshes
    // to the reels' own cameras.
    c.cullingMask = ~(1u << looks::kPreviewLayer);
    dr::GameObject& light = e.createObject("Directional Light");
    light.addComponent<dr::Light>().type = dr::LightType::Directional;
    light.transform.setEulerAngles({50, -30, 0});
}

void buildBackground(dr::Engine& e, MainMenuManager& m) {
    dr::GameObject& layer = canvas(e, "BackgroundCanvas", 0).gameObject();
    // The game's world behind the menu: the drum rolling down a forest road, as the forest
    // card's preview shows it, over the whole screen: enlarged and moved right so the
    // drum rolls beside the buttons, not behind them, and the picture's edges stay off screen.
    dr::RectTransform& world = rect(e, "MenuBackdrop", layer, {kCentre, {420, -60}, {1920, 1080}});
    world.fillParent = true;
    // On a 1920 x 1080 screen the picture becomes 3264 x 1836. Moved 420 to the right, its left
    // edge is at 420 - 1632 = -1212, still outside the screen's edge at -960; moved 60 down, its
    // top is at 858, above 540. A smaller scale or a larger shift has to keep both true.
    world.transform().localScale = dr::Vec3{1.7f, 1.7f, 1};
    auto& film = world.gameObject().addComponent<dr::VideoPlayer>();
    // The clip has to be set before showLevelPreview, which finds or builds the reel by this name.
    // The forest card asks for the same clip later and so shares this reel.
    film.clip = "forestPreview";
    looks::showLevelPreview(e, film);
    film.play();
    // A dark veil over it keeps the buttons and titles readable.
    m.backGround = &veil(e, "BackGround", layer, kBackground);
}

// Builds the two free-blood offers. Their buttons go on the menu's layer, but their reward panels
// go on rewardLayer: hiding "AdsButtonMenu" after a reward would otherwise hide the panel that
// announces it.
void buildAdOffers(dr::Engine& e, dr::GameObject& layer, dr::GameObject& rewardLayer) {
    // "AdsButtonMenu" holds both offers; a granted reward hides it whole.
    dr::GameObject& ads = rect(e, "AdsButtonMenu", layer, {kLeft, {60, -40}, {400, 360}, kLeft}).gameObject();

    // Makes one hidden reward panel and returns it with its text, since each offer needs both. The
    // text holds just the opening words, with a space at the end for an amount to follow.
    auto rewardPanel = [&](const std::string& name, float y) -> std::pair<dr::GameObject*, dr::Text*> {
        dr::GameObject& p = panel(e, name, rewardLayer, {kCentre, {0, y}, {760, 200}}, kPanelSolid).gameObject();
        icon(e, name + "Blood", p, {kLeft, {80, 0}, {90, 90}}, "blood", kBlood);
        dr::Text& t = label(e, name + "Text", p, {kCentre, {50, 0}, {560, 120}}, "YOU GOT ", 72, kGold);
        t.bold = true;
        p.setActive(false);
        return {&p, &t};
    };

    // The coin-toss offer, on its own button.
    dr::Button& toss = button(e, "FreeBloodButton", ads, {kTop, {0, 0}, {400, 160}, kTop}, "", "", nullptr, {}, kBlood);
    icon(e, "FreeBloodIcon", toss.gameObject(), {kLeft, {60, 0}, {80, 80}}, "blood", kWhite);
    label(e, "FreeBloodTitle", toss.gameObject(), {kCentre, {40, 24}, {280, 60}}, "FREE BLOOD", 44, kWhite).bold = true;
    label(e, "FreeBloodHint", toss.gameObject(), {kCentre, {40, -30}, {280, 44}}, "watch a video", 32, kGold);
    auto& tossOffer = toss.gameObject().addComponent<RewardedAdsButtonMainMenu>();
    auto [tossPanel, tossText] = rewardPanel("RewardPanelConfirm", 140);
    tossOffer.rewardPanelConfirm = tossPanel;
    tossOffer.rewardAmountext = tossText;

    // The every-fourth-start offer: its button shows 0.3 s after the menu starts, if at all.
    dr::GameObject& holder = e.createObject("RewardedAdsScript1");
    auto& bonus = holder.addComponent<RewardedAdsScript1>();
    dr::Button& bonusButton = button(e, "FreeBloodButton1", ads, {kBottom, {0, 0}, {400, 160}, kBottom}, "",
                                     "RewardedAdsScript1.OnClickShowAds",
                                     on(bonus, [](RewardedAdsScript1& s) { s.OnClickShowAds(app_settings::kRewardedPlacement); }),
                                     app_settings::kRewardedPlacement, kBloodDark);
    icon(e, "FreeBloodIcon1", bonusButton.gameObject(), {kLeft, {60, 0}, {80, 80}}, "blood", kGold);
    label(e, "FreeBloodTitle1", bonusButton.gameObject(), {kCentre, {40, 24}, {280, 60}}, "BONUS BLOOD", 44, kWhite)
        .bold = true;
    label(e, "FreeBloodHint1", bonusButton.gameObject(), {kCentre, {40, -30}, {280, 44}}, "watch a video", 32, kGold);
    bonusButton.gameObject().setActive(false);
    bonus.adsButton = &bonusButton.gameObject();
    // This panel is centred at -100 and the other at 140. Both are 200 high, so 40 units stay free
    // between them and they can show at the same time.
    auto [bonusPanel, bonusText] = rewardPanel("RewardPanelConfirm1", -100);
    bonus.rewardPanelConfirm = bonusPanel;
    bonus.rewardAmountext = bonusText;
}

// Builds the front screen on one canvas, ad offers included, so that switching this canvas affects
// them together. rewardLayer is only passed through to buildAdOffers.
void buildMainButtons(dr::Engine& e, MainMenuManager& m, SettingsManager& s, dr::GameObject& rewardLayer) {
    dr::Canvas& layer = canvas(e, "MainMenuButtonsCanvas", 1);
    m.mainMenuButtonsCanvac = &layer;
    dr::GameObject& root = layer.gameObject();
    label(e, "Title", root, {kTop, {0, -150}, {1400, 170}}, "DRUMROLL", 150, kBlood).bold = true;
    label(e, "Subtitle", root, {kTop, {0, -250}, {1400, 60}}, "roll over the undead", 44, kGrey);

    dr::Button& play = button(e, "PlayButton", root, {kCentre, {0, 40}, {520, 150}}, "PLAY",
                              "MainMenuManager.ActivateLevelCanvas",
                              on(m, [](MainMenuManager& x) { x.ActivateLevelCanvas(); }), {}, kBlood, 72);
    // The manager keeps the play button's object, not the button component, under this name.
    m.levelerScrollerActivatorButton = &play.gameObject();
    button(e, "GarageButton", root, {kCentre, {0, -130}, {440, 120}}, "GARAGE", "MainMenuManager.GoToGarage",
           on(m, [](MainMenuManager& x) { x.GoToGarage(); }), {}, kPanelLight);
    button(e, "SettingsButton", root, {kCentre, {0, -270}, {440, 120}}, "SETTINGS",
           "SettingsManager.SettingsMenuActivation", on(s, [](SettingsManager& x) { x.SettingsMenuActivation(); }), {},
           kPanelLight);
    // Calls QuitGame at once; the question before quitting belongs to the back button made in
    // buildQuitConfirmation.
    button(e, "QuitButton", root, {kBottomRight, {-40, 40}, {260, 100}, kBottomRight}, "QUIT",
           "MainMenuManager.QuitGame", on(m, [](MainMenuManager& x) { x.QuitGame(); }), {}, kPanelLight, 40);
    buildAdOffers(e, root, rewardLayer);
}

// One level card: a button with the level's preview, name and best score.
dr::Button& levelCard(dr::Engine& e, MainMenuManager& m, dr::GameObject& strip, const std::string& name, float x,
                      const std::string& title, const std::string& levelName, const std::string& clip,
                      dr::Ref<dr::VideoPlayer>& video, dr::Ref<dr::Text>& bestScore) {
    // levelName is captured by value on purpose: the parameter refers to a temporary string made
    // from the caller's literal, which is gone by the time the card is pressed.
    dr::Button& card = button(e, name, strip, {kCentre, {x, 0}, {800, 480}}, "", "MainMenuManager.StartInfiniteGame",
                              on(m, [levelName](MainMenuManager& x) { x.StartInfiniteGame(levelName); }), levelName,
                              kPanelLight);
    dr::GameObject& c = card.gameObject();
    auto& player = rect(e, name + "Video", c, {kTop, {0, -24}, {740, 360}, kTop}).gameObject().addComponent<dr::VideoPlayer>();
    // Set before showLevelPreview, which picks the reel by it.
    player.clip = clip;
    looks::showLevelPreview(e, player);
    // video and bestScore are references to the manager's own fields, so these assignments hand
    // the card's widgets to the manager without this function knowing which level it builds.
    video = &player;
    label(e, name + "Title", c, {kBottomLeft, {36, 20}, {360, 70}, kBottomLeft}, title, 54, kWhite,
          dr::TextAlign::Left)
        .bold = true;
    bestScore = &label(e, name + "BestScore", c, {kBottomRight, {-36, 20}, {360, 70}, kBottomRight}, "best Socre: 0",
                       38, kGold, dr::TextAlign::Right);
    return card;
}

// Builds the level screen: a fixed frame with title, arrows and back button, and inside it a
// content object that carries the cards. The manager gets the pieces it shows, animates or fills
// in, the scroller gets those it moves, and the screen is switched off at the end.
void buildLevelSelector(dr::Engine& e, MainMenuManager& m) {
    dr::Canvas& layer = canvas(e, "LevelsCanvas", 2);
    m.levelesCanvac = &layer;
    // The whole screen: the title at its top, the back button in its corner, at any aspect.
    dr::RectTransform& scrollerRect = rect(e, "LevelsScroller", layer.gameObject(), {kCentre, {0, 0}, {1920, 1080}});
    scrollerRect.fillParent = true;
    dr::GameObject& scroller = scrollerRect.gameObject();
    m.levelsScroller = &scroller;
    m.levelScrollerAnimator = &animator(scroller, "panel");
    auto& strip = scroller.addComponent<LevelScroller>();

    veil(e, "LevelsBackdrop", scroller, {0.03f, 0.02f, 0.02f, 0.94f});
    label(e, "LevelsTitle", scroller, {kTop, {0, -150}, {1200, 100}}, "CHOOSE A LEVEL", 80, kWhite).bold = true;

    // Only an anchor for the cards, so its own 10 x 10 size doesn't matter. The cards stand at 0
    // and 1000 within it, and moving it moves both, together with the lock.
    dr::RectTransform& content = rect(e, "LevelsContent", scroller, {kCentre, {0, 20}, {10, 10}});
    strip.content = &content;
    strip.cardSpacing = kCardSpacing;
    // Has to equal the number of entries in strip.cards below; a third level means changing both,
    // along with its card's position.
    strip.cardCount = 2;
    dr::GameObject& cards = content.gameObject();
    m.forestButton = &levelCard(e, m, cards, "ForestButton", 0, "FOREST", "InfiniteRoll", "forestPreview",
                                m.forestVideo, m.bestScoreForest);
    dr::Button& desert = levelCard(e, m, cards, "DesertButton", kCardSpacing, "DESERT", "InfiniteRoll01",
                                   "desertPreview", m.desertVideo, m.bestScoreDesert);
    m.desertButton = &desert;
    // Listed from left to right, in the order of the cards' positions.
    strip.cards = {m.forestButton->gameObject().getComponent<dr::RectTransform>(),
                   desert.gameObject().getComponent<dr::RectTransform>()};
    // The same value as cardSpacing, so the spacing starts at its minimum.
    strip.minCardSpacing = kCardSpacing;
    // The lock covers the whole card, at whatever size the menu gives it, until the forest
    // best score reaches 6500; it says so itself, and pulses when the locked card is tapped.
    dr::Image& lockImage = panel(e, "lvl2Lock", desert.gameObject(), {kCentre, {0, 0}, {800, 480}}, {0.02f, 0.02f, 0.03f, 0.86f});
    // panel returns the image, so the rectangle has to be fetched from the same object before it
    // can be set to fill the card.
    dr::RectTransform& lockRect = *lockImage.gameObject().getComponent<dr::RectTransform>();
    lockRect.fillParent = true;
    dr::GameObject& lock = lockRect.gameObject();
    icon(e, "LockIcon", lock, {kCentre, {0, 95}, {130, 130}}, "lock", kWhite);
    label(e, "LockText", lock, {kCentre, {0, -10}, {700, 70}}, "LOCKED", 60, kWhite).bold = true;
    dr::Text& requirement = label(e, "DesertRequermentText", lock, {kCentre, {0, -100}, {740, 110}},
                                  "Reach a best score of 6500\nin the forest to unlock the desert", 40, kGold);
    requirement.bold = true;
    m.lvl2Lock = &lock;
    // The animator is on the requirement text alone, so the pulse moves those two lines and leaves
    // the lock icon and the dark cover still.
    m.desertRequermentText = &animator(requirement.gameObject(), "gain");

    // The arrows are children of the scroller and not of the content, so they stay in place while
    // the cards move. The scroller keeps their objects, not their buttons.
    strip.previousArrow = &button(e, "ScrollLeftButton", scroller, {kLeft, {80, 20}, {120, 200}, kLeft}, "<",
                                  "LevelScroller.ScrollLeft", on(strip, [](LevelScroller& x) { x.ScrollLeft(); }), {},
                                  kPanelLight, 90)
                               .gameObject();
    strip.nextArrow = &button(e, "ScrollRightButton", scroller, {kRight, {-80, 20}, {120, 200}, kRight}, ">",
                              "LevelScroller.ScrollRight", on(strip, [](LevelScroller& x) { x.ScrollRight(); }), {},
                              kPanelLight, 90)
                           .gameObject();
    button(e, "LevelsBackButton", scroller, {kBottomLeft, {40, 40}, {260, 100}, kBottomLeft}, "BACK",
           "MainMenuManager.DeActivateLevelCanvas", on(m, [](MainMenuManager& x) { x.DeActivateLevelCanvas(); }), {},
           kPanelLight, 40)
        .back = true;
    // Switched off last, once the fields are filled. LevelsCanvas itself stays on, so showing the
    // selector depends on this object and not just on the canvas.
    scroller.setActive(false);
}

// Builds the settings window on a canvas that starts disabled, unlike the level selector, whose
// object is switched off instead. The panel inside stays active, so enabling the canvas is enough
// to show it.
void buildSettingsMenu(dr::Engine& e, SettingsManager& s) {
    dr::Canvas& layer = canvas(e, "SettingsCanvas", 5, false);
    s.settingsCanvas = &layer;
    dr::GameObject& p =
        panel(e, "SettingsPanel", layer.gameObject(), {kCentre, {0, 0}, settings_panel::kSize}, kPanelSolid).gameObject();
    s.settingsMenuAnimator = &animator(p, "panel");
    label(e, "SettingsTitle", p, {kTop, {0, -80}, {900, 100}}, "SETTINGS", 80, kWhite).bold = true;
    // The rows are built by the shared settings_panel code, bound to this manager by controlsOf.
    // What comes back is the four switches, which the manager needs so that it can reach their
    // buttons.
    const settings_panel::Switches sw =
        settings_panel::rows(e, p, settings_panel::controlsOf(s, "", "SettingsManager"));
    s.swipeButton = sw.swipe;
    s.buttonsButton = sw.buttons;
    s.BehindCameraButton = sw.behind;
    s.sideCameraButton = sw.side;
    button(e, "SettingsCloseButton", p, {kBottom, {0, 50}, {360, 110}, kBottom}, "CLOSE",
           "SettingsManager.SettingsMenuDeActivation", on(s, [](SettingsManager& x) { x.SettingsMenuDeActivation(); }))
        .back = true;
    // The manager gets both pictures here, so it can redraw a switch without loading anything
    // itself.
    s.onSwitchSprite = switchOnSprite();
    s.offSwitchSprite = switchOffSprite();
}

// Builds the rate-us prompt with its three answers. The canvas stays enabled and the panel is what
// is switched off, so the manager shows the prompt through rateUsPanel.
void buildRateUs(dr::Engine& e, MainMenuManager& m) {
    dr::GameObject& layer = canvas(e, "RateUsCanvas", 6).gameObject();
    dr::GameObject& p = panel(e, "RateUsPanel", layer, {kCentre, {0, 0}, {1000, 560}}, kPanelSolid).gameObject();
    m.rateUsPanel = &p;
    m.rateUsAnim = &animator(p, "panel");
    label(e, "RateUsTitle", p, {kTop, {0, -80}, {900, 90}}, "ENJOYING DRUMROLL?", 70, kGold).bold = true;
    label(e, "RateUsText", p, {kTop, {0, -190}, {900, 110}}, "Rate us in the store and tell us what you think!", 42,
          kWhite);
    button(e, "RateNowButton", p, {kBottom, {-300, 70}, {280, 110}, kBottom}, "RATE NOW", "MainMenuManager.RateNow",
           on(m, [](MainMenuManager& x) { x.RateNow(); }), {}, kBlood, 40);
    // LATER is the answer tied to the back action, so leaving the prompt that way neither opens
    // the store nor turns the question off. The buttons are 280 wide and 300 apart, which leaves
    // 20 units between them.
    button(e, "RateLaterButton", p, {kBottom, {0, 70}, {280, 110}, kBottom}, "LATER", "MainMenuManager.RateLater",
           on(m, [](MainMenuManager& x) { x.RateLater(); }), {}, kPanelLight, 40)
        .back = true;
    button(e, "RateDontAskButton", p, {kBottom, {300, 70}, {280, 110}, kBottom}, "DON'T ASK",
           "MainMenuManager.RateDontAsk", on(m, [](MainMenuManager& x) { x.RateDontAsk(); }), {}, kPanelLight, 40);
    p.setActive(false);
}

// Escape on the menu's front screen asks before it quits the game. The question's layer
// sits over the menu; the front screen holds an unseen back button that opens it.
void buildQuitConfirmation(dr::Engine& e, MainMenuManager& m, dr::Canvas& menuLayer) {
    dr::Canvas& layer = canvas(e, "QuitConfirmCanvas", 9, false);
    // The two lambdas below outlive this function, so they hold this reference by value and test
    // it before use; a plain reference to the local variable would dangle.
    dr::Ref<dr::Canvas> layerRef(&layer);
    dr::GameObject& root = layer.gameObject();
    veil(e, "QuitConfirmBackdrop", root, {0, 0, 0, 0.6f});
    dr::GameObject& p = panel(e, "QuitConfirmPanel", root, {kCentre, {0, 0}, {900, 440}}, kPanelSolid).gameObject();
    label(e, "QuitConfirmTitle", p, {kTop, {0, -70}, {800, 90}, kTop}, "QUIT DRUMROLL?", 70, kWhite).bold = true;
    label(e, "QuitConfirmText", p, {kTop, {0, -170}, {800, 60}, kTop}, "Your progress is saved.", 40, kGrey);
    button(e, "QuitConfirmQuit", p, {kBottom, {-180, 50}, {300, 110}, kBottom}, "QUIT", "MainMenuManager.QuitGame",
           on(m, [](MainMenuManager& x) { x.QuitGame(); }), {}, kBlood, 44);
    // Closing needs no manager: the lambda disables the canvas, and that hides the backdrop, the
    // panel and both buttons at once. As the back button of this layer, a second Escape means
    // stay, not quit.
    button(e, "QuitConfirmStay", p, {kBottom, {180, 50}, {300, 110}, kBottom}, "STAY", "QuitConfirm.Close",
           [layerRef] {
               if (layerRef) layerRef->enabled = false;
           },
           {}, kPanelLight, 44)
        .back = true;

    // Zero size and a fully transparent colour leave nothing to see or tap, so the back action is
    // what reaches it. It sits on the menu's own canvas and not on the question's, which is
    // disabled while there is something to open.
    dr::Button& ask = button(e, "QuitAskButton", menuLayer.gameObject(), {kCentre, {0, 0}, {0, 0}}, "", "QuitConfirm.Open",
                             [layerRef] {
                                 if (layerRef) layerRef->enabled = true;
                             },
                             {}, {0, 0, 0, 0});
    ask.back = true;
}

// Two switches guard the tips: the canvas starts disabled and the tips panel inside it starts
// inactive. Enabling the canvas alone shows "LOADING..." without a tip.
void buildLoadingScreen(dr::Engine& e, MainMenuManager& m) {
    dr::Canvas& layer = canvas(e, "LoadingCanvas", 8, false);
    m.loadingCanvac = &layer;
    dr::GameObject& root = layer.gameObject();
    veil(e, "LoadingBackdrop", root, {0.02f, 0.01f, 0.01f, 0.96f});
    label(e, "LoadingText", root, {kCentre, {0, 120}, {1200, 130}}, "LOADING...", 110, kBlood).bold = true;
    dr::GameObject& tips = panel(e, "TipsPanel", root, {kBottom, {0, 140}, {1600, 240}, kBottom}, kPanel).gameObject();
    label(e, "TipsTitle", tips, {kTop, {0, -20}, {1500, 60}, kTop}, "TIP", 44, kGold).bold = true;
    // Empty until a tip is chosen; the manager holds the text and its panel separately, so it can
    // fill in the one before showing the other.
    m.tipsText = &label(e, "TipsText", tips, {kCentre, {0, -25}, {1500, 140}}, "", 44, kWhite);
    m.tipsPanel = &tips;
    tips.setActive(false);
}

}  // namespace

// The order matters in three places. Both managers come before the screens that bind buttons to
// them; the reward canvas comes before buildMainButtons, which passes it on to the ad offers; and
// buildQuitConfirmation comes after buildMainButtons, which sets the mainMenuButtonsCanvac
// dereferenced here.
void buildMainMenuScene(dr::Engine& e) {
    buildPersistentObjects(e);
    buildCamera(e);
    auto& m = e.createObject("MainMenuManager").addComponent<MainMenuManager>();
    auto& s = e.createObject("SettingsManager").addComponent<SettingsManager>();
    buildBackground(e, m);
    // Canvas 7, above the menu's buttons on 1 and below the loading screen on 8, so a reward panel
    // covers the menu but is itself covered while loading.
    dr::GameObject& rewardLayer = canvas(e, "RewardCanvas", 7).gameObject();
    buildMainButtons(e, m, s, rewardLayer);
    buildLevelSelector(e, m);
    buildSettingsMenu(e, s);
    buildRateUs(e, m);
    buildQuitConfirmation(e, m, *m.mainMenuButtonsCanvac.get());
    buildLoadingScreen(e, m);
    ad_film::build(e);
}
