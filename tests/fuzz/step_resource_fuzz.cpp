// Fuzz target: an animation step's RCDATA resource. The first byte picks the sprite-slot count (1-8), the rest
// is the resource; every kind reads it. Each word must come from inside the resource or be 0, one bitmap id
// per slot, and a talking step's frames must stay within the resource ids.
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/fuzz_targets.h"
#include "ui/player/animation_step.h"
#include "ui/toolkit/dib_bitmap.h"

namespace {

uint16_t WordOf(std::span<const uint8_t> bytes, size_t index) {
  return 2 * index + 1 < bytes.size() ? static_cast<uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t slots = 1 + data[0] % 8;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  qor::test::NoteFuzzInputAccepted();
  for (int32_t kind : {0x04, 0x05, 0x11, 0x12, 0x13, 0x14, 0x15}) {
    const qor::player::StepResource words = qor::player::ReadStepResource(kind, bytes, slots);
    if (words.bitmaps.size() != static_cast<size_t>(slots)) __builtin_trap();
    const size_t first = kind == 0x04 || kind == 0x13 ? 4 : kind == 0x11 || kind == 0x15 ? 0 : 1;
    for (size_t slot = 0; slot < words.bitmaps.size(); ++slot) {
      if (words.bitmaps[slot] != WordOf(bytes, first + slot)) __builtin_trap();
      if (words.frame_count < 0 || words.bitmaps[slot] + words.frame_count > 0x10000) __builtin_trap();
    }
    if (kind == 0x14 && words.script != WordOf(bytes, 2)) __builtin_trap();
  }
  return 0;
}
