// The two area rules tied to a place: a pulsing marker around every gravity-well projector, under the
// units, and captioned boxes hung from the top of each well and each side's defence ring, stacked so that
// no two overlap.
#pragma once

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

void DrawWellMarkers(PlanePainter& painter);
void DrawRingCallouts(PlanePainter& painter);

}  // namespace qor::battle_ui
