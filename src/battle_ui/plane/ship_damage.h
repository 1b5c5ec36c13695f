// A damaged capital ship's state on its body: sputtering, smoking engines, venting gas, a scorch with
// sparks and fires, placed in ship coordinates by hashes of the unit id and the clock.
#pragma once

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

// `drawnLength` in world units.
void DrawShipDamage(PlanePainter& painter, const UnitFacts& row, float drawnLength);

}  // namespace qor::battle_ui
