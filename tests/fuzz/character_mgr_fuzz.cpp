// Fuzzes the saved form of the character manager (master and view) with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"
#include "support/test_game_obj.h"
#include "world/character_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::TestWorld world(qor::test::RegisterTestClassesOnce());
  qor::test::FuzzRoundTrip(data, size, qor::test::GameObjForm<qor::CharacterMgr>());
  return 0;
}
