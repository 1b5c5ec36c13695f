// Fuzz target: the game manager's saved notification queue followed by its tick table; whatever loads
// must write back to a form that loads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/objects/notif_payload.h"
#include "sim/notification_queue.h"
#include "sim/tick_table.h"
#include "support/fuzz_round_trip.h"
#include "world/notif_payload_types.h"

namespace {

// The two records as the game manager saves them, one after the other; the table counts only when it
// loaded too.
struct SavedRecords {
  qor::NotificationQueue queue;
  qor::TickTable table;
  bool has_table = false;
};

qor::test::FuzzForm<SavedRecords> RecordsForm() {
  qor::test::FuzzForm<SavedRecords> form;
  form.make = [] { return std::make_unique<SavedRecords>(); };
  form.read = [](SavedRecords& records, qor::io::istream& in) {
    if (records.queue.Load(in) == 0) return false;
    records.has_table = records.table.Load(in) != 0;
    return true;
  };
  form.write = [](const SavedRecords& records, qor::io::ostream& out) {
    return records.queue.Save(out) != 0 && (!records.has_table || records.table.Save(out) != 0);
  };
  form.writer_limit = 0x4000000;
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterNotifPayloads(), true);
  (void)registered;
  qor::test::FuzzRoundTrip(data, size, RecordsForm());
  return 0;
}
