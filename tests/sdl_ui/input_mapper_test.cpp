/*
 * Feeds hand-built SDL events to an InputMapper and checks what the engine's input state, the
 * buttons and the focus ring show afterwards. An event goes through handleEvent at once, and bound
 * callbacks can be checked straight after it, while polled state such as getButton, getKey and
 * getTouch is read after frame(), which runs the mapper's beginFrame and then the engine's frame.
 * Steps within a test build on what earlier events left held or focused, so their order matters.
 */
#include "platform/sdl/input_mapper.hpp"

#include "platform/ads.hpp"
#include "platform/ui_layout.hpp"
#include "support/ui_fixture.hpp"

using namespace dr;

namespace {

// gtest builds a new fixture for each test, so held fingers, held keys and the press count do not
// carry over from one test to the next.
class Mapper : public UiFixture {
protected:
    sdl::InputMapper mapper;
    int presses = 0;

    // Window and drawable have the same size here, so a mouse position counts one to one as
    // pixels; the high-DPI check calls handleEvent itself to pass two different sizes.
    void send(const SDL_Event& ev) { mapper.handleEvent(ev, e, 1920, 1080, 1920, 1080); }
    // A finger event at a pixel of the 1920 x 1080 screen (y up, as the engine counts).
    void finger(Uint32 type, SDL_FingerID id, Vec2 pixel) {
        SDL_Event ev{};
        ev.type = type;
        // The fingers share one touch device, so they are told apart by fingerId alone.
        ev.tfinger.touchId = 7;
        ev.tfinger.fingerId = id;
        ev.tfinger.x = pixel.x / 1920;
        // SDL gives finger positions as fractions of the window with y growing downwards, hence
        // the flip: pixel y 270 becomes 1 - 0.25 = 0.75.
        ev.tfinger.y = 1 - pixel.y / 1080;
        send(ev);
    }
    // The repeat field stays 0, so each call with down set is a fresh press and not a keyboard
    // auto-repeat.
    void key(SDL_Scancode code, bool down) {
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.keysym.scancode = code;
        send(ev);
    }
    void frame() {
        mapper.beginFrame(e);
        e.frame(1.0 / 60);
    }
    Button& counted(GameObject& parent, const std::string& name, Vec2 pos, const std::string& op = "Test.Press") {
        Button& b = button(parent, name, pos, {200, 200});
        // The counter is shared by the buttons made here, so it tells how many presses fired, not
        // which button fired.
        b.bind(op, [this] { ++presses; });
        return b;
    }
};

// The middle of the screen, where a button placed at {0, 0} lies. Layout positions are offsets
// from it with y up, so kCentre + Vec2{700, -300} hits the button at {700, -300}.
const Vec2 kCentre{960, 540};

TEST_F(Mapper, AVirtualButtonIsHeldWhileItsFingerStaysAndNeverSwipes) {
    GameObject& controls = layer("controls");
    // The last argument is the name under which e.input reports the button; it is polled, so no
    // callback is bound.
    Button& left = button(controls, "left", {0, 0}, {200, 200}, "LeftMove");
    finger(SDL_FINGERDOWN, 1, kCentre);
    frame();
    EXPECT_TRUE(e.input.getButtonDown("LeftMove"));
    EXPECT_TRUE(e.input.getButton("LeftMove"));
    EXPECT_TRUE(left.held);
    EXPECT_EQ(e.input.touchCount(), 0);  // a lane button press must not also swipe

    // The button reaches 100 pixels either side of its centre, so 300 to the right is well off it.
    finger(SDL_FINGERMOTION, 1, kCentre + Vec2{300, 0});  // sliding off keeps it held
    frame();
    EXPECT_TRUE(e.input.getButton("LeftMove"));
    EXPECT_FALSE(e.input.getButtonDown("LeftMove"));

    // The release counts although it happens off the button: the hold follows the finger's id, not
    // its position.
    finger(SDL_FINGERUP, 1, kCentre + Vec2{300, 0});
    frame();
    EXPECT_TRUE(e.input.getButtonUp("LeftMove"));
    EXPECT_FALSE(e.input.getButton("LeftMove"));
    EXPECT_FALSE(left.held);
}

TEST_F(Mapper, ATapBetweenTwoFramesStillReportsItsPress) {
    GameObject& controls = layer("controls");
    button(controls, "fire", {0, 0}, {200, 200}, "ManualFiring");
    finger(SDL_FINGERDOWN, 3, kCentre);
    finger(SDL_FINGERUP, 3, kCentre);
    // Both events arrive before this frame, so the press must be remembered on its own: the held
    // state is already false when the game first looks.
    frame();
    EXPECT_TRUE(e.input.getButtonDown("ManualFiring"));
    EXPECT_FALSE(e.input.getButton("ManualFiring"));
}

TEST_F(Mapper, AClickFiresOnReleaseInsideOnly) {
    GameObject& menu = layer("menu");
    Button& b = counted(menu, "play", {0, 0});
    finger(SDL_FINGERDOWN, 1, kCentre);
    frame();
    EXPECT_TRUE(b.held);
    EXPECT_EQ(presses, 0);
    // 50 pixels off the centre is still within the button's 100, so this counts as inside. The
    // callback runs during the event, without waiting for a frame.
    finger(SDL_FINGERUP, 1, kCentre + Vec2{50, 0});
    EXPECT_EQ(presses, 1);

    finger(SDL_FINGERDOWN, 2, kCentre);
    finger(SDL_FINGERMOTION, 2, kCentre + Vec2{400, 0});
    EXPECT_FALSE(b.held);  // no pressed look once the finger leaves
    finger(SDL_FINGERUP, 2, kCentre + Vec2{400, 0});
    EXPECT_EQ(presses, 1);

    // A complete tap on the spot that worked before must now leave the count at 1.
    b.interactable = false;
    finger(SDL_FINGERDOWN, 3, kCentre);
    finger(SDL_FINGERUP, 3, kCentre);
    EXPECT_EQ(presses, 1);
}

TEST_F(Mapper, BoostHeldByOneFingerWhileAnotherSwipes) {
    GameObject& controls = layer("controls");
    button(controls, "boost", {700, -300}, {200, 200}, "BoostButton");
    finger(SDL_FINGERDOWN, 10, kCentre + Vec2{700, -300});
    // Boost covers x 1560 to 1760 and y 140 to 340, so this finger lands on no button and becomes
    // a touch.
    finger(SDL_FINGERDOWN, 11, {300, 500});
    frame();
    // The finger on boost is not counted, which leaves the swiping one as touch 0. ASSERT stops
    // the test before getTouch(0) could read a touch that is not there.
    ASSERT_EQ(e.input.touchCount(), 1);
    EXPECT_EQ(e.input.getTouch(0).phase, TouchPhase::Began);
    EXPECT_LT(glm::length(e.input.getTouch(0).position - Vec2{300, 500}), 0.01f);  // pixels from the bottom-left
    finger(SDL_FINGERMOTION, 11, {200, 500});
    frame();
    EXPECT_TRUE(e.input.getButton("BoostButton"));
    ASSERT_EQ(e.input.touchCount(), 1);
    EXPECT_EQ(e.input.getTouch(0).phase, TouchPhase::Moved);
    EXPECT_LT(glm::length(e.input.getTouch(0).position - Vec2{200, 500}), 0.01f);
    finger(SDL_FINGERUP, 11, {200, 500});
    frame();
    // A lifted finger is still listed in the frame after its release, so code that polls once a
    // frame can see the swipe end.
    EXPECT_EQ(e.input.getTouch(0).phase, TouchPhase::Ended);
}

TEST_F(Mapper, TheMouseIsOneTouchButItsCopiesOfRealTouchesAreIgnored) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    // SDL can also report a finger as a mouse and marks such events with this id. Counting them
    // would turn one finger into two touches.
    ev.button.which = SDL_TOUCH_MOUSEID;
    ev.button.x = 100;
    ev.button.y = 80;
    send(ev);
    frame();
    EXPECT_EQ(e.input.touchCount(), 0);

