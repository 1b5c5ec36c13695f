// Every system's list of the galaxy's systems, nearest first, built once per game for the rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/object_key.h"
#include "core/tables/rule_formulas.h"

namespace qor {

class System;

// A read position in one row of the neighbour table: the row's first entry and the current one.
// Both are empty until SystemNeighbourTable::OpenCursor places the cursor; the table must outlive
// the cursor's use.
class SystemNeighbourCursor {
 public:
  SystemNeighbourCursor() = default;
  ~SystemNeighbourCursor() = default;

  // The system at the current entry; null for an empty cursor and at the end of the row.
  System* GetCurrent() const { return current_ != nullptr ? *current_ : nullptr; }
  // Moves to the next entry unless the row has ended; answers the new current system.
  System* Next();
  // Back to the row's first entry (its own system).
  void Rewind() { current_ = row_start_; }
  void Clear() { row_start_ = current_ = nullptr; }
  int32_t IsOpen() const { return row_start_ != nullptr ? 1 : 0; }

 private:
  friend class SystemNeighbourTable;

  System* const* row_start_ = nullptr;
  System* const* current_ = nullptr;
};

// A fixed grid of 200 rows of 201 entries. Row r belongs to the system of instance number 100 + r
// and lists every system of the galaxy by ascending distance from it, its own system first; empty
// entries follow, and the last entry of a row is always empty, so a walk ends at the first empty
// entry. Among systems at equal distance the row's own system comes first, then ascending
// instance numbers, so one galaxy always gives the same rows. Entries refer to masters and own
// nothing; the table is never saved but rebuilt for every new or loaded game.
class SystemNeighbourTable {
 public:
  static constexpr uint32_t kFirstInstance = 100;
  static constexpr uint32_t kLastInstance = 299;
  static constexpr int32_t kRowCount = 200;
  static constexpr int32_t kEntriesPerRow = 201;

  // Every entry empty.
  SystemNeighbourTable();
  ~SystemNeighbourTable() = default;
  SystemNeighbourTable(const SystemNeighbourTable&) = delete;
  SystemNeighbourTable& operator=(const SystemNeighbourTable&) = delete;

  // Empties the table, then fills the row of every registered system master (outside the
  // SideRoot) from the registry's systems in key order. Systems whose instance numbers lie outside
  // 100..299 have no row and appear in none. Answers 1, also for a galaxy without systems.
  int32_t Build();
  // The same as Build, but when `earlier` was built over systems in the same instance slots at the same
  // map positions the rows' order is taken from it instead of being sorted again: the rows depend on
  // nothing else, so they come out the same. A load rebuilds the table, and a game loaded over a running
  // one mostly has the running one's galaxy.
  int32_t BuildLike(const SystemNeighbourTable& earlier);
  // Clears the cursor; for a system key (type code 0x90..0x97) of instance number 100..299 places
  // it at the first entry of that row and answers 1; otherwise answers 0, the cursor left empty.
  int32_t OpenCursor(ObjectKey system_key, SystemNeighbourCursor* cursor) const;
  // The entry of a row (0..199) at a position (0..200); null when empty or out of the grid.
  System* GetEntry(int32_t row, int32_t position) const;

 private:
  // The galaxy the rows were built over: a system in the slot (instance number minus 100), and its position.
  struct Layout {
    std::array<bool, kRowCount> present{};
    std::array<MapPosition, kRowCount> positions{};
    bool SameAs(const Layout& other) const;
  };

  // Reads the registry's systems into the slots and the layout.
  void ReadGalaxy(std::array<System*, kRowCount>& systems);
  // Sorts every row afresh, keeping each row's slots in `slots_`.
  void SortRows(const std::array<System*, kRowCount>& systems);

  // Row after row, each `stride_` entries long: the galaxy's systems and the empty entry that ends it.
  std::vector<System*> entries_;
  std::size_t stride_ = 1;
  Layout layout_;
  // The rows as slots, row after row, each as long as the galaxy has systems with rows.
  std::vector<uint8_t> slots_;
  int32_t filled_ = 0;
};

}  // namespace qor
