// Fuzz target: the game manager's saved notification queue followed by its tick table; whatever loads
// must write back to a form that loads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/objects/notif_payload.h"
#include "core/base/save_stream.h"
#include "sim/notification_queue.h"
#include "sim/tick_table.h"

namespace {

template <class Record>
std::vector<uint8_t> SaveRecord(const Record& record) {
  qor::io::MemoryWriter writer(0x4000000);
  if (record.Save(writer) == 0) std::abort();
  return writer.TakeBytes();
}

// A record that loaded must come back unchanged from its own byte form.
template <class Record>
void CheckRoundTrip(const Record& record) {
  const std::vector<uint8_t> first = SaveRecord(record);
  Record again;
  qor::io::MemoryReader reader(first);
  if (again.Load(reader) == 0 || SaveRecord(again) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (qor::RegisterNotifPayloads(), true);
  (void)registered;

  qor::io::MemoryReader reader(data, size);
  qor::NotificationQueue queue;
  if (queue.Load(reader) == 0) return 0;
  CheckRoundTrip(queue);

  qor::TickTable table;
  if (table.Load(reader) == 0) return 0;
  CheckRoundTrip(table);
  return 0;
}