    // This id is not the touch one, so the same press now counts as a real mouse.
    ev.button.which = 0;
    mapper.handleEvent(ev, e, 960, 540, 1920, 1080);  // a high-DPI window: twice the pixels
    frame();
    ASSERT_EQ(e.input.touchCount(), 1);
    // The 960 x 540 window is scaled by 2: x is 100 * 2 = 200, and y is 80 * 2 = 160 from the top,
    // so 920 from the bottom.
    EXPECT_EQ(e.input.getTouch(0).position, (Vec2{200, 1080 - 160}));
}

TEST_F(Mapper, KeysMapWithArrowsSharingTheLaneKeys) {
    key(SDL_SCANCODE_LEFT, true);
    frame();
    EXPECT_TRUE(e.input.getKeyDown(Key::A));
    // A goes down before the arrow comes up, so two physical keys hold Key::A for a moment.
    // Letting go of one must not release it or report a key up.
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_LEFT, false);
    frame();
    EXPECT_TRUE(e.input.getKey(Key::A));  // still held by the A key
    EXPECT_FALSE(e.input.getKeyUp(Key::A));
    key(SDL_SCANCODE_A, false);
    key(SDL_SCANCODE_SPACE, true);
    frame();
    EXPECT_TRUE(e.input.getKeyUp(Key::A));
    EXPECT_TRUE(e.input.getKeyDown(Key::Space));
}

