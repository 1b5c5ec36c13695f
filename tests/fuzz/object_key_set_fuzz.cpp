// Feeds untrusted bytes to every key-set reader and to the object-reference list reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/id_map.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"

namespace {

// A set that read cleanly must write a form that reads back to the same size.
template <class Set>
void ReadSet(const uint8_t* data, size_t size) {
  Set set;
  qor::io::MemoryReader reader(data, size);
  if (!set.Read(reader)) return;
  qor::io::MemoryWriter writer(0x4000000);
  if (!set.Write(writer)) std::abort();
  Set again;
  qor::io::MemoryReader again_reader(writer.GetBytes());
  if (!again.Read(again_reader) || again.Size() != set.Size()) std::abort();
}

void ReadRefs(const uint8_t* data, size_t size) {
  qor::ObjectRefList list;
  qor::io::MemoryReader reader(data, size);
  if (!list.ReadObjectRefs(reader)) return;
  qor::io::MemoryWriter writer(0x4000000);
  if (!list.WriteObjectRefs(writer)) std::abort();
  qor::ObjectRefList again;
  qor::io::MemoryReader again_reader(writer.GetBytes());
  if (!again.ReadObjectRefs(again_reader) || again.Size() != list.Size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadSet<qor::ObjectKeySet>(data, size);
  ReadSet<qor::ObjectKeyValueSet>(data, size);
  ReadSet<qor::ObjectKeyPairSet>(data, size);
  ReadSet<qor::ObjectKeyIntSet>(data, size);
  ReadRefs(data, size);
  return 0;
}
