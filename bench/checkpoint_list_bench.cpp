// Checkpoint listing benchmark: ListCheckpointFiles over 20 checkpoints of 5 MB, each read and checked once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "net/checkpoint_file.h"

namespace {

namespace fs = std::filesystem;

// Writes its files once, untimed, and then times only the listing of the same folder, so later
// iterations read files that already exist.
void BM_ListTwentyCheckpointsOf5MB(benchmark::State& state) {
  std::error_code ignored;
  const fs::path folder = fs::temp_directory_path() / "qor-checkpoint-list-bench";
  // Leftovers from a run that ended early would push the listing past 20 entries and fail the
  // count below.
  fs::remove_all(folder, ignored);
  qor::net::CheckpointMetadata metadata;
  metadata.campaignId = std::string(32, 'c');
  metadata.sessionId = std::string(32, 's');
  metadata.side = 1;
  metadata.campaignName = "Bench campaign";
  metadata.payloadKind = 1;
  metadata.payloadVersion = 1;
  qor::net::Bytes payload(5000000);
  // Keeps the low byte of each product, so index 2 gives 262 - 256 = 6; the pattern repeats every
  // 256 bytes.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 131);
  for (int i = 0; i < 20; ++i) {
    // Creation times one second apart are all that differs between the 20 writes.
    metadata.createdAt = 1700000000 + static_cast<uint64_t>(i);
    if (!qor::net::WriteCheckpointFile(folder.string(), metadata, payload, false, 10).ok()) {
      state.SkipWithError("could not write the checkpoints");
      return;
    }
  }
  for (auto _ : state) {
    const auto entries = qor::net::ListCheckpointFiles(folder.string());
    if (entries.size() != 20) state.SkipWithError("not every checkpoint listed");
    benchmark::DoNotOptimize(entries.data());
  }
  // Counts payload alone, 20 x 5,000,000 = 100,000,000 bytes per iteration.
  state.SetBytesProcessed(state.iterations() * 20 * static_cast<int64_t>(payload.size()));
  fs::remove_all(folder, ignored);
}
BENCHMARK(BM_ListTwentyCheckpointsOf5MB)->Unit(benchmark::kMillisecond);

}  // namespace
