#pragma once
// The looks behind the Animator parameters of the screen overlay.
//
// An Animator only stores parameter values and the real time of their last change; the
// overlay turns them into short slides, fades, pulses and bounces, all on real time so they
// run while the game is frozen. The look is chosen by Animator::style, or, when the style is
// empty, by the parameter names that have been used:
//
//   style        parameters                      look
//   "panel"      Active / Deactive, Close,       fades and pops in; fades and sinks out, then
//                DeActive                        hidden (neither drawn nor tappable)
//   "popup"      the same                        scale pop only
//   "pause"      IsPaused / IsResumed            drops in from above; rises out
//   "death"      isDead                          slow fade-in with a settle
//   "banner"     activate                        bouncy pop, then a gentle breathing
//   "score"      Active / UnActive               swells and glows gold while Active
//   "gain"       Trigger, DamageTrigger          bright pulse; red flash and shake
//   "shake"      Trigger                         red shake (a refused request)
//   "dialog"     Trigger                         hidden at rest; pops in, stays ~1.5 s, out
//   "bob"        Upgradable                      bobs while true; dim and still while false
//   "countdown"  Start                           3, 2, 1, GO over 3.7 s; hidden until Start
//   "fireMode"   AutoFiring / ManualFiring       glowing orange in auto mode
//
// An animation controller starts over when its object is switched on: parameter changes
// made before the object was last seen inactive no longer count (AnimatorTracker).
#include "platform/math.hpp"
#include "platform/media.hpp"

#include <string>
#include <unordered_map>

namespace dr {
class Engine;
}

namespace dr::sdl {

// What an animation does to an object and everything under it.
struct UiLook {
    Vec2 offset{0};           // canvas units
    float scale = 1;          // about the object's centre
    float alpha = 1;
    Color tint{1, 1, 1, 1};   // multiplied into colours
    Color flash{1, 1, 1, 0};  // mixed over colours by its alpha
    bool hidden = false;      // neither drawn nor hit
    bool interactive = true;  // false while a panel plays its way out
    std::string text;         // replaces the labels under the object while not empty
};

// Seconds of the standard in and out motions.
constexpr double kLookIn = 0.35;
constexpr double kLookOut = 0.3;
constexpr double kCountdownLength = 3.7;
constexpr double kDialogShown = 1.5;

// The style a controller is drawn with: its own, or the one its parameters suggest.
std::string lookStyle(const Animator& a);

// The look at real time `now`. Changes before `since` (see AnimatorTracker) are ignored;
// since >= 0 also plays a panel's entry at that moment.
UiLook lookOf(const Animator& a, double now, double since = -1);

// Remembers, per controller, the last moment its object was seen switched off.
class AnimatorTracker {
public:
    // Once a frame (more calls in the same frame do nothing).
    void update(Engine& e);
    // Real time of the last update that saw the object inactive, or -1 when it has been
    // active since it was first seen.
    double since(const Animator& a) const;

private:
    struct Entry {
        Ref<Animator> ref;  // empties when the controller goes, against reused addresses
        double inactiveAt = -1;
    };
    std::unordered_map<const Animator*, Entry> entries;
    long lastFrame = -1;
    double lastTime = -1;
};

}  // namespace dr::sdl
