// The run's HUD: "UIManager", "DistanceCalculator" and the screen layers: the top strip
// (score, kills, bars, ammo, the blood-drop icon), the mobile controls, the pause menu, the
// death screen and the empty-supply dialog. Layout in canvas units on the 1920 x 1080
// reference, every rectangle anchored to the edge it belongs to.
#include "scenes/run_scene.hpp"

#include "hud/distance_calculator.hpp"
#include "hud/ui_manager.hpp"
#include "scenes/menu_ui.hpp"
#include "vehicle/main_roller.hpp"
#include "vehicle/main_weapon.hpp"

#include <string>

namespace {

using menu_ui::Place;
namespace ui = menu_ui;

// Layer order: the HUD under the controls, the dialog over both, menus on top.
constexpr int kHudOrder = 10;
constexpr int kControlsOrder = 11;
constexpr int kDialogOrder = 12;
constexpr int kPauseOrder = 20;
// The death screen covers the persistent top bar (50) too: its best score and balance go
// on counting while the drum coasts, and the results panel says what counts.
constexpr int kDeathOrder = 60;

// The top strip's bars: 420 long, one under the other from the top-left corner.
constexpr float kBarLength = 420;
constexpr float kBarHeight = 34;
constexpr float kBarRow = 50;  // distance between bar centres
constexpr float kFirstBarY = -45;

// Thumb-sized controls along the bottom edge.
constexpr float kLaneButton = 230;
constexpr float kBoostButton = 260;
constexpr float kFireButton = 220;
constexpr float kMargin = 50;

const dr::Color kHealthGreen{0, 255, 0, 1};  // the health bar's band colours are raw numbers
const dr::Color kFuelColour{0.95f, 0.6f, 0.1f, 1};
const dr::Color kBoostColour{0.25f, 0.6f, 1, 1};
const dr::Color kBarBack{0, 0, 0, 0.55f};

struct Bar {
    dr::Image* fill = nullptr;
    dr::Text* amount = nullptr;
    dr::GameObject* holder = nullptr;
};

// An icon, a dark bar with a horizontal fill, and the number beside it.
Bar bar(dr::Engine& e, dr::GameObject& parent, const std::string& name, int row, const std::string& iconName,
        dr::Color fillColour, const std::string& caption) {
    const float y = kFirstBarY - kBarRow * float(row);
    Bar b;
    ui::icon(e, name + "Icon", parent, {ui::kTopLeft, {60, y}, {44, 44}}, iconName);
    dr::Image& back = ui::panel(e, name + "Bar", parent, {ui::kTopLeft, {100, y}, {kBarLength, kBarHeight}, {0, 0.5f}}, kBarBack);
    back.cornerRadius = kBarHeight / 2;
    dr::Image& fill = ui::panel(e, name + "Fill", back.gameObject(), {ui::kLeft, {0, 0}, {kBarLength, kBarHeight}, {0, 0.5f}},
                                fillColour);
    fill.fill = dr::FillMethod::Horizontal;
    fill.cornerRadius = kBarHeight / 2;
    b.fill = &fill;
    b.holder = &back.gameObject();
    b.amount = &ui::label(e, name + "Amount", parent, {ui::kTopLeft, {100 + kBarLength + 20, y}, {140, 44}, {0, 0.5f}}, "0", 36,
                          ui::kWhite, dr::TextAlign::Left);
    // The bar's name inside it, so a first look tells health, fuel and boost apart.
    dr::Text& captionText = ui::label(e, name + "Caption", back.gameObject(), {ui::kLeft, {16, 0}, {kBarLength - 32, kBarHeight}, {0, 0.5f}},
                                  caption, 24, {1, 1, 1, 0.92f}, dr::TextAlign::Left);
    captionText.bold = true;
    return b;
}

template <class F>
std::function<void()> call(UIManager& m, F f) {
    dr::Ref<UIManager> ref(&m);
    return [ref, f] {
        if (ref) f(*ref);
    };
}

void buildTopStrip(dr::Engine& e, UIManager& m, dr::GameObject& hud) {
    // Score in the middle of the top edge; its label carries the award flash.
    ui::label(e, "ScoreTitle", hud, {ui::kTop, {0, -35}, {300, 40}}, "SCORE", 30, ui::kGrey);
    dr::Text& score = ui::label(e, "CurrentGameScore", hud, {ui::kTop, {0, -95}, {420, 80}}, "0", 72, ui::kWhite);
    score.bold = true;
    ui::animator(score.gameObject(), "score");
    m.currentGameScoreText = &score;

    Bar health = bar(e, hud, "Health", 0, "heart", kHealthGreen, "HEALTH");
    Bar fuel = bar(e, hud, "Fuel", 1, "fuel", kFuelColour, "FUEL");
    Bar boost = bar(e, hud, "Boost", 2, "bolt", kBoostColour, "BOOST");
    m.healthBarFill = health.fill;
    m.healthAmountText = health.amount;
    m.fuelBarFill = fuel.fill;
    fuel.amount->text = "";  // fuel has no number beside it
    m.boosterFillImage = boost.fill;
    m.boosterAmountText = boost.amount;
    m.healthGainAnimator = &ui::animator(*health.holder, "gain");
    m.boosterGainAnimator = &ui::animator(*boost.holder, "gain");

    // Kills and ammo in a row under the bars; the blood-drop icon the coins fly to sits just
    // left of the persistent top bar's balance (top right).
    const float rowY = kFirstBarY - kBarRow * 3 - 10;
    ui::icon(e, "KillsIcon", hud, {ui::kTopLeft, {60, rowY}, {56, 56}}, "skull");
    m.currnetGameKillsText = &ui::label(e, "KillsText", hud, {ui::kTopLeft, {100, rowY}, {150, 60}, {0, 0.5f}}, "0", 48,
                                        ui::kWhite, dr::TextAlign::Left);
    dr::RectTransform& ammoGroup = ui::rect(e, "Ammo", hud, {ui::kTopLeft, {260, rowY}, {220, 60}, {0, 0.5f}});
    ui::icon(e, "AmmoIcon", ammoGroup.gameObject(), {ui::kLeft, {28, 0}, {56, 56}}, "ammo");
    m.ammoStorageText = &ui::label(e, "AmmoText", ammoGroup.gameObject(), {ui::kLeft, {70, 0}, {150, 60}, {0, 0.5f}}, "0", 48,
                                   ui::kWhite, dr::TextAlign::Left);
    m.ammoGainAnimator = &ui::animator(ammoGroup.gameObject(), "gain");

    // It lies exactly under the balance's own drop in the persistent top bar, so the player
    // sees one drop that the coins fly into and that pulses as they land.
    dr::Image& drop = ui::icon(e, "BloodDropImage", hud, {ui::kTopRight, {-212, -66}, {50, 50}}, "blood", ui::kBlood);
    ui::animator(drop.gameObject(), "gain");
}

void buildMobileControls(RunContext& ctx, UIManager& m) {
    dr::Engine& e = ctx.engine;
    dr::Canvas& layer = ui::canvas(e, "MobileControlsCanvas", kControlsOrder);
    dr::GameObject& root = layer.gameObject();
    m.mobileControlsCanvas = &layer;

    // Lane buttons bottom-left, boost and fire bottom-right; all report as virtual buttons.
    dr::Button& left = ui::button(e, "LeftMove", root, {ui::kBottomLeft, {kMargin, kMargin}, {kLaneButton, kLaneButton}, {0, 0}},
                                  "", "", nullptr, {}, ui::kPanel);
    left.virtualButton = "LeftMove";
    ui::icon(e, "LeftArrow", left.gameObject(), {ui::kCentre, {0, 0}, {120, 120}}, "arrowLeft");
    dr::Button& right = ui::button(e, "RightMove", root,
                                   {ui::kBottomLeft, {kMargin * 2 + kLaneButton, kMargin}, {kLaneButton, kLaneButton}, {0, 0}},
                                   "", "", nullptr, {}, ui::kPanel);
    right.virtualButton = "RightMove";
    ui::icon(e, "RightArrow", right.gameObject(), {ui::kCentre, {0, 0}, {120, 120}}, "arrowRight");
    m.leftMove = &left.gameObject();
    m.RightMove = &right.gameObject();

    dr::Button& boost = ui::button(e, "BoostButton", root, {ui::kBottomRight, {-kMargin, kMargin}, {kBoostButton, kBoostButton}, {1, 0}},
                                   "", "", nullptr, {}, ui::kBloodDark);
    boost.virtualButton = "BoostButton";
    ui::icon(e, "BoostIcon", boost.gameObject(), {ui::kCentre, {0, 0}, {140, 140}}, "bolt");

    const float fireX = -kMargin * 2 - kBoostButton;
    dr::Button& fire = ui::button(e, "ManualFiring", root, {ui::kBottomRight, {fireX, kMargin}, {kFireButton, kFireButton}, {1, 0}},
                                  "", "", nullptr, {}, ui::kBloodDark);
    fire.virtualButton = "ManualFiring";
    ui::icon(e, "FireIcon", fire.gameObject(), {ui::kCentre, {0, 0}, {120, 120}}, "crosshair");

    dr::Ref<MainWeapon> weapon(ctx.mainWeapon);
    dr::Button& mode = ui::button(e, "FireMode", root,
                                  {ui::kBottomRight, {fireX, kMargin * 2 + kFireButton}, {kFireButton, 80}, {1, 0}}, "AUTO",
                                  "MainWeapon.AutoFiring",
                                  [weapon] {
                                      if (weapon) weapon->AutoFiring();
                                  },
                                  {}, ui::kPanelLight, 36);
    dr::Animator& modeLook = ui::animator(mode.gameObject(), "fireMode");
    modeLook.setBool("ManualFiring", true);  // runs start in manual mode
    if (ctx.mainWeapon) ctx.mainWeapon->autoFiringAnimation = &modeLook;
}

dr::GameObject& buildPauseButton(dr::Engine& e, UIManager& m, dr::GameObject& hud) {
    dr::Button& pause = ui::button(e, "PauseButton", hud, {ui::kTopRight, {-kMargin, -180}, {110, 110}, {1, 1}}, "",
                                   "UIManager.PauseGame", call(m, [](UIManager& u) { u.PauseGame(); }), {}, ui::kPanel);
    ui::icon(e, "PauseIcon", pause.gameObject(), {ui::kCentre, {0, 0}, {64, 64}}, "pause");
    pause.pauseKey = 1;
    m.pauseButton = &pause.gameObject();
    return pause.gameObject();
}

void buildPauseMenu(dr::Engine& e, UIManager& m) {
    dr::Canvas& layer = ui::canvas(e, "PauseCanvas", kPauseOrder, false);
    m.pauseCanvas = &layer;
    ui::veil(e, "PauseShade", layer.gameObject(), dr::Color{0, 0, 0, 0.5f});
    dr::Image& menu = ui::panel(e, "PauseMenu", layer.gameObject(), {ui::kCentre, {0, 0}, {720, 780}});
    m.PauseMenuAnimator = &ui::animator(menu.gameObject(), "pause");
    ui::label(e, "PauseTitle", menu.gameObject(), {ui::kTop, {0, -80}, {600, 90}}, "PAUSED", 72).bold = true;
    struct Entry {
        const char* caption;
        const char* operation;
        void (UIManager::*op)();
    };
    const Entry entries[] = {
        {"RESUME", "UIManager.ResumeGame", &UIManager::ResumeGame},
        {"RESTART", "UIManager.RestartCurrentGame", &UIManager::RestartCurrentGame},
        {"MAIN MENU", "UIManager.ReturnToMainMenu", &UIManager::ReturnToMainMenu},
        {"GARAGE", "UIManager.GoToGarage", &UIManager::GoToGarage},
        {"QUIT", "UIManager.QuitGame", &UIManager::QuitGame},
    };
    float y = -190;
    for (const Entry& en : entries) {
        auto op = en.op;
        dr::Button& b = ui::button(e, std::string("Pause") + en.caption, menu.gameObject(),
                                   {ui::kTop, {0, y}, {480, 100}}, en.caption, en.operation,
                                   call(m, [op](UIManager& u) { (u.*op)(); }));
        if (en.op == &UIManager::ResumeGame) b.pauseKey = 2;  // resuming undoes the pause
        y -= 120;
    }
}

void buildDeathScreen(dr::Engine& e, UIManager& m) {
    dr::Canvas& layer = ui::canvas(e, "DeadScreenCanvas", kDeathOrder, false);
    m.deadScreenCanvas = &layer;
    // The HUD keeps counting behind the results while the drum coasts; a dark veil over it
    // leaves the results as the one set of figures to read.
    ui::veil(e, "DeadScreenShade", layer.gameObject(), dr::Color{0.02f, 0.01f, 0.01f, 0.9f});
    dr::Image& screen = ui::panel(e, "DeadScreen", layer.gameObject(), {ui::kCentre, {0, -40}, {1100, 860}}, ui::kPanelSolid);
    dr::GameObject& s = screen.gameObject();
    m.deadScreenAnimator = &ui::animator(s, "death");
    dr::Text& title = ui::label(e, "DeadScreenTitle", s, {ui::kTop, {0, -90}, {1000, 110}}, "GAME OVER", 88, ui::kBlood);
    title.bold = true;
    m.deadScreenTitle = &title;

    struct Result {
        const char* name;
        const char* caption;
        dr::Ref<dr::Text> UIManager::*field;
    };
    const Result results[] = {
        {"ResultScore", "SCORE", &UIManager::resultScoreText},
        {"ResultCoins", "BLOOD", &UIManager::resultCoinsText},
        {"ResultKills", "KILLS", &UIManager::resultKillsText},
    };
    float y = -230;
    for (const Result& r : results) {
        ui::label(e, std::string(r.name) + "Caption", s, {ui::kTop, {-180, y}, {360, 70}, {1, 0.5f}}, r.caption, 48, ui::kGrey,
                  dr::TextAlign::Right);
        m.*(r.field) = &ui::label(e, r.name, s, {ui::kTop, {-140, y}, {420, 70}, {0, 0.5f}}, "0", 56, ui::kWhite,
                                  dr::TextAlign::Left);
        y -= 90;
    }

    dr::Text& best = ui::label(e, "NewText", s, {ui::kTop, {330, -230}, {220, 60}}, "NEW BEST!", 40, ui::kGold);
    best.bold = true;
    best.gameObject().setActive(false);
    m.newText = &best.gameObject();

    // The doubling banner and, under it, the "+ N" count-up.
    dr::Image& banner = ui::panel(e, "DoubleText", s, {ui::kTop, {0, -540}, {760, 90}}, ui::kBloodDark);
    ui::label(e, "DoubleTextCaption", banner.gameObject(), {ui::kCentre, {0, 0}, {740, 80}}, "BLOOD DOUBLED!", 52, ui::kGold).bold =
        true;
    m.doubleTextAnimator = &ui::animator(banner.gameObject(), "banner");
    banner.gameObject().setActive(false);
    m.doubleText = &banner.gameObject();
    dr::RectTransform& amount = ui::rect(e, "DoubledAmountText", s, {ui::kTop, {0, -630}, {400, 70}});
    m.doubledAmountText = &ui::label(e, "DoubledAmount", amount.gameObject(), {ui::kCentre, {0, 0}, {400, 70}}, "+ 0", 56, ui::kGold);
    amount.gameObject().setActive(false);
    m.DoubledAmountText = &amount.gameObject();

    ui::button(e, "DeadRestart", s, {ui::kBottom, {-340, 80}, {300, 100}, {0.5f, 0}}, "RESTART", "UIManager.RestartCurrentGame",
               call(m, [](UIManager& u) { u.RestartCurrentGame(); }));
    ui::button(e, "DeadMainMenu", s, {ui::kBottom, {0, 80}, {300, 100}, {0.5f, 0}}, "MAIN MENU", "UIManager.ReturnToMainMenu",
               call(m, [](UIManager& u) { u.ReturnToMainMenu(); }));
    ui::button(e, "DeadGarage", s, {ui::kBottom, {340, 80}, {300, 100}, {0.5f, 0}}, "GARAGE", "UIManager.GoToGarage",
               call(m, [](UIManager& u) { u.GoToGarage(); }));
}

// One dialog for an empty booster and an empty gun: the roller and the weapon both show it.
void buildEmptyDialog(RunContext& ctx) {
    dr::Engine& e = ctx.engine;
    dr::Canvas& layer = ui::canvas(e, "EmptyDialogCanvas", kDialogOrder);
    dr::Image& panel = ui::panel(e, "EmptyPanel", layer.gameObject(), {ui::kCentre, {0, 150}, {640, 150}});
    dr::Animator& look = ui::animator(panel.gameObject(), "dialog");
    dr::Text& text = ui::label(e, "EmptyDialogText", panel.gameObject(), {ui::kCentre, {0, 0}, {600, 120}}, "", 60, ui::kWhite);
    text.bold = true;
    panel.gameObject().setActive(false);
    if (MainRoller* r = ctx.mainRoller) {
        r->EmptyPanel = &panel.gameObject();
        r->EmptyPanelAnm = &look;
        r->emptyDialogText = &text;
    }
    if (MainWeapon* w = ctx.mainWeapon) {
        w->EmptyPanel = &panel.gameObject();
        w->EmptyPanelAnm = &look;
        w->emptyDialogText = &text;
    }
}

}  // namespace

void buildRunHud(RunContext& ctx) {
    dr::Engine& e = ctx.engine;
    UIManager& m = e.createObject("UIManager").addComponent<UIManager>();
    ctx.uiManager = &m;

    dr::GameObject& distance = e.createObject("DistanceCalculator");
    auto& calc = distance.addComponent<DistanceCalculator>();
    calc.mainRoller = ctx.mainRollerObject;
    calc.uiManager = &m;

    dr::Canvas& hud = ui::canvas(e, "HudCanvas", kHudOrder);
    ctx.hudRoot = &hud.gameObject();
    buildTopStrip(e, m, hud.gameObject());
    ctx.pauseButton = &buildPauseButton(e, m, hud.gameObject());
    buildMobileControls(ctx, m);
    buildEmptyDialog(ctx);
    buildPauseMenu(e, m);
    buildDeathScreen(e, m);

    if (ctx.mainRoller) ctx.mainRoller->uiManager = &m;
}
