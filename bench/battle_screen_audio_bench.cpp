// The battle's sound cues and the scripted battle. BM_BattleAudioCuesUpdate: one snapshot comparison with
// 500 shots in flight whose ends follow their targets (goal under 0.2 ms). BM_FakeBattleStep: one tick of
// the scripted battle at 20 copies of the scenario (goal under 1 ms).
#include <benchmark/benchmark.h>

#include "battle_ui/audio/battle_audio_cues.h"
#include "battle_ui/fake/fake_battle.h"

namespace {

using qor::battle_ui::ScreenFrame;

void BM_BattleAudioCuesUpdate(benchmark::State& state) {
  ScreenFrame frame;
  frame.tick = 10;
  for (int32_t id = 0; id < 60; ++id) {
    qor::battle_ui::UnitFacts row;
    row.id = id;
    row.side = id % 2 == 0 ? 0 : 1;
    row.hullMax = 1500;
    frame.units.push_back(row);
  }
  for (int32_t i = 0; i < 500; ++i) {
    qor::battle_ui::ShotView shot;
    shot.weaponKind = static_cast<uint8_t>(i % 4);
    shot.from = {static_cast<float>(i), static_cast<float>(i % 17)};
    shot.to = {static_cast<float>(1000 + i), 0};
    shot.firedTick = 5 + i % 5;
    shot.shooter = i % 60;
    shot.target = (i + 1) % 60;
    shot.arrivalTick = 10000;
    shot.hits = 1;
    frame.shots.push_back(shot);
  }
  qor::battle_ui::BattleAudioCues cues(0);
  cues.Update(frame);
  for (auto _ : state) {
    ++frame.tick;
    for (auto& shot : frame.shots) shot.to.x += 1;
    cues.Update(frame);
    benchmark::DoNotOptimize(cues.TakeCues());
  }
}
BENCHMARK(BM_BattleAudioCuesUpdate);

void BM_FakeBattleStep(benchmark::State& state) {
  qor::battle_ui::FakeBattle battle(1, 20);
  for (int i = 0; i < 200; ++i) battle.Step();  // the fleets have closed and are firing
  for (auto _ : state) {
    if (battle.IsFinished()) {
      state.PauseTiming();
      battle = qor::battle_ui::FakeBattle(1, 20);
      state.ResumeTiming();
    }
    battle.Step();
  }
}
BENCHMARK(BM_FakeBattleStep);

}  // namespace
