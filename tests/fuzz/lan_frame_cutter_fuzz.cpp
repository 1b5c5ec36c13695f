// Fuzz target: the bytes a LAN link delivers, in pieces of the sizes the input's first bytes choose, cut into
// frames against a receive queue that may already be nearly full; every other piece is read straight into the
// room the cutter offers.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "net/lan_frame.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::net;
  if (size < 2) return 0;
  // The first byte picks how full the queue starts, the second the largest piece a read delivers.
  const uint64_t start = (data[0] & 0x80) != 0 ? kMaxLanQueuedBytes - (data[0] & 0x7F) * 16u : 0;
  const size_t piece = static_cast<size_t>(data[1]) + 1;
  data += 2;
  size -= 2;
  LanFrameCutter cutter;
  std::deque<LanFrame> queue;
  uint64_t queued = start;
  size_t fed = 0;
  LanCutResult result = LanCutResult::kWaiting;
  // Pieces alternate between a copy the caller holds and a read straight into the room the cutter gives.
  bool into_room = false;
  while (fed < size && result == LanCutResult::kWaiting) {
    size_t take = size - fed < piece ? size - fed : piece;
    if (into_room) {
      const std::span<uint8_t> room = cutter.ReadRoom(take);
      if (room.empty() || room.size() > take) __builtin_trap();
      take = room.size();
      for (size_t i = 0; i < take; ++i) room[i] = data[fed + i];
      cutter.Commit(take);
    } else {
      cutter.Append(data + fed, take);
    }
    into_room = !into_room;
    fed += take;
    result = cutter.Cut(queue, queued);
  }
  // What was cut is the stream's prefix, frame by frame, and the queue's count holds it exactly.
  uint64_t sum = start;
  size_t at = 0;
  for (const LanFrame& frame : queue) {
    const Bytes again = EncodeLanFrame(frame.type, frame.payload);
    if (frame.payload.size() > kMaxLanPayload || at + again.size() > fed) __builtin_trap();
    for (size_t i = 0; i < again.size(); ++i) {
      if (again[i] != data[at + i]) __builtin_trap();
    }
    at += again.size();
    sum += again.size();
  }
  if (sum != queued || queued > kMaxLanQueuedBytes) __builtin_trap();
  if (result == LanCutResult::kWaiting && cutter.Unread() != fed - at) __builtin_trap();
  if (!queue.empty()) qor::test::NoteFuzzInputAccepted();
  return 0;
}
