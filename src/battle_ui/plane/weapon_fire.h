// Shots in flight on the plane: Arclance and laser bolts, ion balls and torpedoes travelling from their
// shooter to their end point, with a muzzle flash at the origin while the shot is young.
#pragma once

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

// Every shot of the snapshot in list order.
void DrawShots(PlanePainter& painter);
// Nothing at intensity 0 or less.
void DrawMuzzleGlow(PlanePainter& painter, Vec2 point, Color colour, float intensity, float radius);

}  // namespace qor::battle_ui
