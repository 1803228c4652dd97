/*
 * Turns the times at which an Animator's parameters last changed into a UiLook, worked out afresh
 * from the elapsed real time, so no motion is stored between frames. lookStyle chooses a style,
 * lookOf runs that style's branch, and Params hides changes older than `since`. Panels and dialogs
 * share the entry and exit motions. AnimatorTracker supplies `since`, and its update has to run
 * while an object is inactive for the next activation to count as a fresh start.
 */
#include "platform/sdl/ui_anim.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace dr::sdl {

namespace {

constexpr float kPi = 3.14159265f;

// Takes a double so that differences of real time are computed at full precision and narrowed to
// float only after clamping.
float clamp01f(double v) { return float(v < 0 ? 0 : v > 1 ? 1 : v); }
float easeOut(float p) { return 1 - (1 - p) * (1 - p) * (1 - p); }
float easeIn(float p) { return p * p; }
// Overshoots a little before settling on 1.
float easeOutBack(float p) {
    // This constant gives an overshoot of about 10%: the curve starts at 0, peaks near 1.10 at p =
    // 0.58 and ends on exactly 1.
    const float c = 1.70158f;
    float q = p - 1;
    return 1 + (c + 1) * q * q * q + c * q * q;
}
// Zero at both ends and 1 halfway. The clamp holds it at rest once p runs past 1, instead of
// starting another wave.
float bump(float p) { return std::sin(kPi * std::clamp(p, 0.0f, 1.0f)); }

// The parameters of one controller as the look sees them: changes from before `since` are gone.
struct Params {
    const Animator& a;
    double since;
    bool used(const char* n) const { return a.lastChange(n) >= 0; }
    bool valid(const char* n) const {
        double t = a.lastChange(n);
        // A negative `since` means no cut-off. A change made exactly at `since` still counts.
        return t >= 0 && (since < 0 || t >= since);
    }
    bool on(const char* n) const { return valid(n) && a.getBool(n); }
    // Unfiltered, so callers test valid() or on() first.
    double at(const char* n) const { return a.lastChange(n); }
    // Latest moment any of the named booleans became true, or -1.
    double latestOn(std::initializer_list<const char*> names) const {
        double best = -1;
        // A boolean that has gone back to false drops out here, however recent that change is.
        for (const char* n : names)
            if (on(n)) best = std::max(best, at(n));
        return best;
    }
};

void entry(UiLook& l, double t, float rise) {
    float p = clamp01f(t / kLookIn);
    // The fade is over after 60% of the motion (0.21 s of 0.35 s), so the overshoot in scale plays
    // at full opacity.
    l.alpha = clamp01f(t / (kLookIn * 0.6));
    l.scale = 0.88f + 0.12f * easeOutBack(p);
    l.offset.y = -rise * (1 - easeOut(p));
}

void exit(UiLook& l, double t, float sink) {
    if (t >= kLookOut) {
        l.hidden = true;
        return;
    }
    float p = easeIn(clamp01f(t / kLookOut));
    l.alpha = 1 - p;
    l.scale = 1 - 0.08f * p;
    // A negative sink moves the object up instead of down.
    l.offset.y = -sink * p;
    l.interactive = false;
}

// Shown / hidden panels: the latest show or hide decides, with its motion.
void panel(UiLook& l, const Params& P, double now, std::initializer_list<const char*> show,
           std::initializer_list<const char*> hide, float travel, bool popOnly) {
    double shownAt = P.latestOn(show);
    double hiddenAt = P.latestOn(hide);
    float dist = popOnly ? 0 : travel;
    // On a tie the hide wins. An object whose show flag is still true leaves as soon as a hide
    // flag is set at the same time or later.
    if (hiddenAt >= 0 && hiddenAt >= shownAt) {
        exit(l, now - hiddenAt, dist);
        return;
    }
    // With no show flag set, the entry plays from the moment the object was switched on. If that
    // is unknown too, the look stays at its defaults, fully visible.
    double from = shownAt >= 0 ? shownAt : P.since;
    if (from >= 0) entry(l, now - from, dist);
}

}  // namespace

