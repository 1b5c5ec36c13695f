// Fuzzes the saved form of a system (master with its data record, or a view) with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"
#include "support/test_game_obj.h"
#include "world/system_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::TestWorld world(qor::test::RegisterTestClassesOnce());
  qor::test::FuzzRoundTrip(data, size,
                           qor::test::GameObjForm<qor::SystemType90>([](qor::SystemType90& system) {
                             system.GetLoyalty(2);
                             system.GetBlockadeLossTotal(1);
                           }));
  return 0;
}