TEST_F(Mapper, EscapePressesTheVisiblePauseOrResumeButton) {
    GameObject& hud = layer("hud");
    GameObject& pauseMenu = layer("pause", 2);
    int paused = 0, resumed = 0;
    Button& pause = button(hud, "pause", {800, 400}, {100, 100});
    pause.bind("UIManager.PauseGame", [&] { ++paused; });
    // pauseKey marks the buttons Escape can press here: 1 on pause, 2 on resume.
    pause.pauseKey = 1;
    Button& resume = button(pauseMenu, "resume", {0, 0}, {300, 100});
    resume.bind("UIManager.ResumeGame", [&] { ++resumed; });
    resume.pauseKey = 2;
    // This button raises the same counter as pause, so pressing it by mistake would make paused 2
    // instead of 1.
    button(hud, "other", {-800, 400}, {100, 100}).bind("UIManager.GoToGarage", [&] { ++paused; });
    pauseMenu.getComponent<Canvas>()->enabled = false;
    key(SDL_SCANCODE_ESCAPE, true);
    key(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(paused, 1);

    pauseMenu.getComponent<Canvas>()->enabled = true;  // paused: resume wins over the pause button
    key(SDL_SCANCODE_ESCAPE, true);
    // No key up has been sent yet: Escape acts when it goes down.
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(paused, 1);
}

TEST_F(Mapper, ControllerButtonsAndStick) {
    e.input.padSouthButton = "BoostButton";  // as a run sets them
    e.input.padWestButton = "ManualFiring";
    SDL_Event ev{};
    ev.type = SDL_CONTROLLERBUTTONDOWN;
    // No device event came first, so the mapper has to accept input from a pad id it has not been
    // told about.
    ev.cbutton.which = 4;
    ev.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    send(ev);
    // SDL_Event is a union, so the axis fields reuse the button's memory. That is fine because
    // send has already handled the button event.
    ev.type = SDL_CONTROLLERAXISMOTION;
    ev.caxis.which = 4;
    ev.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // Axis values run from -32768 to 32767, so this is about 92% to the right, enough to press
    // Key::D. The 12000 further down is about 37%.
    ev.caxis.value = 30000;
    send(ev);
    frame();
    EXPECT_TRUE(e.input.getButton("BoostButton"));
    EXPECT_TRUE(e.input.getKeyDown(Key::D));
    ev.caxis.value = 12000;  // between the thresholds: still held, no second edge
    send(ev);
    frame();
    EXPECT_TRUE(e.input.getKey(Key::D));
    EXPECT_FALSE(e.input.getKeyDown(Key::D));
    ev.caxis.value = 0;
    send(ev);
    frame();
    EXPECT_TRUE(e.input.getKeyUp(Key::D));
}

TEST_F(Mapper, LosingFocusLetsGoOfEverything) {
    GameObject& controls = layer("controls");
    button(controls, "boost", {0, 0}, {200, 200}, "BoostButton");
    finger(SDL_FINGERDOWN, 1, kCentre);
    finger(SDL_FINGERDOWN, 2, {100, 100});
    key(SDL_SCANCODE_D, true);
    frame();
    // No finger or key up follows; this one event has to release the button, the key and the free
    // touch.
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    send(ev);
    frame();
    EXPECT_FALSE(e.input.getButton("BoostButton"));
    EXPECT_FALSE(e.input.getKey(Key::D));
    // Finger 1 was taken by the button, so the one touch is finger 2's. Canceled lets the game
    // tell it from a finger lifted on purpose.
    ASSERT_EQ(e.input.touchCount(), 1);
    EXPECT_EQ(e.input.getTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(Mapper, TheAdvertisementTakesEveryTouch) {
    GameObject& menu = layer("menu");
    counted(menu, "under", {0, 0});
    e.ads().initialize("1234567", true);
    // An advertisement is ready to show only after this delay; the extra 0.1 seconds steps clearly
    // past it.
    e.seconds(AdService::kReadyDelay + 0.1);
    e.ads().show("rewardedVideo");
    ASSERT_TRUE(e.ads().isShowing());
    finger(SDL_FINGERDOWN, 1, kCentre);
    finger(SDL_FINGERUP, 1, kCentre);
    frame();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(e.input.touchCount(), 0);
    EXPECT_TRUE(e.ads().isShowing());

    // The close area depends on the screen size, so it is worked out for the same 1920 x 1080 that
    // finger() uses.
    Vec2 close = adCloseRect(1920, 1080).center();
    finger(SDL_FINGERDOWN, 2, close);
    finger(SDL_FINGERUP, 2, close);
    EXPECT_FALSE(e.ads().isShowing());
}

// A gamepad button going down or up.
void padPress(sdl::InputMapper& m, Engine& e, SDL_GameControllerButton button, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    // One fixed pad id, so a release comes from the same pad as its press.
    ev.cbutton.which = 3;
    ev.cbutton.button = Uint8(button);
    m.handleEvent(ev, e, 1920, 1080, 1920, 1080);
}

TEST_F(Mapper, PadAndArrowsWalkTheMenuButtonsAndConfirmTheFocusedOne) {
    // A menu of three buttons in a column and one to the side.
    GameObject& menu = layer("menu");
    std::string pressed;
    auto make = [&](const char* name, Vec2 pos) {
        // name is captured by value because make's parameter is gone when the callback runs;
        // pressed outlives the presses and is shared by reference.
        button(menu, name, pos, {300, 100}).bind("Menu.Press", [&pressed, name] { pressed = name; });
    };
    make("play", {0, 100});
    make("garage", {0, -50});
    make("settings", {0, -200});
    make("quit", {700, -400});
    // Names are joined, so two focused buttons would give a text such as "playgarage" and fail the
    // comparison, and no focus gives "".
    auto focused = [&]() -> std::string {
        std::string name;
        for (const char* n : {"play", "garage", "settings", "quit"})
            if (e.find(n)->getComponent<Button>()->focused) name += n;
        return name;
    };
    frame();
    EXPECT_EQ(focused(), "") << "no ring before a key or a pad navigates";

    // The first step shows the focus on the button nearest the middle of the screen.
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    frame();
    // garage is 50 from the middle, play 100 and settings 200. The press that shows the ring does
    // not also move it, or settings would be focused.
    EXPECT_EQ(focused(), "garage");
    // Each expected name depends on the step before it, so the rows cannot be reordered. From
    // settings, quit counts as right although it also lies 200 lower.
    struct Step {
        SDL_GameControllerButton button;
        const char* expected;
    } steps[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "play"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "play"},  // nothing further up: it stays
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "garage"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "settings"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "quit"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "settings"},
    };
    for (const auto& st : steps) {
        padPress(mapper, e, st.button, true);
        padPress(mapper, e, st.button, false);
        frame();
        EXPECT_EQ(focused(), st.expected);
    }
    // In a menu the pad's buttons drive the focus, not the run's controls.
    EXPECT_FALSE(e.input.getKey(Key::A));
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_A, true);
    frame();
    EXPECT_EQ(pressed, "settings");
    EXPECT_FALSE(e.input.getButton("BoostButton"));
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_A, false);

    // The keyboard walks the same way and Return presses.
    key(SDL_SCANCODE_UP, true);
    key(SDL_SCANCODE_UP, false);
    // Up has already moved the focus from settings to garage during its event: Return presses
    // garage with no frame in between.
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_RETURN, false);
    frame();
    EXPECT_EQ(pressed, "garage");

    // A touch hides the ring; the next step brings it back where it was.
    finger(SDL_FINGERDOWN, 1, {100, 1000});
    finger(SDL_FINGERUP, 1, {100, 1000});
    frame();
    // The tap was near the top left corner, clear of all four buttons, so it hides the ring
    // without pressing anything.
    EXPECT_EQ(focused(), "");
}

