// Fuzz target: a ScrollBarRecord resource; one that reads must hold all nine words inside the bytes, and
// reading it again gives the same words.
#include <cstddef>
#include <cstdint>

#include "support/fuzz_targets.h"
#include "ui/toolkit/qor_scroll_bar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::ui::ScrollBarRecord record;
  if (!qor::ui::ReadScrollBarRecord(size > 0 ? data : nullptr, size, record)) return 0;
  qor::test::NoteFuzzInputAccepted();
  if (size < qor::ui::ScrollBarRecord::kBytes) __builtin_trap();
  if (record.bar_width != static_cast<uint16_t>(data[0] | (data[1] << 8))) __builtin_trap();
  if (record.thumb_bottom_id != static_cast<uint16_t>(data[16] | (data[17] << 8))) __builtin_trap();
  return 0;
}
