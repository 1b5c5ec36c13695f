// What the plane and the HUD share about planetary defence emplacements: whether a side sees one, and
// the guns of a group of them in words.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::battle_ui {

// True when the emplacement is the side's own, the side has detected it, or it has ever fired.
bool EmplacementVisibleTo(const BatteryView& emplacement, uint8_t side);

// "2 ion cannons, 1 arclance battery and 3 Hall arclance batteries": entries of equal name and kind in
// order of first appearance; empty for none.
std::string WeaponSummaryText(std::span<const BatteryView> emplacements);

}  // namespace qor::battle_ui
