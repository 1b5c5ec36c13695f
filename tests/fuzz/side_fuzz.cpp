// Fuzzes the saved forms of a side and of a build-queue manager with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"
#include "support/test_game_obj.h"
#include "world/manu_mgr.h"
#include "world/side.h"

namespace {

template <class Obj>
void ReadObject(const uint8_t* data, size_t size) {
  qor::test::TestWorld world(qor::test::RegisterTestClassesOnce());
  qor::test::FuzzRoundTrip(data, size, qor::test::GameObjForm<Obj>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  ReadObject<qor::Side>(data, size);
  ReadObject<qor::ShipyardManuMgr>(data, size);
  return 0;
}
