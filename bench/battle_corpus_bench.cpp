// The war's own battles replayed: every battle that a headless AI match fought, read back from the battle
// corpus scripts/battle-corpus captured (QOR_BATTLE_REPLAY names its folder, one folder per pairing,
// <ai1>-<ai2>) and fought again as the game flow fights it: both sides under their commanders with the
// pairing's commander profiles, 20 ticks a step, to the end. One benchmark per pairing and one over all of
// them, each timing the battles' creation and fight and nothing of the reading.
//
// BM_WarBattlesEndAsInTheWar fights each battle once through the flow's space battle engine and compares
// its result text with the one the match wrote (`mismatches` counts those that differ, 0 when the replays
// are the war's own battles). The replays' label carries an FNV-1a digest over every battle's final state digest, to tell
// two builds' battles apart by their results.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle.h"
#include "flow/battle_corpus.h"
#include "flow/battle_engine.h"
#include "flow/battle_snapshot.h"

namespace {

using qor::battle::Battle;
using qor::battle::BattleOptions;
using qor::battle::BattleSetup;

constexpr int64_t kTicksPerStep = 20;
constexpr const char* kPairings[] = {"classic-classic", "classic-zorrin", "zorrin-classic", "quarn-classic",
                                     "quarn-zorrin"};

struct WarBattle {
  std::string name;
  BattleSetup setup;
  BattleOptions options;
  std::string result;  // the result text the match wrote; empty when it wrote none
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The commander profile the flow gives a side its AI kind plays (a human side's is 1).
uint8_t ProfileOf(std::string_view kind) {
  if (kind == "classic") return 0;
  if (kind == "zorrin") return 2;
  return 1;
}

// The options the flow starts a battle of the pairing with.
BattleOptions OptionsFor(std::string_view pairing, const BattleSetup& setup) {
  const size_t dash = pairing.find('-');
  const std::string_view kinds[2] = {pairing.substr(0, dash), pairing.substr(dash + 1)};
  BattleOptions options;
  for (size_t side = 0; side < 2; ++side) {
    options.commanderSettings[side].commanderProfile = setup.sideParams[side].human != 0 ? 1 : ProfileOf(kinds[side]);
    options.commanderSettings[side].commanderPace = 1;
  }
  return options;
}

// The pairing's battles in the order the match fought them; none when the folder is not there.
std::vector<WarBattle> ReadPairing(const std::string& pairing) {
  std::vector<WarBattle> battles;
  const char* root = std::getenv("QOR_BATTLE_REPLAY");
  if (root == nullptr || *root == '\0') return battles;
  std::error_code error;
  std::vector<std::filesystem::path> snapshots;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / pairing, error)) {
    if (entry.path().extension() == ".snapshot") snapshots.push_back(entry.path());
  }
  std::sort(snapshots.begin(), snapshots.end());
  for (const std::filesystem::path& path : snapshots) {
    std::string why;
    std::optional<BattleSetup> setup = qor::battle::TryReadBattleSnapshot(ReadText(path), &why);
    if (!setup.has_value()) {
      std::fprintf(stderr, "battle corpus: %s: %s\n", path.c_str(), why.c_str());
      continue;
    }
    std::filesystem::path result = path;
    result.replace_extension(".space.result");
    WarBattle& battle = battles.emplace_back();
    battle.name = path.stem().string();
    battle.options = OptionsFor(pairing, *setup);
    battle.setup = std::move(*setup);
    battle.result = ReadText(result);
  }
  return battles;
}

// Fought through the flow's engine as the match fought it, from the battle's first state: whether it ends
// with the result text the match wrote.
bool EndsAsTheWarDid(const WarBattle& battle) {
  std::unique_ptr<Battle> first = Battle::Create(battle.setup, battle.options);
  if (first == nullptr) return false;
  const std::vector<uint8_t> state = first->SaveState();
  std::unique_ptr<qor::BattleEngine> engine = qor::CreateSpaceBattleEngine();
  if (!engine->RestoreState(battle.setup, state, battle.options)) return false;
  while (!engine->StepSecond()) {
  }
  return qor::BattleCorpus::BuildResultText(*engine) == battle.result;
}

uint64_t Fnv1a64(uint64_t hash, uint64_t value) {
  for (int k = 0; k < 8; ++k) {
    hash ^= (value >> (8 * k)) & 0xff;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::vector<WarBattle> ReadPairings(const std::vector<std::string>& pairings) {
  std::vector<WarBattle> battles;
  for (const std::string& pairing : pairings) {
    std::vector<WarBattle> more = ReadPairing(pairing);
    std::move(more.begin(), more.end(), std::back_inserter(battles));
  }
  return battles;
}

constexpr const char* kNoCorpus = "no corpus: QOR_BATTLE_REPLAY names the folder scripts/battle-corpus wrote";

// Each battle fought once through the flow's engine: the battles whose result text differs from the one
// the match wrote (0 when the replays are the war's own battles), and the time they took.
void BM_WarBattlesEndAsInTheWar(benchmark::State& state, std::vector<std::string> pairings) {
  const std::vector<WarBattle> battles = ReadPairings(pairings);
  if (battles.empty()) return state.SkipWithError(kNoCorpus);
  int64_t mismatches = 0;
  for (auto _ : state) {
    mismatches = 0;
    for (const WarBattle& battle : battles) {
      if (EndsAsTheWarDid(battle)) continue;
      ++mismatches;
      std::fprintf(stderr, "battle corpus: %s ends otherwise than in the war\n", battle.name.c_str());
    }
  }
  state.counters["battles"] = static_cast<double>(battles.size());
  state.counters["mismatches"] = static_cast<double>(mismatches);
}

void BM_ReplayWarBattles(benchmark::State& state, std::vector<std::string> pairings) {
  const std::vector<WarBattle> battles = ReadPairings(pairings);
  if (battles.empty()) return state.SkipWithError(kNoCorpus);
  int64_t ticks = 0;
  double seconds = 0;
  uint64_t digest = 0xcbf29ce484222325ull;
  for (auto _ : state) {
    digest = 0xcbf29ce484222325ull;
    for (const WarBattle& war : battles) {
      const auto start = std::chrono::steady_clock::now();
      std::unique_ptr<Battle> battle = Battle::Create(war.setup, war.options);
      if (battle == nullptr) return state.SkipWithError("a battle could not be built");
      while (!battle->StepTicks(kTicksPerStep)) {
      }
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ticks += battle->CurrentTick();
      state.PauseTiming();
      digest = Fnv1a64(digest, battle->StateDigest());
      state.ResumeTiming();
    }
  }
  state.counters["battles"] = static_cast<double>(battles.size());
  state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
  // How many times faster than battle time (20 ticks a second) the battles ran.
  state.counters["x_real_time"] = seconds > 0 ? static_cast<double>(ticks) / 20.0 / seconds : 0;
  char label[32];
  std::snprintf(label, sizeof label, "digest=%016llx", static_cast<unsigned long long>(digest));
  state.SetLabel(label);
}

const bool kRegistered = [] {
  std::vector<std::string> all;
  for (const char* pairing : kPairings) {
    all.emplace_back(pairing);
    benchmark::RegisterBenchmark((std::string("BM_ReplayWarBattles/") + pairing).c_str(), BM_ReplayWarBattles,
                                 std::vector<std::string>{pairing})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("BM_ReplayWarBattles/all", BM_ReplayWarBattles, all)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("BM_WarBattlesEndAsInTheWar/all", BM_WarBattlesEndAsInTheWar, all)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

}  // namespace