TEST_F(Mapper, FocusStaysOnTheDialogInFrontAndFollowsWhenItCloses) {
    GameObject& menu = layer("menu");
    button(menu, "under", {0, 0}, {300, 100});
    button(menu, "corner", {-800, 400}, {200, 100});
    GameObject& dialog = layer("dialog", 5);
    // The sheet spans 500 either side of the middle and 300 up and down, so it covers "under" at
    // {0, 0} but not "corner" at {-800, 400}.
    panel(dialog, "sheet", {0, 0}, {1000, 600});
    Button& ok = button(dialog, "ok", {0, -200}, {300, 100});
    key(SDL_SCANCODE_TAB, true);
    frame();
    // "under" is nearer the middle, but it is covered, so the focus starts on the dialog's button.
    EXPECT_TRUE(ok.focused);
    // The buttons under the dialog's sheet are out of reach; the corner one, outside the
    // sheet, is not covered and stays reachable.
    key(SDL_SCANCODE_UP, true);
    key(SDL_SCANCODE_UP, false);
    frame();
    EXPECT_FALSE(e.find("under")->getComponent<Button>()->focused);
    EXPECT_TRUE(e.find("corner")->getComponent<Button>()->focused);
    key(SDL_SCANCODE_DOWN, true);
    key(SDL_SCANCODE_DOWN, false);
    frame();
    ASSERT_TRUE(ok.focused);

    dialog.getComponent<Canvas>()->enabled = false;
    // No key is sent: the frame itself notices that the focused button is gone and picks another.
    frame();
    EXPECT_FALSE(ok.focused);
    EXPECT_TRUE(e.find("under")->getComponent<Button>()->focused) << "the focus moves to the screen now in front";
}

