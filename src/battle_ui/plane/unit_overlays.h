// What lies over the units at the end of the plane: the flat view's selection highlights, the progress ring
// of a spooling hyperdrive, the flagship's diamond, shield and hull bars, and the labels (ship names and
// squadron counts), chosen by rank and placed around one another and the ships.
#pragma once

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

void DrawUnitOverlays(PlanePainter& painter);

}  // namespace qor::battle_ui
