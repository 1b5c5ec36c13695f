// The FLEET panel: the player's task forces and flights with their units, scrolled, folded by group, and
// regrouped by dragging units onto another group or onto the drop zone that forms a new one.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "battle_ui/hud/hud_icon.h"
#include "battle_ui/ui.h"

namespace qor::battle_ui {

class CommandHud;
struct UnitFacts;

// The scrolling list's one control id.
inline constexpr uint64_t kRosterListId = 0x3F0B6E92C47D15A8ull;

// One row of the roster, rebuilt every frame.
struct RosterRow {
  enum Kind : uint8_t { kHeader = 0, kGroup = 1, kUnit = 2, kDropZone = 3 };
  uint8_t kind = kHeader;
  int32_t group = -1;
  int32_t unit = -1;
  uint8_t list = 0;  // 0 task forces, 1 flights
  float height = 0;
};

struct SubsystemStatus {
  HudIcon icon = HudIcon::Engines;
  std::string_view name;
  int32_t working = 0;
  int32_t maximum = 0;
  bool shown = false;
};

// Engines, shield and weapon generators, tractor beam (shown only when carried) and hyperdrive.
std::array<SubsystemStatus, 5> BuildSubsystemStatus(const UnitFacts& facts, bool hasTractorBeam);
// The drop of the HUD's roster drag on a row (null: none). A drop zone forms a new group; a group or unit
// row of the drag's list moves the dragged units to that group unless they are all in it already.
void DropOnRosterRow(CommandHud& hud, const RosterRow* row);
void DrawRosterRow(CommandHud& hud, Ui& ui, const RosterRow& row, const Rect& rect, bool hovered, bool dropTarget);

}  // namespace qor::battle_ui
