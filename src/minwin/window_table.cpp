// The handle table and the live-window set.
#include "minwin/window_table.h"

#include "minwin/window.h"

namespace qor::minwin {
namespace {

constexpr HWND kFirstSlotValue = 32;
constexpr HWND kLastSlotValue = kFirstSlotValue + 2 * (WindowTable::kSlotCount - 1);  // 65502
constexpr size_t kLiveMask = LiveWindowSet::kCapacity - 1;
static_assert((LiveWindowSet::kCapacity & kLiveMask) == 0, "the live set's index wraps by masking");

}  // namespace

// The slots grow as windows come: a full table zeroed up front was half a megabyte for every window
// manager, and a test makes one per case.
WindowTable::WindowTable() = default;

HWND WindowTable::Assign(Window* record) {
  int32_t slot;
  if (free_head_ >= 0) {
    slot = free_head_;
    free_head_ = slots_[slot].next_free;
  } else if (slots_used_ < static_cast<uint32_t>(kSlotCount)) {
    slot = static_cast<int32_t>(slots_used_++);
    slots_.emplace_back();
  } else {
    record->handle = 0;
    return 0;
  }
  WindowSlot& entry = slots_[slot];
  // Generation 0xFFFF is skipped (it wraps to 1), so no handle's upper word is all ones.
  entry.generation = entry.generation >= 0xFFFE ? 1 : static_cast<uint16_t>(entry.generation + 1);
  entry.record = record;
  entry.next_free = -1;
  record->handle = static_cast<HWND>(entry.generation) << 16 | (static_cast<HWND>(slot) * 2 + kFirstSlotValue);
  return record->handle;
}

void WindowTable::Release(Window* record) {
  if (record == nullptr || Lookup(record->handle) != record) return;
  const int32_t slot = static_cast<int32_t>(((record->handle & 0xFFFF) - kFirstSlotValue) / 2);
  slots_[slot].record = nullptr;
  slots_[slot].next_free = free_head_;
  free_head_ = slot;
}

Window* WindowTable::Lookup(HWND hwnd) const {
  if ((hwnd >> 32) != 0) return nullptr;
  const HWND low = hwnd & 0xFFFF;
  if ((low & 1) != 0 || low < kFirstSlotValue || low > kLastSlotValue) return nullptr;
  const size_t slot = (low - kFirstSlotValue) / 2;
  if (slot >= slots_.size()) return nullptr;
  Window* record = slots_[slot].record;
  if (record == nullptr || record->handle != hwnd) return nullptr;
  return record;
}

LiveWindowSet::LiveWindowSet() : entries_(std::make_unique<uintptr_t[]>(kCapacity)) {}

size_t LiveWindowSet::HomeOf(uintptr_t address) {
  return static_cast<size_t>((static_cast<uint64_t>(address) >> 4) * 14769u) & kLiveMask;
}

bool LiveWindowSet::Insert(const Window* record) {
  const auto address = reinterpret_cast<uintptr_t>(record);
  if (address < 2 || count_ >= kCapacity) return false;
  size_t index = HomeOf(address);
  while (entries_[index] != 0) {
    if (entries_[index] == address) return true;
    index = (index + 1) & kLiveMask;
  }
  entries_[index] = address;
  ++count_;
  return true;
}

void LiveWindowSet::Remove(const Window* record) {
  const auto address = reinterpret_cast<uintptr_t>(record);
  if (address < 2) return;
  size_t gap = HomeOf(address);
  for (size_t probes = 0; entries_[gap] != address; ++probes) {
    if (entries_[gap] == 0 || probes == kCapacity) return;
    gap = (gap + 1) & kLiveMask;
  }
  // Close the gap: an entry further along the run moves back into it unless its home lies after the gap
  // (cyclically), where a lookup of it would no longer pass the gap.
  size_t next = gap;
  for (;;) {
    next = (next + 1) & kLiveMask;
    if (entries_[next] == 0) break;
    const size_t home = HomeOf(entries_[next]);
    const bool home_after_gap = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
    if (home_after_gap) continue;
    entries_[gap] = entries_[next];
    gap = next;
  }
  entries_[gap] = 0;
  --count_;
}

bool LiveWindowSet::Contains(const Window* record) const {
  const auto address = reinterpret_cast<uintptr_t>(record);
  if (address < 2) return false;
  size_t index = HomeOf(address);
  for (size_t probes = 0; probes < kCapacity; ++probes) {
    if (entries_[index] == 0) return false;
    if (entries_[index] == address) return true;
    index = (index + 1) & kLiveMask;
  }
  return false;
}

size_t LiveWindowSet::ProbeLength(const Window* record) const {
  const auto address = reinterpret_cast<uintptr_t>(record);
  if (address < 2) return 0;
  size_t index = HomeOf(address);
  size_t probes = 0;
  while (probes < kCapacity) {
    ++probes;
    if (entries_[index] == 0 || entries_[index] == address) break;
    index = (index + 1) & kLiveMask;
  }
  return probes;
}

}  // namespace qor::minwin
