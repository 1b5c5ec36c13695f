// Feeds untrusted bytes to the facility request line reader.
#include <cstddef>
#include <cstdint>

#include "support/fuzz_round_trip.h"
#include "world/facility_request_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto form = qor::test::ReadWriteForm<qor::FacilityRequestQueue>([](qor::FacilityRequestQueue& queue) {
    qor::Crc32 crc;
    queue.AddToCrc(crc);
    while (queue.Pop()) {
    }
  });
  qor::test::FuzzRoundTrip(data, size, form);
  return 0;
}
