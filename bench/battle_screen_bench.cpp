// The battle screen's frame on the large generated battle (60 v 60 ships, 80 squadrons a side) once the
// fighting is under way: one Tick of a 60 Hz frame (no engine step: the screen is paused, so the engine's
// own tick, BM_BattleTick, stays apart) and one Draw into a reused canvas. Arguments: 0 flat and 1 angled,
// fitted to all units (class markers); 2 flat and 3 angled zoomed to detail (silhouettes, fighters, damage).
#include <benchmark/benchmark.h>

#include <memory>

#include "battle/battle.h"
#include "battle_ui/battle_screen.h"
#include "battle_ui/live_battle.h"
#include "support/battle_fixture.h"
#include "support/fixed_metrics_measurer.h"

namespace {

using qor::battle_ui::BattleScreen;

void BM_ScreenFrame(benchmark::State& state) {
  std::unique_ptr<qor::battle::Battle> battle =
      qor::battle::Battle::Create(qor::test::GeneratedBattle(60, 80, 12, 0, false), qor::battle::BattleOptions{});
  if (battle == nullptr) return state.SkipWithError("no battle");
  battle->StepTicks(400);
  qor::battle_ui::LiveBattle source(*battle);
  qor::test::FixedMetricsMeasurer measurer;
  qor::battle_ui::NoSpriteSource sprites;
  qor::BattleScreenOptions options;
  options.startPaused = true;
  options.restored = true;
  BattleScreen screen(source, measurer, sprites, options);
  if (state.range(0) % 2 == 1) screen.ToggleAngledView();
  if (state.range(0) >= 2) screen.Camera().SetZoom(0.1f);
  qor::battle_ui::Canvas canvas;
  size_t commands = 0;
  for (auto _ : state) {
    screen.Tick(1.0 / 60);
    canvas.Clear();
    screen.Draw(canvas);
    commands = canvas.Commands().size();
    benchmark::DoNotOptimize(commands);
  }
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_ScreenFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