std::string lookStyle(const Animator& a) {
    if (!a.style.empty()) return a.style;
    // Ignores `since`, so a restarted controller keeps its style. The tests below run in order of
    // priority: "Active" alone gives a panel, but once "UnActive" has changed too it is a score.
    auto used = [&](const char* n) { return a.lastChange(n) >= 0; };
    if (used("Start")) return "countdown";
    if (used("AutoFiring") || used("ManualFiring")) return "fireMode";
    if (used("Upgradable")) return "bob";
    if (used("IsPaused") || used("IsResumed")) return "pause";
    if (used("isDead")) return "death";
    if (used("activate")) return "banner";
    if (used("UnActive")) return "score";
    if (used("Trigger") || used("DamageTrigger")) return "gain";
    return "panel";
}

UiLook lookOf(const Animator& a, double now, double since) {
    UiLook l;
    const Params P{a, since};
    const std::string style = lookStyle(a);

    if (style == "panel" || style == "popup" || style == "fade") {
        panel(l, P, now, {"Active"}, {"Deactive", "DeActive", "Close"}, 60, style != "panel");
        if (style == "fade") l.scale = 1;
    } else if (style == "pause") {
        double shownAt = P.latestOn({"IsPaused"});
        double hiddenAt = P.latestOn({"IsResumed"});
        if (hiddenAt >= 0 && hiddenAt >= shownAt) {
            // The sink is negative, so the panel ends 140 units above its place.
            exit(l, now - hiddenAt, -140);  // rises away
        } else if (shownAt >= 0) {
            float p = clamp01f((now - shownAt) / kLookIn);
            l.alpha = clamp01f((now - shownAt) / (kLookIn * 0.5));
            // Starts 220 units up; the overshoot carries it about 22 units below its resting place
            // before it settles.
            l.offset.y = 220 * (1 - easeOutBack(p));
        }
    } else if (style == "death") {
        if (!P.on("isDead")) {
            l.hidden = true;
        } else {
            double t = now - P.at("isDead");
            l.alpha = clamp01f(t / 0.6);
            l.scale = 1.06f - 0.06f * easeOut(clamp01f(t / 0.8));
            // Taps count only after 0.3 s, when the panel is half faded in.
            l.interactive = t > 0.3;
        }
    } else if (style == "banner") {
        if (P.on("activate")) {
            double t = now - P.at("activate");
            float p = clamp01f(t / 0.45);
            l.alpha = clamp01f(t / 0.12);
            // The breathing starts at sin(0), so the scale passes through 1 at 0.45 s without a
            // jump.
            l.scale = p < 1 ? 0.2f + 0.8f * easeOutBack(p) : 1 + 0.03f * std::sin(float(t - 0.45) * 2 * kPi * 1.2f);
        }
    } else if (style == "score") {
        double activeAt = P.latestOn({"Active"});
        double idleAt = P.latestOn({"UnActive"});
        if (activeAt >= 0 && activeAt > idleAt) {
            double t = now - activeAt;
            // A lasting 12% swell plus a passing 10% bump: at 0.15 s both are full and the scale
            // is 1.22, then it rests at 1.12.
            float swell = 0.12f * easeOut(clamp01f(t / 0.12)) + 0.1f * bump(float(t / 0.3));
            l.scale = 1 + swell;
            l.flash = {1.0f, 0.82f, 0.2f, 0.55f};
        } else if (idleAt >= 0) {
            float p = clamp01f((now - idleAt) / 0.2);
            // Starts from the resting scale and glow of the active state, so switching off is
            // seamless.
            l.scale = 1 + 0.12f * (1 - easeOut(p));
            l.flash = {1.0f, 0.82f, 0.2f, 0.55f * (1 - p)};
        }
    } else if (style == "gain" || style == "shake" || style == "dialog") {
        if (style == "dialog") {
            // -1 stands for no trigger and falls into the hidden case below.
            double t = P.valid("Trigger") ? now - P.at("Trigger") : -1;
            if (t < 0 || t >= kDialogShown + kLookOut) {
                l.hidden = true;
            } else if (t < kDialogShown) {
                entry(l, t, 30);
            } else {
                exit(l, t - kDialogShown, 30);
            }
        } else if (P.valid("Trigger")) {
            double t = now - P.at("Trigger");
            if (style == "shake" && t < 0.5) {
                float fade = 1 - float(t / 0.5);
                l.offset.x = 16 * std::sin(float(t) * 2 * kPi * 9) * fade;
                l.scale = 1 + 0.1f * bump(float(t / 0.5));
                l.flash = {1.0f, 0.15f, 0.1f, 0.6f * fade};
            } else if (style == "gain" && t < 0.4) {
                l.scale = 1 + 0.3f * bump(float(t / 0.4));
                l.flash = {1, 1, 1, 0.5f * (1 - float(t / 0.4))};
            }
        }
        // Runs after the Trigger pulse on purpose: it replaces the flash and adds to the offset
        // but keeps the pulse's scale.
        if (style == "gain" && P.valid("DamageTrigger")) {
            double t = now - P.at("DamageTrigger");
            if (t < 0.45) {
                // Holds its red at first, so it reads as red even over a green bar.
                float fade = 1 - float(t / 0.45) * float(t / 0.45);
                l.offset.x += 10 * std::sin(float(t) * 60) * fade;
                l.flash = {1.0f, 0.1f, 0.08f, 0.8f * fade};
            }
        }
    } else if (style == "bob") {
        if (P.on("Upgradable")) {
            double t = now - P.at("Upgradable");
            l.offset.y = 12 * std::sin(float(t) * 2 * kPi * 1.4f);
            l.scale = 1 + 0.05f * std::sin(float(t) * 2 * kPi * 1.4f + 1.2f);
        } else {
            l.alpha = 0.35f;
        }
    } else if (style == "countdown") {
        if (!P.on("Start")) {
            l.hidden = true;
        } else {
            double t = now - P.at("Start");
            // Four equal steps of 0.925 s. At t = 2.0 the phase is 2, which shows "1"; the min
            // keeps "GO!" up after the last step.
            const double step = kCountdownLength / 4;
            int phase = std::min(3, int(t / step));
            static const char* kSteps[] = {"3", "2", "1", "GO!"};
            l.text = kSteps[phase];
            float u = float(t - phase * step);
            l.scale = 1.8f - 0.8f * easeOut(clamp01f(u / 0.25));
            l.alpha = clamp01f(u / 0.1);
            if (phase < 3) {
                // Digits dim to 20% over the last 0.2 s of their step. "GO!" instead stays until
                // 3.7 s and is gone at 4.3 s.
                l.alpha *= 1 - 0.8f * clamp01f((u - (step - 0.2)) / 0.2);
            } else {
                l.alpha *= 1 - clamp01f((t - kCountdownLength) / 0.6);
                l.flash = {1.0f, 0.85f, 0.2f, 0.6f};
            }
            l.interactive = false;
        }
    } else if (style == "fireMode") {
        double autoAt = P.latestOn({"AutoFiring"});
        double manualAt = P.latestOn({"ManualFiring"});
        if (autoAt >= 0 && autoAt > manualAt) {
            double t = now - autoAt;
            l.tint = {1.0f, 0.62f, 0.22f, 1};
            l.scale = 1 + 0.04f * std::sin(float(t) * 2 * kPi * 2);
        }
    }
    return l;
}

void AnimatorTracker::update(Engine& e) {
    const double now = e.time.realtimeSinceStartup();
    // Time is compared as well as the frame number, so a repeated number at a new time still
    // updates.
    if (e.time.frameCount() == lastFrame && now == lastTime) return;
    lastFrame = e.time.frameCount();
    lastTime = now;
    // Stale entries go first. Otherwise a new controller at a reused address would find the old
    // entry in try_emplace and inherit its inactiveAt.
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.ref.get() != it->first)
            it = entries.erase(it);
        else
            ++it;
    }
    for (Animator* a : e.allComponents<Animator>()) {
        auto [it, fresh] = entries.try_emplace(a);
        Entry& en = it->second;
        if (fresh) en.ref = a;
        // Moves forward with each update that finds the object inactive, and so stops at the last
        // one before activation.
        if (!a->gameObject().activeInHierarchy()) en.inactiveAt = now;
    }
}

double AnimatorTracker::since(const Animator& a) const {
    auto it = entries.find(&a);
    // The address is checked again because a lookup can come before update has dropped a stale
    // entry.
    return it == entries.end() || it->second.ref.get() != &a ? -1 : it->second.inactiveAt;
}

}  // namespace dr::sdl
