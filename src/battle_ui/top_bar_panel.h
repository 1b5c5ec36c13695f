// The battle screen's own two panels: the top bar (pause and speed, the battle clock, the view and follow
// buttons, both sides' strength gauges) and the info box (a card of the one selected unit, or a list of the
// selected units). Neither keeps state of its own.
#pragma once

#include <cstdint>
#include <string>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::battle_ui {

class TopBarPanel final : public HudPanel {
 public:
  static constexpr uint64_t kPauseId = 0x51B65E9C6F975060ull;
  static constexpr uint64_t kSpeedIds[5] = {0x3A05118C74A78489ull, 0x1B0A4A8369B83A68ull, 0x77FA9F9E8A8618CBull,
                                            0x58FFD8957F96CEAAull, 0xB5F02DB0A064AD0Dull};
  static constexpr uint64_t kAngledId = 0x80840DE4E8431447ull;
  static constexpr uint64_t kFollowId = 0x391FB1355CDD4783ull;

  void Draw(Ui& ui, BattleScreen& screen) override;
};

// Drawn only while the screen's info-box switch is on.
class InfoBoxPanel final : public HudPanel {
 public:
  static constexpr uint64_t kListId = 0xB6D0E5B7A3E56829ull;

  void Draw(Ui& ui, BattleScreen& screen) override;
};

// "mm:ss" of the whole seconds; a negative time reads 00:00.
std::string FormatBattleClock(double seconds);
// The fraction within 0..1 as the nearest whole percent, "%" after it.
std::string FormatPercent(double fraction);
// "ALLIANCE" for side 0, "EMPIRE" for side 1.
const char* SideName(uint8_t side);

}  // namespace qor::battle_ui
