#pragma once
// The game's looks: the animation controllers behind every panel, menu, countdown, HUD
// pulse and zombie, and how buttons look pressed and unavailable. All of it is data the
// engine plays; the styles are named here only.
//
//   style        parameters                      look
//   "panel"      Active / Deactive, Close,       fades and pops in; fades and sinks out, then
//                DeActive                        hidden (neither drawn nor tappable)
//   "pause"      IsPaused / IsResumed            drops in from above; rises out
//   "death"      isDead                          slow fade-in with a settle
//   "banner"     activate                        bouncy pop, then a gentle breathing
//   "score"      Active / UnActive               swells and glows gold while Active
//   "gain"       Trigger, DamageTrigger          bright pulse; red flash and shake
//   "dialog"     Trigger                         hidden at rest; pops in, stays 1.5 s, out
//   "bob"        Upgradable                      bobs while true; dim and still while false
//   "countdown"  Start                           3, 2, 1, GO over 3.7 s; hidden until Start
//   "fireMode"   AutoFiring / ManualFiring       glowing orange in auto mode
//   "zombie"     isAttacking, promoWalk,         the figure's pose clip, in game time; the
//                isWalking, isIdle, noAnimation  first of them that is set wins
//
// Every look but the zombie's runs on real time, so it plays while the game is frozen.
#include "platform/animation.hpp"
#include "platform/ui.hpp"

#include <memory>
#include <string>

namespace looks {

// Seconds of the standard in and out motions.
constexpr float kIn = 0.35f;
constexpr float kOut = 0.3f;
constexpr float kCountdownLength = 3.7f;
constexpr float kDialogShown = 1.5f;

// The controller of a style in the table above (null for an unknown style). Built once;
// every Animator playing a style shares it.
std::shared_ptr<const dr::AnimatorController> controller(const std::string& style);

// A zombie's animation controller ("zombie") and its articulated figure of `kind`.
dr::Animator& zombieFigure(dr::GameObject& o, int kind);

// Pressed: a little smaller and darker; unavailable: greyed and faded; in focus: lit; a
// click when pressed.
void buttonLooks(dr::Button& b);

}  // namespace looks
