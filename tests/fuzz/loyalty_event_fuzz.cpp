// Fuzz target: a saved loyalty event (the plain event's head, then the change), read, written back and
// read again; the second form must equal the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/base/save_stream.h"
#include "sim/world_events/loyalty_event.h"

namespace {

std::vector<uint8_t> Written(const qor::LoyaltyEvent373& event) {
  qor::io::MemoryWriter writer(256);
  event.Save(writer);
  if (!qor::io::IsStreamGood(writer)) std::abort();
  return writer.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::io::MemoryReader reader(std::span<const uint8_t>(data, size));
  qor::LoyaltyEvent373 event;
  event.Load(reader);
  if (!qor::io::IsStreamGood(reader)) return 0;
  const std::vector<uint8_t> first = Written(event);
  qor::io::MemoryReader again(first);
  qor::LoyaltyEvent373 copy;
  copy.Load(again);
  if (!qor::io::IsStreamGood(again) || Written(copy) != first) std::abort();
  return 0;
}
