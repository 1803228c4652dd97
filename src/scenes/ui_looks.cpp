/*
 * Builds the animation controllers of the UI and the zombies as data: states with curves per
 * channel, and transitions driven by named parameters. Each builder makes one controller,
 * controller() keeps them all in one table and hands out shared read-only pointers, and
 * zombieFigure() joins the zombie's controller to a posed mesh. Components elsewhere set the
 * parameters by name, so a renamed parameter or style has to change on both sides. Curve times are
 * in seconds from the moment a state is entered.
 */
#include "scenes/ui_looks.hpp"

#include "art/art_library.hpp"
#include "art/creatures.hpp"
#include "platform/render.hpp"

#include <map>

namespace looks {

namespace {

using dr::AnimState;
using dr::Channel;
using dr::Condition;
using dr::Curve;
using dr::Ease;
using Controller = dr::AnimatorController;

Condition on(const std::string& p) { return {Condition::IfTrue, p}; }
Condition off(const std::string& p) { return {Condition::IfFalse, p}; }
Condition fired(const std::string& p) { return {Condition::Trigger, p}; }

// Takes the red channel and reaches green and blue by adding 1 and 2, so the three must stay
// consecutive in Channel. The colour's alpha is not used; callers that flash track FlashA
// themselves.
void colour(AnimState& s, Channel r, dr::Color c) {
    s.track(r, Curve::constant(c.r));
    s.track(Channel(int(r) + 1), Curve::constant(c.g));
    s.track(Channel(int(r) + 2), Curve::constant(c.b));
}

// Fades and pops in, rising by `rise` canvas units.
void entry(AnimState& s, float rise) {
    // Opaque after 0.21 s, while the scale is still settling until 0.35 s.
    s.track(Channel::Alpha, Curve::ramp(0, 0, kIn * 0.6f, 1));
    s.track(Channel::Scale, Curve::ramp(0, 0.88f, kIn, 1, Ease::OutBack));
    if (rise != 0) s.track(Channel::OffsetY, Curve::ramp(0, -rise, kIn, 0, Ease::Out));
}

// Fades and sinks out by `sink` (negative: rises), untouchable on the way, then hidden.
void exit(AnimState& s, float sink) {
    s.track(Channel::Alpha, Curve::ramp(0, 1, kOut, 0, Ease::In));
    s.track(Channel::Scale, Curve::ramp(0, 1, kOut, 0.92f, Ease::In));
    if (sink != 0) s.track(Channel::OffsetY, Curve::ramp(0, 0, kOut, -sink, Ease::In));
    s.track(Channel::Interactive, Curve::constant(0));
    // Hold keeps Hidden at 0 until kOut, then it steps to 1, so the fade is seen to its end before
    // the object vanishes.
    s.track(Channel::Hidden, Curve{{{0, 0, Ease::Hold}, {kOut, 1}}});
}

std::shared_ptr<Controller> panel() {
    auto c = std::make_shared<Controller>();
    c->name = "panel";
    // Shown as laid out, or playing its entry when shown again.
    entry(c->state("Shown"), 60);
    entry(c->state("Open"), 60);
    exit(c->state("Out"), 60);
    // These are three names for the same request; whichever is set closes the panel from either
    // visible state.
    for (const char* hide : {"Deactive", "DeActive", "Close"}) {
        c->on("Shown", "Out", {on(hide)});
        c->on("Open", "Out", {on(hide)});
    }
    c->on("Shown", "Open", {on("Active")});
    // Reopening needs every closing flag cleared. With Active and Close both left set, a test of
    // Active alone would send the panel back and forth between Out and Open.
    c->on("Out", "Open", {on("Active"), off("Deactive"), off("DeActive"), off("Close")});
    return c;
}

std::shared_ptr<Controller> pause() {
    auto c = std::make_shared<Controller>();
    c->name = "pause";
    c->state("Rest");
    AnimState& in = c->state("In");
    in.track(Channel::Alpha, Curve::ramp(0, 0, kIn * 0.5f, 1));
    in.track(Channel::OffsetY, Curve::ramp(0, 220, kIn, 0, Ease::OutBack));
    exit(c->state("Out"), -140);  // rises away
    // IsResumed wins when both flags are set: entering In requires it to be off, while leaving for
    // Out asks for nothing else.
    c->on("Rest", "In", {on("IsPaused"), off("IsResumed")});
    c->on("Rest", "Out", {on("IsResumed")});
    c->on("In", "Out", {on("IsResumed")});
    c->on("Out", "In", {on("IsPaused"), off("IsResumed")});
    return c;
}

std::shared_ptr<Controller> death() {
    auto c = std::make_shared<Controller>();
    c->name = "death";
    c->state("Hidden").track(Channel::Hidden, Curve::constant(1));
    AnimState& s = c->state("Shown");
    s.track(Channel::Alpha, Curve::ramp(0, 0, 0.6f, 1));
    s.track(Channel::Scale, Curve::ramp(0, 1.06f, 0.8f, 1, Ease::Out));
    // Takes no taps for the first 0.3 s, when the fade is only halfway to opaque.
    s.track(Channel::Interactive, Curve{{{0, 0, Ease::Hold}, {0.3f, 1}}});
    c->on("Hidden", "Shown", {on("isDead")});
    // There is no exit motion: clearing isDead hides the screen at once.
    c->on("Shown", "Hidden", {off("isDead")});
    return c;
}

std::shared_ptr<Controller> banner() {
    auto c = std::make_shared<Controller>();
    c->name = "banner";
    c->state("Rest");
    AnimState& s = c->state("Pop");
    s.track(Channel::Alpha, Curve::ramp(0, 0, 0.12f, 1));
    s.track(Channel::Scale, Curve::ramp(0, 0.2f, 0.45f, 1, Ease::OutBack));
    // This second Scale track is centred on 0 because it adds to the ramp, which rests at 1. It
    // starts at 0.45 s, when the pop has ended, so the two motions do not overlap.
    Curve breathe = Curve::wave(0, 0.03f, 1.2f);
    breathe.waveFrom = 0.45f;
    s.track(Channel::Scale, breathe);
    c->on("Rest", "Pop", {on("activate")});
    c->on("Pop", "Rest", {off("activate")});
    return c;
}

std::shared_ptr<Controller> score() {
    auto c = std::make_shared<Controller>();
    c->name = "score";
    const dr::Color gold{1.0f, 0.82f, 0.2f, 1};
    c->state("Rest");
    AnimState& up = c->state("Up");
    up.track(Channel::Scale, Curve::ramp(0, 1, 0.12f, 1.12f, Ease::Out));
    // A brief extra swell added on top of the ramp above, hence its base of 0 rather than 1.
    up.track(Channel::Scale, Curve::ramp(0, 0, 0.3f, 0.1f, Ease::Bump));
    colour(up, Channel::FlashR, gold);
    up.track(Channel::FlashA, Curve::constant(0.55f));
    AnimState& down = c->state("Down");
    // Starts from 1.12 and a flash of 0.55, the values Up settles on, so the change of state shows
    // no jump.
    down.track(Channel::Scale, Curve::ramp(0, 1.12f, 0.2f, 1, Ease::Out));
    colour(down, Channel::FlashR, gold);
    down.track(Channel::FlashA, Curve::ramp(0, 0.55f, 0.2f, 0));
    c->on("Rest", "Up", {on("Active")});
    c->on("Down", "Up", {on("Active")});
    c->on("Rest", "Down", {on("UnActive")});
    c->on("Up", "Down", {on("UnActive")});
    return c;
}

std::shared_ptr<Controller> gain() {
    auto c = std::make_shared<Controller>();
    c->name = "gain";
    c->state("Rest");
    AnimState& g = c->state("Gain");
    g.track(Channel::Scale, Curve::ramp(0, 1, 0.4f, 1.3f, Ease::Bump));
    colour(g, Channel::FlashR, {1, 1, 1, 1});
    g.track(Channel::FlashA, Curve::ramp(0, 0.5f, 0.4f, 0));
    AnimState& d = c->state("Damage");
    // Holds its red at first, so it reads as red even over a green bar.
    Curve shake = Curve::wave(0, 10, 60 / (2 * 3.14159265f));
    shake.waveFadeOut = 0.45f;
    shake.waveFadeEase = Ease::In;
    d.track(Channel::OffsetX, shake);
    colour(d, Channel::FlashR, {1.0f, 0.1f, 0.08f, 1});
    d.track(Channel::FlashA, Curve::ramp(0, 0.8f, 0.45f, 0, Ease::In));
    // With restarts, a new hit during the effect plays it again from the beginning instead of
    // being absorbed by the one running.
    c->fromAny("Damage", {fired("DamageTrigger")}).restarts = true;
    c->fromAny("Gain", {fired("Trigger")}).restarts = true;
    // These delays equal the lengths of the curves above; a shorter one would cut its effect off,
    // so change them together.
    c->after("Gain", "Rest", 0.4f);
    c->after("Damage", "Rest", 0.45f);
    return c;
}

std::shared_ptr<Controller> dialog() {
    auto c = std::make_shared<Controller>();
    c->name = "dialog";
    c->state("Hidden").track(Channel::Hidden, Curve::constant(1));
    AnimState& s = c->state("Shown");
    // The whole life of the dialog is one state: in by 0.35 s, still until 1.5 s, out by 1.8 s. A
    // key's ease shapes the stretch that follows it, so the Hold keys make the still part.
    const float in = kIn, from = kDialogShown, to = kDialogShown + kOut;
    s.track(Channel::Alpha, Curve{{{0, 0}, {in * 0.6f, 1, Ease::Hold}, {from, 1, Ease::In}, {to, 0}}});
    s.track(Channel::Scale, Curve{{{0, 0.88f, Ease::OutBack}, {in, 1, Ease::Hold}, {from, 1, Ease::In}, {to, 0.92f}}});
    s.track(Channel::OffsetY, Curve{{{0, -30, Ease::Out}, {in, 0, Ease::Hold}, {from, 0, Ease::In}, {to, -30}}});
    // Stops taking taps when the way out begins, not when it ends.
    s.track(Channel::Interactive, Curve{{{0, 1, Ease::Hold}, {from, 0}}});
    s.track(Channel::Hidden, Curve{{{0, 0, Ease::Hold}, {to, 1}}});
    // A trigger while the dialog is up starts the timeline over, so the new showing gets its full
    // time.
    c->fromAny("Shown", {fired("Trigger")}).restarts = true;
    c->after("Shown", "Hidden", to);
    return c;
}

std::shared_ptr<Controller> bob() {
    auto c = std::make_shared<Controller>();
    c->name = "bob";
    c->state("Still").track(Channel::Alpha, Curve::constant(0.35f));
    AnimState& s = c->state("Bobbing");
    s.track(Channel::OffsetY, Curve::wave(0, 12, 1.4f));
    // Centred on 1, since it is the only Scale track of this state.
    s.track(Channel::Scale, Curve::wave(1, 0.05f, 1.4f, 1.2f));
    c->on("Still", "Bobbing", {on("Upgradable")});
    c->on("Bobbing", "Still", {off("Upgradable")});
    return c;
}

std::shared_ptr<Controller> countdown() {
    auto c = std::make_shared<Controller>();
    c->name = "countdown";
    c->state("Hidden").track(Channel::Hidden, Curve::constant(1));
    AnimState& s = c->state("Counting");
    // 3.7 / 4 = 0.925 s a step, so the texts change at 0, 0.925, 1.85 and 2.775 s.
    const float step = kCountdownLength / 4;
    const char* steps[] = {"3", "2", "1", "GO!"};
    Curve scale, alpha;
    for (int k = 0; k < 4; ++k) {
        const float t0 = float(k) * step;
        s.text.push_back({t0, steps[k]});
        // Each step lands big and settles, then (but the last) dims before the next.
        scale.keys.push_back({t0, 1.8f, Ease::Out});
        scale.keys.push_back({t0 + 0.25f, 1, Ease::Hold});
        alpha.keys.push_back({t0, 0});
        alpha.keys.push_back({t0 + 0.1f, 1, Ease::Hold});
        if (k < 3) {
            // Full until 0.2 s before the next step, then down to 0.2. For "3" that is from 0.725
            // to 0.925 s, where the next step's first key drops it to 0.
            alpha.keys.push_back({t0 + step - 0.2f, 1});
            alpha.keys.push_back({t0 + step, 0.2f, Ease::Hold});
        } else {
            // "GO!" stays full until 3.7 s and fades by 4.3 s, but only if Start is still set;
            // clearing it hides the countdown at once.
            alpha.keys.push_back({kCountdownLength, 1});
            alpha.keys.push_back({kCountdownLength + 0.6f, 0});
        }
    }
    s.track(Channel::Scale, scale);
    s.track(Channel::Alpha, alpha);
    colour(s, Channel::FlashR, {1.0f, 0.85f, 0.2f, 1});
    // No flash until 2.775 s, so the gold marks "GO!" alone.
    s.track(Channel::FlashA, Curve{{{0, 0, Ease::Hold}, {3 * step, 0.6f}}});
    s.track(Channel::Interactive, Curve::constant(0));
    c->on("Hidden", "Counting", {on("Start")});
    c->on("Counting", "Hidden", {off("Start")});
    return c;
}

std::shared_ptr<Controller> fireMode() {
    auto c = std::make_shared<Controller>();
    c->name = "fireMode";
    c->state("Manual");
    AnimState& s = c->state("Auto");
    colour(s, Channel::TintR, {1.0f, 0.62f, 0.22f, 1});
    s.track(Channel::Scale, Curve::wave(1, 0.04f, 2));
    // ManualFiring wins if both flags are set, which keeps the button from flipping between the
    // two states.
    c->on("Manual", "Auto", {on("AutoFiring"), off("ManualFiring")});
    c->on("Auto", "Manual", {on("ManualFiring")});
    return c;
}

std::shared_ptr<Controller> zombie() {
    auto c = std::make_shared<Controller>();
    c->name = "zombie";
    // Strongest first: the promo film sets two at once.
    const char* states[] = {"noAnimation", "isAttacking", "promoWalk", "isWalking", "isIdle"};
    for (const char* s : states) {
        AnimState& st = c->state(s);
        // Follows game time, so the zombies stop moving when the game is frozen, unlike the menus.
        st.clock = dr::AnimClock::Game;
        // The state's name is also the clip name that zombieFigure's pose function passes to
        // poseFigure, so the two must match.
        st.pose = s;
    }
    // This order decides between flags set together: with promoWalk and isWalking both on,
    // promoWalk comes first. noAnimation is last, so it yields to any other.
    for (const char* s : {"isAttacking", "promoWalk", "isWalking", "isIdle", "noAnimation"}) c->fromAny(s, {on(s)});
    return c;
}

}  // namespace

std::shared_ptr<const dr::AnimatorController> controller(const std::string& style) {
    // Built on the first call and kept for the rest of the program. The controllers hold no
    // playing state of their own, which is why many Animators can share one.
    static const std::map<std::string, std::shared_ptr<const Controller>> table = {
        {"panel", panel()},   {"pause", pause()},         {"death", death()},   {"banner", banner()},
        {"score", score()},   {"gain", gain()},           {"dialog", dialog()}, {"bob", bob()},
        {"countdown", countdown()}, {"fireMode", fireMode()}, {"zombie", zombie()},
    };
    auto it = table.find(style);
    return it == table.end() ? nullptr : it->second;
}

dr::Animator& zombieFigure(dr::GameObject& o, int kind) {
    auto& anim = o.addComponent<dr::Animator>();
    anim.controller = controller("zombie");
    // Neighbours should not step in time: each starts at its own point of the cycle.
    anim.timeOffset = float(o.serial() % 97) * 0.137f;
    auto& fig = o.addComponent<dr::Figure>();
    for (const auto& part : dr::art::figure(kind)) fig.parts.push_back(part.mesh);
    // Captures `kind` by value, because the function is called long after this one returns. It
    // must be the kind the parts came from, as the matrices it writes place those parts.
    fig.pose = [kind](const std::string& clip, float seconds, std::vector<dr::Mat4>& out) {
        dr::art::poseFigure(kind, clip, seconds, out);
    };
    return anim;
}

void buttonLooks(dr::Button& b) {
    b.clickSound = dr::art::sound("buttonClick");
    b.pressedLook.scale = 0.94f;
    b.pressedLook.tint = {0.8f, 0.8f, 0.8f, 1};
    b.disabledLook.tint = {0.62f, 0.62f, 0.62f, 1};
    b.disabledLook.alpha = 0.75f;
    // In focus (a gamepad or the arrow keys): lit with a touch of the ring's gold.
    b.focusedLook.flash = {1, 0.85f, 0.45f, 0.16f};
}

}  // namespace looks
