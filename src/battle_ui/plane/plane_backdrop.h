// The sky behind the battle plane (fill, nebulae and stars scrolling slowly with the camera, then the
// planet), the world grid with the battle area's outline, and the vignette that darkens the corners.
#pragma once

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

void DrawBackdrop(PlanePainter& painter);
void DrawGrid(PlanePainter& painter);
void DrawVignette(PlanePainter& painter);

}  // namespace qor::battle_ui
