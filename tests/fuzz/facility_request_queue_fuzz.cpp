// Feeds untrusted bytes to the facility request line reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/save_stream.h"
#include "world/facility_request_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::FacilityRequestQueue queue;
  qor::io::MemoryReader reader(data, size);
  if (!queue.Read(reader)) return 0;
  // A line that read cleanly writes a form that reads back the same.
  qor::io::MemoryWriter writer(1 << 22);
  if (!queue.Write(writer)) std::abort();
  qor::FacilityRequestQueue again;
  qor::io::MemoryReader again_reader(writer.GetBytes());
  if (!again.Read(again_reader) || again.Size() != queue.Size()) std::abort();
  qor::Crc32 a, b;
  queue.AddToCrc(a);
  again.AddToCrc(b);
  if (a.Value() != b.Value()) std::abort();
  while (queue.Pop()) {
  }
  return 0;
}
