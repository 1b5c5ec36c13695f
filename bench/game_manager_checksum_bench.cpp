// The game manager's whole-state checksum on the largest synthetic campaign (200 systems), against one
// CRC run over the same state flattened into the manager's saved form, in the same run. The checksum
// appends the kept run of every copy nothing has written since the last checksum and sums the rest; the
// flat run is the floor it is measured against (target: at most 1.5 times the flat run).
// BM_ChecksumAgainstFlatCrc times, in one loop, the checksum a step pays for what that step wrote and
// the flat run, and reports their ratio; the others time the checksum of an unchanged state, the tree
// summed whole as after a load, and the recomputation of the own record.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "missions/game_classes.h"
#include "sim/game_manager.h"
#include "sim/message_factory.h"
#include "support/managed_game.h"
#include "support/synthetic_campaign.h"

namespace {

// The CPU time this thread has used.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Set up once for the whole program; null when the data or the set-up failed.
qor::test::ManagedGame* LargestGame() {
  qor::RegisterGameClasses();
  return qor::test::LargestSteppedGame();
}

// The game's saved form; empty, with the benchmark skipped, when there is no game or the save failed.
std::vector<uint8_t> SavedState(qor::test::ManagedGame* game, benchmark::State& state) {
  if (game == nullptr) {
    state.SkipWithError("set-up failed");
    return {};
  }
  std::vector<uint8_t> bytes = game->Save();
  if (bytes.empty()) state.SkipWithError("the save failed");
  return bytes;
}

// Times `sum(game, crc)` into a fresh register, the game standing still.
template <class Sum>
void TimeSums(benchmark::State& state, Sum sum) {
  qor::test::ManagedGame* game = LargestGame();
  if (game == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::CampaignScope scope(game->campaign());
  for (auto _ : state) {
    qor::Crc32 crc;
    sum(*game, crc);
    benchmark::DoNotOptimize(crc.Value());
  }
}

// The checksum of a state nothing has written since the last one: every kept run appended.
void BM_WholeStateChecksum(benchmark::State& state) {
  TimeSums(state, [](qor::test::ManagedGame& game, qor::Crc32& crc) { game.manager().StateChecksum(crc); });
}
BENCHMARK(BM_WholeStateChecksum)->Unit(benchmark::kMicrosecond);

void BM_FlatCrcOfTheSavedState(benchmark::State& state) {
  qor::test::ManagedGame* game = LargestGame();
  const std::vector<uint8_t> bytes = SavedState(game, state);
  if (bytes.empty()) return;
  for (auto _ : state) {
    qor::Crc32 crc;
    crc.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(crc.Value());
  }
  state.counters["saved_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FlatCrcOfTheSavedState)->Unit(benchmark::kMicrosecond);

// Each iteration plays steps outside the timing up to one whose own checksum the step cycle skips (every
// 40th), so that what that step wrote is still to be summed, then times the whole-state checksum and one
// flat CRC of the saved state back to back, so both see the same machine: the counter "ratio_to_flat" is
// the checksum's time over the flat run's (target: at most 1.5), both in this thread's CPU time, so that
// time the thread spends waiting for a core on a loaded machine counts in neither; "wall_ratio" is the
// same over the wall clock. The saved form is within about one per cent of the bytes the checksum feeds,
// so the flat run stands for the same bytes flattened. The game goes on from iteration to iteration.
void BM_ChecksumAgainstFlatCrc(benchmark::State& state) {
  qor::test::ManagedGame* game = LargestGame();
  const std::vector<uint8_t> bytes = SavedState(game, state);
  if (bytes.empty()) return;
  qor::CampaignScope scope(game->campaign());
  const qor::GameManager& manager = game->manager();
  using Clock = std::chrono::steady_clock;
  Clock::duration checksum_wall{};
  Clock::duration flat_wall{};
  std::chrono::nanoseconds checksum_cpu{};
  std::chrono::nanoseconds flat_cpu{};
  for (auto _ : state) {
    state.PauseTiming();
    do {
      game->StepOnce();
    } while (manager.Counters().step % qor::GameManager::kChecksumSkipPeriod != 0);
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    const std::chrono::nanoseconds start_cpu = ThreadCpuTime();
    qor::Crc32 whole;
    game->manager().StateChecksum(whole);
    benchmark::DoNotOptimize(whole.Value());
    const Clock::time_point middle = Clock::now();
    const std::chrono::nanoseconds middle_cpu = ThreadCpuTime();
    qor::Crc32 flat;
    flat.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    benchmark::DoNotOptimize(flat.Value());
    const std::chrono::nanoseconds end_cpu = ThreadCpuTime();
    const Clock::time_point end = Clock::now();
    checksum_wall += middle - start;
    flat_wall += end - middle;
    checksum_cpu += middle_cpu - start_cpu;
    flat_cpu += end_cpu - middle_cpu;
  }
  const auto micros = [&state](auto total) {
    return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
  };
  state.counters["checksum_us"] = micros(checksum_cpu);
  state.counters["flat_us"] = micros(flat_cpu);
  state.counters["ratio_to_flat"] = micros(checksum_cpu) / micros(flat_cpu);
  state.counters["wall_ratio"] = micros(checksum_wall) / micros(flat_wall);
}
BENCHMARK(BM_ChecksumAgainstFlatCrc)->Unit(benchmark::kMicrosecond)->Iterations(40);

// The campaign tree summed whole, every object, as the first checksum after a load sums it.
void BM_CampaignTreeSummedWhole(benchmark::State& state) {
  TimeSums(state, [](qor::test::ManagedGame& game, qor::Crc32& crc) {
    qor::AddCampaignTreeToCrc(*game.root(), crc, qor::CampaignTreeSum::kWhole);
  });
}
BENCHMARK(BM_CampaignTreeSummedWhole)->Unit(benchmark::kMicrosecond);

// What state 12 of the step cycle costs on a step that is not skipped, once that step's writes are summed:
// the benchmarks before this one leave the game on a skipped step, so it steps off it first.
void BM_RecomputeChecksum(benchmark::State& state) {
  qor::test::ManagedGame* game = LargestGame();
  if (game == nullptr) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::CampaignScope scope(game->campaign());
  qor::GameManager& manager = game->manager();
  while (manager.Counters().step % qor::GameManager::kChecksumSkipPeriod == 0) game->StepOnce();
  for (auto _ : state) {
    manager.RecomputeChecksum();
    benchmark::DoNotOptimize(manager.OwnChecksum().StateChecksum().GetRegister());
  }
}
BENCHMARK(BM_RecomputeChecksum)->Unit(benchmark::kMicrosecond);

}  // namespace
