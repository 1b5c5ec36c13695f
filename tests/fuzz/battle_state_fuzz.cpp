// Fuzzes the saved battle state with arbitrary bytes: a battle restored from them, saved and restored again.
#include <cstddef>
#include <cstdint>

#include "core/base/campaign.h"
#include "support/fuzz_battle_state.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::FuzzRoundTrip(data, size, qor::test::RestoredBattleForm());
  return 0;
}
