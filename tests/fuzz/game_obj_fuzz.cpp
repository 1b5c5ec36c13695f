// Fuzzes the saved GameObj part of one object (master or view) and a value event with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/posting/event_base.h"
#include "support/fuzz_round_trip.h"
#include "support/test_game_obj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  // The classes filed once for the process include the game's events, for the event factory.
  qor::test::TestWorld world(qor::test::RegisterTestClassesOnce());
  qor::test::FuzzRoundTrip(data, size, qor::test::GameObjForm<qor::test::TestGameObj>([] {
                             return std::make_unique<qor::test::TestGameObj>(qor::test::kTestUnitCode);
                           }));
  qor::test::FuzzRoundTrip(data, size,
                           qor::test::EventForm<qor::EventBase>([] { return qor::CreateEvent(0x300); }));
  return 0;
}
