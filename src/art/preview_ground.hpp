#pragma once
// The strip of ground a level card's preview rolls along: a flat three-lane road in the
// middle and rolling hills either side, coloured per level. It repeats every
// kPreviewStripLength units along x, so a preview can scroll it without end.
#include "platform/render.hpp"

#include <memory>

namespace dr::art {

inline constexpr float kPreviewStripLength = 240;

std::shared_ptr<Mesh> previewGround(Vec4 grass, Vec4 road, Vec4 line);

}  // namespace dr::art
