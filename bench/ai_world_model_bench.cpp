// The AI's cost on the largest AI galaxy (20 sectors of ten systems): one full refresh of a built world
// model, every evaluation recomputed, and the longest single call of the AI player's set-up and steps,
// which bounds the stall an AI side can put into one pass of the game loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include "ai/ai_player.h"
#include "ai/ai_world_model.h"
#include "sim/player_queue.h"
#include "support/ai_galaxy_builder.h"

namespace {

constexpr int32_t kSectors = 20;

bool AnySystemChanged(const qor::AiWorldModel& model) {
  for (const auto& [key, node] : model.SystemEvals().GetItems()) {
    if (static_cast<const qor::AiSystemEval&>(*node).IsChanged()) return true;
  }
  return false;
}

// Calls until the step answers 1; false when it never does.
template <class Step>
bool RunUntilDone(Step step) {
  for (int32_t call = 0; call < 1000000; ++call) {
    if (step() == 1) return true;
  }
  return false;
}

// The galaxy for the benchmark; null (the benchmark skipped) when its set-up failed.
std::unique_ptr<qor::test::AiGalaxyBuilder> Galaxy(benchmark::State& state) {
  auto galaxy = std::make_unique<qor::test::AiGalaxyBuilder>(kSectors);
  if (galaxy->ok() == 1) return galaxy;
  state.SkipWithError("the AI galaxy could not be set up");
  return nullptr;
}

void BM_AiModelFullRefresh(benchmark::State& state) {
  const auto galaxy = Galaxy(state);
  if (galaxy == nullptr) return;
  qor::AiWorldModel model;
  model.SetSide(1);
  if (!RunUntilDone([&] { return model.Build(); })) {
    state.SkipWithError("the model's build never finished");
    return;
  }
  int64_t calls = 0;
  for (auto _ : state) {
    // Every system and sector marked, as a new quota marks them; cycles until each was recomputed (a
    // sector right after a recomputed one waits for the next cycle).
    model.SystemEvals().MarkAllChanged();
    model.SetFlagBits(qor::AiWorldModel::kChangedMark);
    do {
      for (int32_t call = 0; call < 100000; ++call) {
        ++calls;
        if (model.Refresh() == 1) break;
      }
    } while (AnySystemChanged(model));
  }
  state.counters["systems"] = static_cast<double>(model.SystemEvals().Size());
  state.counters["calls_per_refresh"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AiModelFullRefresh)->Unit(benchmark::kMicrosecond);

// Each iteration is a new AI player of side 1 over the galaxy: its whole set-up, then its first twenty
// steps; the time reported is that of its longest single call.
void BM_AiPlayerLongestCall(benchmark::State& state) {
  const auto galaxy = Galaxy(state);
  if (galaxy == nullptr) return;
  qor::PlayerLink link;
  double longest_setup = 0;
  double longest_step = 0;
  for (auto _ : state) {
    qor::AiPlayer player(1);
    player.SetLink(&link);
    double longest = 0;
    auto timed = [&longest](auto call) {
      const auto start = std::chrono::steady_clock::now();
      const int32_t done = call();
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      longest = std::max(longest, took.count());
      return done;
    };
    if (!RunUntilDone([&] { return timed([&] { return player.SetUp(); }); })) {
      state.SkipWithError("the player's set-up never finished");
      return;
    }
    longest_setup = std::max(longest_setup, longest);
    const double setup = longest;
    longest = 0;
    for (int32_t step = 0; step < 20; ++step) {
      if (!RunUntilDone([&] { return timed([&] { return player.Step(); }); })) {
        state.SkipWithError("a step never finished");
        return;
      }
    }
    longest_step = std::max(longest_step, longest);
    state.SetIterationTime(std::max(setup, longest));
  }
  state.counters["longest_setup_call_us"] = longest_setup * 1e6;
  state.counters["longest_step_call_us"] = longest_step * 1e6;
}
BENCHMARK(BM_AiPlayerLongestCall)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
