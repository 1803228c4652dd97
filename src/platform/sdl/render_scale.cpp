/*
 * Adjusts the 3D frame's share of the window by counting long and quick frames, restarting the
 * counts after each change.
 */
#include "platform/sdl/render_scale.hpp"

#include <algorithm>

namespace dr::sdl {

void RenderScale::set(float scale, bool automatic) {
    chosen = std::clamp(scale, kMin, kMax);
    // A NaN passes through the clamp and fails this comparison, so it ends up as full size.
    if (!(chosen >= kMin)) chosen = kMax;  // not a number
    current = chosen;
    isAuto = automatic;
    frames = longFrames = quickFrames = 0;
}

bool RenderScale::frameTook(double seconds, double period) {
    if (!isAuto || !(seconds >= 0) || !(period > 0)) return false;
    ++frames;
    if (seconds > period * 1.2) ++longFrames;
    if (seconds < period * 0.6) ++quickFrames;
    // A chosen share already below the automatic floor becomes its own floor.
    const float floor = std::min(chosen, kAutoFloor);
    float next = current;
    // Whole-number form of two in three: 20 long frames out of 30 are enough.
    if (frames >= kSettleFrames && longFrames * 3 >= frames * 2) {
        next = std::max(floor, current - kStep);
    } else if (frames >= kRiseFrames) {
        if (quickFrames * 10 >= frames * 9) next = std::min(chosen, current + kStep);
        frames = longFrames = quickFrames = 0;  // a fresh look at the next frames
    }
    if (next == current) return false;
    current = next;
    frames = longFrames = quickFrames = 0;
    return true;
}

}  // namespace dr::sdl
