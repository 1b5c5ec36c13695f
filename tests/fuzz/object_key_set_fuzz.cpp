// Feeds untrusted bytes to every key-set reader and to the object-reference list reader.
#include <cstddef>
#include <cstdint>

#include "core/base/campaign.h"
#include "core/base/id_map.h"
#include "core/base/object_key_set.h"
#include "support/fuzz_round_trip.h"

namespace {

// The object-reference list has a saved form of its own beside its key-set one.
qor::test::FuzzForm<qor::ObjectRefList> RefListForm() {
  qor::test::FuzzForm<qor::ObjectRefList> form;
  form.make = [] { return std::make_unique<qor::ObjectRefList>(); };
  form.read = [](qor::ObjectRefList& list, qor::io::istream& in) { return list.ReadObjectRefs(in) != 0; };
  form.write = [](const qor::ObjectRefList& list, qor::io::ostream& out) {
    return list.WriteObjectRefs(out) != 0;
  };
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  using qor::test::FuzzRoundTrip;
  using qor::test::ReadWriteForm;
  FuzzRoundTrip(data, size, ReadWriteForm<qor::ObjectKeySet>());
  FuzzRoundTrip(data, size, ReadWriteForm<qor::ObjectKeyValueSet>());
  FuzzRoundTrip(data, size, ReadWriteForm<qor::ObjectKeyPairSet>());
  FuzzRoundTrip(data, size, ReadWriteForm<qor::ObjectKeyIntSet>());
  FuzzRoundTrip(data, size, RefListForm());
  return 0;
}
