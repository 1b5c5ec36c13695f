// Fuzz target: the binary form of rules tables and seed lists, read, written back and checksummed.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"
#include "support/fuzz_round_trip.h"

namespace {

template <class T>
void Exercise(const uint8_t* data, size_t size) {
  auto form = qor::test::ReadWriteForm<T>([=](T& table) {
    qor::Crc32 crc;
    table.AddToCrc(crc);
    if constexpr (std::is_same_v<T, qor::Table>) table.FindFloorEntry(int32_t(size));
  });
  qor::test::FuzzRoundTrip(data, size, form);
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
  if (data[0] % 2 == 0)
    Exercise<qor::Table>(data + 1, size - 1);
  else
    Exercise<qor::SeedList>(data + 1, size - 1);
  return 0;
}
