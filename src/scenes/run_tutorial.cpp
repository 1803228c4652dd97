// The run's tutorial controller with its three instruction panels, its settings panel and
// the start countdown, on a layer above the HUD.
#include "scenes/run_scene.hpp"

#include "hud/ui_manager.hpp"
#include "menus/tutorial_manager.hpp"
#include "scenes/menu_ui.hpp"
#include "scenes/settings_panel.hpp"
#include "scenes/ui_looks.hpp"
#include "vehicle/camera_follow.hpp"
#include "vehicle/main_roller.hpp"

using namespace menu_ui;

namespace {

// Both strings are literals, so the pointers stay valid for the whole run and an entry owns
// nothing.
struct Instruction {
    const char* title;
    const char* text;
};

// The position in this table is the index given to instructionPanel, which reads it without a
// range check. The number of entries is also fixed elsewhere: the step label ends in a literal "/
// 3", and buildRunTutorial makes one call and fills one pair of controller fields per entry. A
// fourth entry would need all of these changed together.
const Instruction kInstructions[] = {
    {"HOW TO STEER",
     "Swipe left or right to change lanes.\nPrefer buttons? Pick them in the settings.\nThe keys A and D work too."},
    {"BOOST AND SHOOT",
     "Hold BOOST to rush ahead while the blue bar lasts.\nYour gun shoots the zombies in front of you;\nFIRE "
     "shoots by hand. The bullets show your ammo."},
    {"STAY ALIVE",
     "Health drains with time: hit zombies to heal.\nSpend their blood on upgrades in the garage.\nObstacles cost "
     "half your health!"},
};

using Step = void (TutorialManager::*)();

// Builds one panel from its table entry and returns it for the caller to store, while its animator
// goes out through anim, a reference to the controller's own field. The same step is passed twice,
// as the member pointer next, which the click runs, and as the text operation; change both
// together.
dr::GameObject& instructionPanel(dr::Engine& e, TutorialManager& t, dr::GameObject& layer, int index, Step next,
                                 const char* operation, dr::Ref<dr::Animator>& anim) {
    const Instruction& in = kInstructions[index];
    // The name counts from one while the table counts from zero: index 0 gives
    // "InstructionPanel1", and its children add to that, as in "InstructionPanel1Title".
    const std::string name = "InstructionPanel" + std::to_string(index + 1);
    // Between the HUD's top strip and the controls along the bottom edge, so the bars, the
    // ammo count and the buttons the panels talk about stay in view.
    dr::GameObject& p = panel(e, name, layer, {kCentre, {0, 95}, {1100, 440}}, kPanelSolid).gameObject();
    anim = &animator(p, "panel");
    label(e, name + "Step", p, {kTopLeft, {32, -26}, {200, 44}, kTopLeft}, std::to_string(index + 1) + " / 3", 32,
          kGrey, dr::TextAlign::Left);
    label(e, name + "Title", p, {kTop, {0, -28}, {900, 80}, kTop}, in.title, 62, kGold).bold = true;
    label(e, name + "Text", p, {kCentre, {0, 22}, {1040, 170}}, in.text, 38, kWhite);
    // The click comes long after this function has returned, so next is captured by value; a
    // reference to the parameter would dangle by then.
    button(e, name + "NextButton", p, {kBottom, {0, 26}, {300, 90}, kBottom}, "NEXT", operation,
           on(t, [next](TutorialManager& m) { (m.*next)(); }));
    p.setActive(false);
    return p;
}

// Fills the controller's settings fields as it builds, so unlike instructionPanel it has nothing
// to return.
void settingsPanel(dr::Engine& e, TutorialManager& t, dr::GameObject& layer) {
    dr::GameObject& p =
        panel(e, "TutorialSettingsPanel", layer, {kCentre, {0, 0}, settings_panel::kSize}, kPanelSolid).gameObject();
    t.settingsPanel = &p;
    t.settingsMenuAnimator = &animator(p, "panel");
    label(e, "TutorialSettingsTitle", p, {kTop, {0, -40}, {1000, 100}, kTop}, "YOUR SETTINGS", 76, kGold).bold = true;
    const settings_panel::Switches sw =
        settings_panel::rows(e, p, settings_panel::controlsOf(t, "Tutorial", "TutorialManager"));
    // The switches struct is local to this function, so its four buttons are handed to the
    // controller here.
    t.swipeButton = sw.swipe;
    t.buttonsButton = sw.buttons;
    t.BehindCameraButton = sw.behind;
    t.sideCameraButton = sw.side;
    button(e, "TutorialPlayButton", p, {kBottom, {0, 50}, {360, 110}, kBottom}, "PLAY",
           "TutorialManager.CloseInstructionsAndSettings",
           on(t, [](TutorialManager& m) { m.CloseInstructionsAndSettings(); }), {}, kBlood, 56);
    t.onSwitchSprite = switchOnSprite();
    t.offSwitchSprite = switchOffSprite();
    p.setActive(false);
}

}  // namespace

// Must run after buildRunVehicle and buildRunHud: the pointers below are copied from the context
// once, and before those builders have run they are still null.
void buildRunTutorial(RunContext& ctx) {
    dr::Engine& e = ctx.engine;
    auto& t = e.createObject("TutorialManager").addComponent<TutorialManager>();
    t.mainRoller = ctx.mainRoller;
    t.uiManager = ctx.uiManager;
    t.camerFollow = ctx.cameraFollow;
    t.pauseButton = ctx.pauseButton;

    dr::GameObject& layer = canvas(e, "TutorialCanvas", 30).gameObject();
    // The three calls differ in index, step and animator field, and these must advance together:
    // index 0 goes with the step out of instruction 1 and with instructionPanelAnimator1.
    t.instructionPanel1 = &instructionPanel(e, t, layer, 0, &TutorialManager::FromInstruction1IntoInstruction2,
                                            "TutorialManager.FromInstruction1IntoInstruction2",
                                            t.instructionPanelAnimator1);
    t.instructionPanel2 = &instructionPanel(e, t, layer, 1, &TutorialManager::FromInstruction2IntoInstruction3,
                                            "TutorialManager.FromInstruction2IntoInstruction3",
                                            t.instructionPanelAnimator2);
    t.instructionPanel3 = &instructionPanel(e, t, layer, 2, &TutorialManager::FromInstruction3IntoSettings,
                                            "TutorialManager.FromInstruction3IntoSettings", t.instructionPanelAnimator3);
    settingsPanel(e, t, layer);

    // The countdown look shows 3, 2, 1, GO from the moment "Start" goes true.
    dr::Text& count = label(e, "StartCounting", layer, {kCentre, {0, 80}, {600, 300}}, "3", 260, kGold);
    count.bold = true;
    t.startCounting = &count.gameObject();
    t.startCountingAnim = &animator(count.gameObject(), "countdown");
    // Like the panels, the countdown starts inactive; the controller reaches it through the two
    // fields set just above.
    count.gameObject().setActive(false);
}
