// What the units intend and can reach: the selected ships' firing arcs and range rings with their labels,
// the lines to the units' targets with brackets and heading arrows (all while the tactical overlay is
// shown), and every tractor beam as a pulsing cone from holder to held.
#pragma once

#include <string>
#include <vector>

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

void DrawWeaponArcs(PlanePainter& painter);
// One range label at the ring's upper right; its box joins `placed` when drawn.
void DrawRangeCallout(PlanePainter& painter, Vec2 position, float radius, const std::string& text, Color colour,
                      std::vector<Rect>& placed);
void DrawTargetLines(PlanePainter& painter);
void DrawTractorBeams(PlanePainter& painter);

}  // namespace qor::battle_ui
