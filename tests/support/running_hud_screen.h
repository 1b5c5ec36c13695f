// A battle screen with the command HUD attached over any battle source, running from the start, with fixed
// text metrics, no sprites, a recording host and settings kept in memory: for cases that play the
// program's own sources under the screen.
#pragma once

#include "battle_ui/battle_screen.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud_preferences.h"
#include "support/fixed_metrics_measurer.h"
#include "support/recording_battle_host.h"

namespace qor::test {

struct RunningHudScreen {
  explicit RunningHudScreen(battle_ui::BattleSource& source)
      : screen(source, measurer, sprites, Running()), hud(battle_ui::AttachCommandHud(screen, host, settings)) {}

  static BattleScreenOptions Running() {
    BattleScreenOptions options;
    options.startPaused = false;
    return options;
  }

  FixedMetricsMeasurer measurer;
  battle_ui::NoSpriteSource sprites;
  RecordingBattleHost host;
  battle_ui::MemorySettingsStore settings;
  battle_ui::BattleScreen screen;
  battle_ui::CommandHud& hud;
};

}  // namespace qor::test
