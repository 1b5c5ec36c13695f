// Fuzz target: a saved event of any kind the event factory holds in 0x200-0x3FF (two bytes, little endian,
// choose the code: the commands, the change and queue events, the timers and the payload event; a code no
// class is registered for is skipped), the rest its saved form, read, written back, checksummed and read
// again; the second form must equal the first. A class registered later is covered without a change here.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/posting/event_base.h"
#include "missions/game_classes.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  if (size < 2) return 0;
  const int32_t code = 0x200 | ((data[0] | data[1] << 8) & 0x1FF);
  if (qor::EventFactories().Find(code) == nullptr) return 0;
  qor::test::FuzzRoundTrip(data + 2, size - 2,
                           qor::test::EventForm<qor::EventBase>([code] { return qor::CreateEvent(code); }));
  return 0;
}
