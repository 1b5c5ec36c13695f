// Fuzz target: a legend panel's layout resource. The walk must end within the resource, keep only bitmap and
// text items, and take at least two bytes for every item it passes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "support/fuzz_targets.h"
#include "ui/player/advisor_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qor::player::PanelLayout layout = qor::player::ReadPanelLayout(std::span<const uint8_t>(data, size));
  qor::test::NoteFuzzInputAccepted();
  if (size < 8 && !layout.items.empty()) __builtin_trap();
  if (layout.items.size() > (size + 7) / 8) __builtin_trap();
  for (const qor::player::PanelItem& item : layout.items) {
    if (item.kind != 1 && item.kind != 2 && item.kind != 3) __builtin_trap();
    if ((item.Colour() & 0xFF000000u) != 0x02000000u) __builtin_trap();
  }
  return 0;
}
