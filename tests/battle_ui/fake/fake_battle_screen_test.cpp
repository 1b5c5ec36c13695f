// The battle screen with the command HUD over the scripted battle, drawn every frame headless until the
// battle ends, and heard through the screen's cues.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "battle_ui/battle_screen.h"
#include "battle_ui/fake/fake_battle.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud_preferences.h"
#include "support/running_hud_screen.h"

namespace qor::battle_ui {
namespace {

uint64_t Digest(const ScreenFrame& frame) {
  uint64_t hash = 1469598103934665603ULL;
  auto mix = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xff)) * 1099511628211ULL;
  };
  mix(static_cast<uint32_t>(frame.tick));
  for (const UnitFacts& row : frame.units) {
    mix(std::bit_cast<uint32_t>(row.position.x));
    mix(std::bit_cast<uint32_t>(row.position.y));
    mix(row.status);
  }
  return hash;
}

struct ScreenRun {
  int64_t tick = 0;
  uint64_t digest = 0;
  size_t cues = 0;
  size_t drawn = 0;
};

ScreenRun PlayToTheEnd() {
  FakeBattle battle(1, 1);
  test::RunningHudScreen running(battle);
  BattleScreen& screen = running.screen;
  screen.SetSpeedIndex(4);
  Canvas canvas;
  ScreenRun run;
  for (int frame = 0; frame < 2000 && !battle.IsFinished(); ++frame) {
    // Alerts may pause the battle; this run watches it to the end.
    if (screen.IsPaused()) screen.SetPaused(false);
    screen.Tick(0.25);
    canvas.Clear();
    screen.Draw(canvas);
    run.drawn += canvas.Commands().size();
    run.cues += screen.AudioCues().TakeCues().size();
  }
  screen.Tick(0.25);
  run.tick = battle.CurrentTick();
  run.digest = Digest(screen.Snapshot());
  return run;
}

TEST(FakeBattleScreenTest, TheDemonstrationBattleRunsUnderTheScreenAndHudToItsEndTheSameWayTwice) {
  const ScreenRun first = PlayToTheEnd();
  EXPECT_LE(first.tick, FakeBattle::kLastTick);
  EXPECT_GT(first.drawn, 0u);
  EXPECT_GT(first.cues, 0u);
  const ScreenRun second = PlayToTheEnd();
  EXPECT_EQ(second.digest, first.digest);
  EXPECT_EQ(second.cues, first.cues);
  EXPECT_EQ(first.digest, 17366041677837679163ULL) << first.tick;
  EXPECT_EQ(first.tick, 6310);
}

}  // namespace
}  // namespace qor::battle_ui
