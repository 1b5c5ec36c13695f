// A defended planet's guns on the plane: the band in which they fire, ticked at its edge and pulsing while
// they fire, and each gun as a small turret aimed at its target with a muzzle flash. An enemy gun shows once
// detected or once it has fired. The visibility test and the words for a group of guns serve the ring
// callouts and the command HUD's briefing as well.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

// The viewer's own gun, one the viewer has detected, or one that has fired at least once.
bool EmplacementVisibleTo(const BatteryView& emplacement, uint8_t side);
// "2 ion cannons and 1 arclance battery": equal names and kinds counted together in order of first
// appearance; empty for no guns.
std::string WeaponSummaryText(std::span<const BatteryView* const> emplacements);

void DrawDefenceRing(PlanePainter& painter);
void DrawEmplacements(PlanePainter& painter);

}  // namespace qor::battle_ui
