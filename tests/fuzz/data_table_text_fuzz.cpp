// Fuzz target: the comma-separated text form of rules tables and seed lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/strstream.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "support/fuzz_round_trip.h"

namespace {

// What parsed writes a binary form that itself round-trips.
template <class T>
void Exercise(const std::string& text) {
  T table;
  // A positive size reads exactly the bytes, zero bytes included.
  qor::io::istrstream in(text.c_str(), text.empty() ? 0 : int(text.size()));
  table.ParseText(in);
  qor::Crc32 crc;
  table.AddToCrc(crc);
  auto form = qor::test::ReadWriteForm<T>();
  const std::vector<uint8_t> written = qor::test::FuzzWritten(table, form);
  qor::test::FuzzRoundTrip(written, form);
}

}  // namespace

// The first byte picks the container: even a rules table, odd a seed list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::RegisterTableEntryClasses();
  qor::RegisterRecordFactories();
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0)
    Exercise<qor::Table>(text);
  else
    Exercise<qor::SeedList>(text);
  return 0;
}
