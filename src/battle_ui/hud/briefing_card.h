// The deployment phase's briefing card: how to deploy, the gravity wells and planetary defences present,
// the known enemy forces by class, and the ENGAGE button. These are its working records; the card itself
// is CommandHud::DrawBriefingCard.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "battle_ui/ui.h"

namespace qor::battle_ui {

// Writes wrapped paragraphs down a column: each line one row of the pitch at the cursor.
struct ParagraphWriter {
  Ui* ui = nullptr;
  const TextMeasurer* measurer = nullptr;
  Rect content;
  float* cursor = nullptr;
  float* pitch = nullptr;

  void Write(std::string_view text, Color colour) const;
};

// Enemy units and craft counted by class name, ships (and stations) apart from squadrons.
struct ForceTally {
  struct Count {
    int32_t units = 0;
    int32_t craft = 0;
  };
  std::map<std::string, Count> ships;
  std::map<std::string, Count> craft;
};

// One map's rows ("2x", "3x, 36 craft"), ending in a "..." row where the column leaves no room above the
// ENGAGE button.
void DrawTallyRows(const ParagraphWriter& writer, const std::map<std::string, ForceTally::Count>& rows, bool craft);

}  // namespace qor::battle_ui
