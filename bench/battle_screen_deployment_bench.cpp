// The command HUD's deployment layer in one frame: both zones and 20 group handles of 20 ships each,
// every handle previewed through the placement solver toward the pointer; one group has a ship wider
// than the zone, so its settle runs all 512 passes every frame. The goal is under 2 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "battle_ui/battle_screen.h"
#include "battle_ui/hud/command_hud.h"
#include "support/hud_test_screen.h"

namespace {

using namespace qor::battle_ui;

void BM_DeploymentLayer(benchmark::State& state) {
  qor::test::HudTestScreen test_screen;
  qor::test::ScriptedScreenSource& source = test_screen.source;
  source.tick = 0;  // in deployment
  ScreenFrame& frame = source.frame;
  frame.planeMin = {-33000, -33000};
  frame.planeMax = {33000, 33000};
  frame.planetCentre = {-24000, 0};
  frame.planetRadius = 9000;
  frame.anchors[0] = {{-7500, 0}, 7800};
  frame.anchors[1] = {{7500, 0}, 7800};
  int32_t id = 0;
  for (int32_t g = 0; g < 20; ++g) {
    GroupView group;
    group.id = g;
    const float gx = -7500 - 4000 + 2000.0f * static_cast<float>(g % 5);
    const float gy = -3000 + 2000.0f * static_cast<float>(g / 5);
    for (int32_t k = 0; k < 20; ++k) {
      UnitFacts& row = source.AddUnit(id, 0, gx + 150.0f * static_cast<float>(k % 5), gy + 150.0f * static_cast<float>(k / 5));
      row.group = g;
      if (g == 7 && k == 0) row.radius = 9000;  // wider than the zone: never settles
      group.members.push_back(id++);
    }
    frame.groups.push_back(std::move(group));
  }
  CommandHud& hud = test_screen.Attach();
  test_screen.Frame();
  BattleScreen& screen = *test_screen.screen;
  Canvas& canvas = test_screen.canvas;
  qor::test::FixedMetricsMeasurer& measurer = test_screen.measurer;
  if (!hud.deploymentPhase) return state.SkipWithError("not deploying");
  Ui ui(screen.GetUi().GetTheme());
  ui.HandleEvent(qor::BattleHostEvent::Pointer(qor::BattleHostEvent::kPointerMotion, 300, 300));
  size_t commands = 0;
  for (auto _ : state) {
    canvas.Clear();
    ui.BeginFrame(canvas, measurer, screen.Viewport(), 0);
    hud.ui = &ui;
    hud.DrawDeploymentLayer();
    ui.EndFrame();
    commands = canvas.Commands().size();
    benchmark::DoNotOptimize(commands);
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["handles"] = static_cast<double>(hud.controlMap.size());
}
BENCHMARK(BM_DeploymentLayer)->Unit(benchmark::kMillisecond);

}  // namespace
