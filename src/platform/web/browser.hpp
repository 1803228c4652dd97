#pragma once
// What only the browser needs: the frame loop the page drives, the canvas at the screen's
// pixel ratio, the page being hidden or left, and the page shown once the game has ended.
// Compiled into the browser build only; the window backend calls it behind __EMSCRIPTEN__.
#include <functional>

namespace dr::web {

// The highest device pixel ratio the canvas is drawn at. Phones report up to 3 or 4;
// past 2 the extra pixels cost frames a player does not see at arm's length.
constexpr double kMaxPixelRatio = 2.0;

// Hands the frame loop to the browser: `frame` runs once per display refresh
// (requestAnimationFrame) until it returns false. Does not return to the caller: the
// caller's stack, and what lives on it, stays as it is while the page runs.
[[noreturn]] void runFrames(std::function<bool()> frame);

// The canvas's size on the page (CSS pixels) and its drawing buffer, which is the page size
// times the device pixel ratio, capped at kMaxPixelRatio. Resizes the drawing buffer
// when the page size or the ratio changed. False when there is no canvas.
bool fitCanvas(int& cssW, int& cssH, int& drawW, int& drawH);

// Run at once, from the page's own event, with true when the page is hidden (another tab,
// the phone's home screen, a locked screen) or left (closed, reloaded, navigated away), and
// with false when it shows again. The frame loop does not run while the page is hidden,
// so this cannot wait for the next frame.
void onPageVisibility(std::function<void(bool hidden)> handler);

// Shows the page's end screen: the game has saved and stopped (its frame function
// returned false); a touch starts it again.
void showEnded();

}  // namespace dr::web
