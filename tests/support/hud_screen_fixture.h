// A battle screen with the command HUD over a scripted source, for the HUD's panel tests: the test writes
// the source's frame, then attaches the HUD and runs frames through the screen.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "battle_ui/hud/command_hud.h"
#include "support/fixed_metrics_measurer.h"
#include "support/recording_battle_host.h"
#include "support/scripted_screen_source.h"

namespace qor::test {

struct HudScreenFixture {
  HudScreenFixture() {
    source.frame.planeMin = {-5000, -5000};
    source.frame.planeMax = {5000, 5000};
  }
  battle_ui::GroupView& AddGroup(int32_t id, uint8_t side, bool flight, std::vector<int32_t> members,
                                 std::string name = {}) {
    battle_ui::GroupView group;
    group.id = id;
    group.side = side;
    group.isFlight = flight ? 1 : 0;
    group.members = std::move(members);
    group.name = std::move(name);
    source.frame.groups.push_back(std::move(group));
    return source.frame.groups.back();
  }
  battle_ui::CommandHud& Attach() {
    screen = std::make_unique<battle_ui::BattleScreen>(source, measurer, sprites, BattleScreenOptions{});
    hud = &battle_ui::AttachCommandHud(*screen, host, settings);
    return *hud;
  }
  const battle_ui::Canvas& Frame(double seconds = 0) {
    canvas.Clear();
    screen->Tick(seconds);
    screen->Draw(canvas);
    return canvas;
  }

  ScriptedScreenSource source;
  FixedMetricsMeasurer measurer;
  battle_ui::NoSpriteSource sprites;
  RecordingBattleHost host;
  battle_ui::MemorySettingsStore settings;
  std::unique_ptr<battle_ui::BattleScreen> screen;
  battle_ui::CommandHud* hud = nullptr;
  battle_ui::Canvas canvas;
};

}  // namespace qor::test
