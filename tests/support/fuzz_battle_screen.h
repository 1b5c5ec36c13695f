// A battle screen for the fuzz targets of its state texts: four units of each side, three groups of the
// player's, the screen's own panels and the command HUD, as a saved live battle reopens it.
#pragma once

#include <vector>

#include "support/hud_test_screen.h"

namespace qor::test {

class FuzzBattleScreen : public HudTestScreen {
 public:
  FuzzBattleScreen() {
    source.tick = 40;
    for (int32_t id = 0; id < 8; ++id) {
      battle_ui::UnitFacts& row = source.AddUnit(id, id < 4 ? 0 : 1, -2000.0f + 500.0f * id, 0, id % 4 == 3 ? 1 : 0);
      row.group = id < 4 ? id / 2 : -1;
    }
    for (int32_t g = 0; g < 3; ++g) Group(g, 0, g == 2, g < 2 ? std::vector<int32_t>{2 * g, 2 * g + 1} : std::vector<int32_t>{3});
    Attach();
  }
};

}  // namespace qor::test
