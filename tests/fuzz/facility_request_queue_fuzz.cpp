// Feeds untrusted bytes to the facility request line reader.
#include <cstddef>
#include <cstdint>

#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"
#include "world/facility_request_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  auto form = qor::test::ReadWriteForm<qor::FacilityRequestQueue>([](qor::FacilityRequestQueue& queue) {
    qor::Crc32 crc;
    queue.AddToCrc(crc);
    while (queue.Pop()) {
    }
  });
  qor::test::FuzzRoundTrip(data, size, form);
  return 0;
}
