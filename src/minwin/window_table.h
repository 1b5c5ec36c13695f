// The two indexes over window records: the handle table, which turns an HWND into its record and refuses
// stale or forged handles through a generation number, and the live set, which says whether an address
// still belongs to a window without reading the record behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

struct Window;

struct WindowSlot {
  Window* record = nullptr;  // null while the slot is free
  uint16_t generation = 0;
  int32_t next_free = -1;
};

// HWND = generation << 16 | (slot x 2 + 32). Generations run 1 to 0xFFFE, so a freed handle stays refused
// until its slot has been handed out that many times again.
class WindowTable {
 public:
  static constexpr int32_t kSlotCount = 32736;

  WindowTable();

  // Gives the record the next handle (the most recently freed slot first) and stores it in the record;
  // 0 when every slot is taken.
  HWND Assign(Window* record);
  // Frees the record's slot when its handle is valid and the slot holds it.
  void Release(Window* record);
  // The record of a valid handle, else null: a bound check, one slot read and one comparison.
  Window* Lookup(HWND hwnd) const;
  // The record in a slot, for walks over every window.
  Window* RecordAt(int32_t slot) const { return slots_[slot].record; }
  uint32_t SlotsEverUsed() const { return slots_used_; }

 private:
  std::vector<WindowSlot> slots_;  // the slots ever used
  int32_t free_head_ = -1;
  uint32_t slots_used_ = 0;
};

// An open-addressing set of window record addresses with linear probing. Removing an address moves the
// entries of its probe run back into the gap instead of leaving a deleted marker, so a lookup always stops
// at the first empty entry after its run: however many windows came and went, a miss stays a short probe.
class LiveWindowSet {
 public:
  static constexpr size_t kCapacity = 16384;

  LiveWindowSet();

  // False when the set is full (the window is then refused, as with a full handle table).
  bool Insert(const Window* record);
  void Remove(const Window* record);
  bool Contains(const Window* record) const;
  // How many entries a lookup of the address examines.
  size_t ProbeLength(const Window* record) const;
  size_t size() const { return count_; }

 private:
  static size_t HomeOf(uintptr_t address);

  std::unique_ptr<uintptr_t[]> entries_;  // 0 is empty
  size_t count_ = 0;
};

}  // namespace qor::minwin
