// The galaxy screen's two figures of each side, in the side's sprite library: the advisor in its well on
// the right of the Alliance's screen (the left of the Empire's) and the second figure below the map, each a
// step record (no sound, one picture) and its picture, sized to the figure's stage.
#pragma once

#include <cstdint>

#include "install/resource_library.h"

namespace qor::install {

class Canvas;

// Side `side`'s advisor as its stage shows it (1: the Alliance's robot, 67 x 116; 2: the Empire's hooded
// figure, 107 x 133), which its introduction also talks with.
Canvas AdvisorFigure(int32_t side);

// Adds side `side`'s figures (1: the Alliance's records 403 and 402, 2: the Empire's 403 and 401).
void AddFigureArt(ResourceLibrary& sprites, int32_t side);

}  // namespace qor::install
