// Fuzzes the text battle snapshot: a description read from arbitrary text, written, read and written again.
#include <cstddef>
#include <cstdint>

#include "support/fuzz_battle_snapshot.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::test::FuzzRoundTrip(data, size, qor::test::BattleSnapshotForm());
  return 0;
}
