// Fuzzes the saved form of the rules manager (the object part and its two timer settings) with arbitrary
// bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/campaign.h"
#include "data/rules/rules_mgr.h"
#include "support/fuzz_round_trip.h"
#include "support/test_game_obj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::TestWorld world(qor::test::RegisterTestClassesOnce());
  qor::test::FuzzRoundTrip(data, size, qor::test::GameObjForm<qor::RulesMgr>([](qor::RulesMgr& rules) {
                             rules.SyncView(qor::NotifyContext());
                             if (rules.GetNeighbourTable() != nullptr)
                               qor::test::FuzzFault();  // a table is never read
                           }));
  return 0;
}
