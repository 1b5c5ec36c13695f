// The command HUD's event grouping and fleet roster: 5000 events with few repeats folded into rows, and
// one roster frame of 20 groups of 20 ships. The goal for each is under 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/event_log.h"
#include "support/hud_test_screen.h"

namespace {

using namespace qor::battle_ui;

void BM_GroupEvents(benchmark::State& state) {
  std::vector<EventView> events;
  for (int32_t i = 0; i < 5000; ++i) {
    // Every tenth event repeats the one before it.
    const int32_t n = i % 10 == 9 ? i - 1 : i;
    events.push_back({static_cast<float>(i) * 0.5f, static_cast<uint8_t>(n % 2), "Ship " + std::to_string(n) + " destroyed",
                      n % 300});
  }
  std::vector<const EventView*> pointers;
  for (const EventView& e : events) pointers.push_back(&e);
  size_t groups = 0;
  for (auto _ : state) {
    groups = GroupEvents(pointers).size();
    benchmark::DoNotOptimize(groups);
  }
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_GroupEvents)->Unit(benchmark::kMicrosecond);

void BM_FleetRoster(benchmark::State& state) {
  qor::test::HudTestScreen test_screen;
  qor::test::ScriptedScreenSource& source = test_screen.source;
  source.frame.planeMin = {-20000, -20000};
  source.frame.planeMax = {20000, 20000};
  source.tick = 5;
  int32_t id = 0;
  for (int32_t g = 0; g < 20; ++g) {
    GroupView group;
    group.id = g;
    for (int32_t k = 0; k < 20; ++k) {
      UnitFacts& row = source.AddUnit(id, 0, 100.0f * static_cast<float>(id % 100), 100.0f * static_cast<float>(id / 100));
      row.group = g;
      row.critSpeed = k % 3;
      row.hullFraction = 0.5f;
      group.members.push_back(id++);
    }
    source.frame.groups.push_back(std::move(group));
  }
  CommandHud& hud = test_screen.Attach();
  test_screen.Frame();
  BattleScreen& screen = *test_screen.screen;
  Canvas& canvas = test_screen.canvas;
  qor::test::FixedMetricsMeasurer& measurer = test_screen.measurer;
  hud.foldedGroups.clear();  // every unit row built, the visible ones drawn
  Ui ui(screen.GetUi().GetTheme());
  size_t commands = 0;
  for (auto _ : state) {
    canvas.Clear();
    ui.BeginFrame(canvas, measurer, screen.Viewport(), 0);
    hud.ui = &ui;
    hud.DrawFleetRoster();
    ui.EndFrame();
    commands = canvas.Commands().size();
  }
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_FleetRoster)->Unit(benchmark::kMicrosecond);

}  // namespace

