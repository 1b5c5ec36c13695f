// A battle screen for the fuzz targets of its state texts: four units of each side, three groups of the
// player's, the screen's own panels and the command HUD, as a saved live battle reopens it.
#pragma once

#include <memory>

#include "battle_ui/battle_screen.h"
#include "battle_ui/hud/command_hud.h"
#include "support/fixed_metrics_measurer.h"
#include "support/recording_battle_host.h"
#include "support/scripted_screen_source.h"

namespace qor::test {

class FuzzBattleScreen {
 public:
  FuzzBattleScreen() {
    source.frame.planeMin = {-5000, -5000};
    source.frame.planeMax = {5000, 5000};
    source.tick = 40;
    for (int32_t id = 0; id < 8; ++id) {
      battle_ui::UnitFacts& row = source.AddUnit(id, id < 4 ? 0 : 1, -2000.0f + 500.0f * id, 0, id % 4 == 3 ? 1 : 0);
      row.group = id < 4 ? id / 2 : -1;
    }
    for (int32_t g = 0; g < 3; ++g) {
      battle_ui::GroupView group;
      group.id = g;
      group.isFlight = g == 2 ? 1 : 0;
      group.members = g < 2 ? std::vector<int32_t>{2 * g, 2 * g + 1} : std::vector<int32_t>{3};
      source.frame.groups.push_back(group);
    }
    screen = std::make_unique<battle_ui::BattleScreen>(source, measurer, sprites, BattleScreenOptions{});
    hud = &battle_ui::AttachCommandHud(*screen, host, settings);
  }

  ScriptedScreenSource source;
  FixedMetricsMeasurer measurer;
  battle_ui::NoSpriteSource sprites;
  RecordingBattleHost host;
  battle_ui::MemorySettingsStore settings;
  std::unique_ptr<battle_ui::BattleScreen> screen;
  battle_ui::CommandHud* hud = nullptr;
};

}  // namespace qor::test
