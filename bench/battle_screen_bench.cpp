// The battle screen's frame on the large generated battle (60 v 60 ships, 80 squadrons a side) once the
// fighting is under way: one Tick of a 60 Hz frame (no engine step: the screen is paused, so the engine's
// own tick, BM_BattleTick, stays apart) and one Draw into a reused canvas. Arguments: 0 flat and 1 angled,
// fitted to all units (class markers); 2 flat and 3 angled zoomed to detail (silhouettes, fighters, damage).
// BM_BattlePlane draws the plane alone of the same battle with batteries and a station, zoomed to detail:
// 0 flat and 1 angled without the overlay, 2 flat and 3 angled with it and every own ship selected.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle_ui/battle_screen.h"
#include "battle_ui/live_battle.h"
#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/ui.h"
#include "support/battle_fixture.h"
#include "support/fixed_metrics_measurer.h"

namespace {

using qor::battle_ui::BattleScreen;

// The large generated battle 400 ticks in, on a paused screen.
struct PausedScreen {
  PausedScreen(int32_t batteries, bool station)
      : battle(qor::battle::Battle::Create(qor::test::GeneratedBattle(60, 80, 12, batteries, station),
                                           qor::battle::BattleOptions{})) {
    if (battle == nullptr) return;
    battle->StepTicks(400);
    source = std::make_unique<qor::battle_ui::LiveBattle>(*battle);
    qor::BattleScreenOptions options;
    options.startPaused = true;
    options.restored = true;
    screen = std::make_unique<BattleScreen>(*source, measurer, sprites, options);
  }
  std::unique_ptr<qor::battle::Battle> battle;
  std::unique_ptr<qor::battle_ui::LiveBattle> source;
  qor::test::FixedMetricsMeasurer measurer;
  qor::battle_ui::NoSpriteSource sprites;
  std::unique_ptr<BattleScreen> screen;
};

void BM_ScreenFrame(benchmark::State& state) {
  PausedScreen paused(0, false);
  if (paused.screen == nullptr) return state.SkipWithError("no battle");
  BattleScreen& screen = *paused.screen;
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

void BM_BattlePlane(benchmark::State& state) {
  PausedScreen paused(6, true);
  if (paused.screen == nullptr) return state.SkipWithError("no battle");
  BattleScreen& screen = *paused.screen;
  screen.Tick(1.0 / 60);
  if (state.range(0) % 2 == 1) screen.ToggleAngledView();
  screen.Camera().SetZoom(0.1f);
  const qor::battle_ui::ScreenFrame& snapshot = screen.Snapshot();
  std::vector<int32_t> selection;
  std::vector<qor::battle_ui::UnitDetails> details;
  std::vector<std::string> names;
  for (const qor::battle_ui::UnitFacts& row : snapshot.units) {
    names.push_back("Unit " + std::to_string(row.id));
    if (state.range(0) < 2 || row.side != 0 || row.kind != 0) continue;
    selection.push_back(row.id);
    details.emplace_back();
    paused.source->QueryUnit(details.back(), row.id);
  }
  qor::battle_ui::Ui ui;
  qor::battle_ui::PlaneFrame frame;
  frame.snapshot = &snapshot;
  frame.projection = &screen.Camera();
  frame.sprites = &paused.sprites;
  frame.ui = &ui;
  frame.clock = 20;
  frame.selection = &selection;
  frame.overlay = state.range(0) >= 2 ? 1 : 0;
  frame.details = &details;
  frame.names = &names;
  frame.planeStyle = 21;
  frame.measurer = &paused.measurer;
  qor::battle_ui::Canvas canvas;
  size_t commands = 0;
  for (auto _ : state) {
    canvas.Clear();
    qor::battle_ui::DrawBattlePlane(canvas, frame);
    commands = canvas.Commands().size();
    benchmark::DoNotOptimize(commands);
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["units"] = static_cast<double>(snapshot.units.size());
}
BENCHMARK(BM_BattlePlane)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