TEST_F(Mapper, WhileARunIsPlayedThePadKeepsItsRunControls) {
    e.input.padSouthButton = "BoostButton";  // as a run sets it
    // The run's controls are up, with the HUD's pause button under them.
    GameObject& hud = layer("hud", 0);
    button(hud, "pause", {800, 400}, {100, 100}).bind("UIManager.PauseGame", [] {});
    GameObject& controls = layer("controls", 1);
    button(controls, "boost", {700, -300}, {200, 200}, "BoostButton");
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_A, true);
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    frame();
    EXPECT_TRUE(e.input.getButton("BoostButton"));
    // The pad's left stands for the same lane key as the keyboard's A.
    EXPECT_TRUE(e.input.getKeyDown(Key::A));
    EXPECT_FALSE(e.find("pause")->getComponent<Button>()->focused);

    // A menu over the controls (the pause menu) takes the pad; the releases of what was
    // held before still reach the run, so nothing stays down.
    GameObject& pauseMenu = layer("pauseMenu", 2);
    int resumed = 0;
    button(pauseMenu, "resume", {0, 0}, {300, 100}).bind("UIManager.ResumeGame", [&] { ++resumed; });
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_A, false);
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    frame();
    EXPECT_FALSE(e.input.getButton("BoostButton"));
    EXPECT_FALSE(e.input.getKey(Key::A));
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_A, true);  // shows the focus
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_A, false);
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_A, true);  // presses it
    frame();
    // Two presses of A but one call: the first showed the focus without pressing. Neither of them
    // reaches the run's boost.
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(e.input.getButton("BoostButton"));
}

TEST_F(Mapper, EscapeAndThePadsBackPressTheTopMostBackButton) {
    GameObject& menu = layer("menu");
    GameObject& dialog = layer("dialog", 3);
    std::string log;
    auto backButton = [&](GameObject& parent, const char* name, Vec2 pos) {
        Button& b = button(parent, name, pos, {200, 100});
        // Marks the button as one that Escape or the pad's B may press; "other" lacks the mark and
        // must not appear in the log.
        b.back = true;
        b.bind("Test.Back", [&log, name] { log += std::string(name) + " "; });
        return &b;
    };
    backButton(menu, "menuBack", {-800, 400});
    backButton(dialog, "dialogClose", {0, -200});
    button(dialog, "other", {0, 0}, {200, 100}).bind("Test.Other", [&log] { log += "other "; });
    key(SDL_SCANCODE_ESCAPE, true);
    key(SDL_SCANCODE_ESCAPE, false);
    // With the dialog hidden, the menu's button becomes the topmost one marked as back.
    dialog.getComponent<Canvas>()->enabled = false;
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_B, true);
    padPress(mapper, e, SDL_CONTROLLER_BUTTON_B, false);
    e.find("menuBack")->getComponent<Button>()->interactable = false;
    key(SDL_SCANCODE_ESCAPE, true);  // nothing left to go back to: nothing happens
    key(SDL_SCANCODE_ESCAPE, false);
    // The log holds order and count together: one entry for each of the first two presses, none
    // for the third, and none added by the releases.
    EXPECT_EQ(log, "dialogClose menuBack ");
}

}  // namespace
