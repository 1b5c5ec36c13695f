// Fuzz target: a saved event of any registered kind (two bytes choose the code 0x300-0x3FF, the rest is
// its saved form), read, written back, checksummed and read again; the second form must equal the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "sim/posting/event_base.h"
#include "sim/event_factory.h"

namespace {

std::vector<uint8_t> Written(const qor::EventBase& event) {
  qor::io::MemoryWriter writer(4096);
  event.Save(writer);
  if (!qor::io::IsStreamGood(writer)) std::abort();
  return writer.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (qor::RegisterEventFactories(), true);
  (void)registered;
  if (size < 2) return 0;
  const int32_t code = 0x300 + ((data[0] | data[1] << 8) & 0xFF);
  std::unique_ptr<qor::EventBase> event = qor::CreateEvent(code);
  if (event == nullptr) return 0;
  qor::io::MemoryReader reader(std::span<const uint8_t>(data + 2, size - 2));
  event->Load(reader);
  if (!qor::io::IsStreamGood(reader)) return 0;
  qor::Crc32 crc;
  event->Checksum(crc);
  const std::vector<uint8_t> first = Written(*event);
  std::unique_ptr<qor::EventBase> copy = qor::CreateEvent(code);
  qor::io::MemoryReader again(first);
  copy->Load(again);
  if (!qor::io::IsStreamGood(again) || Written(*copy) != first) std::abort();
  return 0;
}
