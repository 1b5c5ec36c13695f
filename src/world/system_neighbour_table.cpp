// The system neighbour table: rows of systems sorted by map distance, and the cursor that reads them.
#include "world/system_neighbour_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/objects/typed_lookup.h"
#include "core/tables/rule_formulas.h"
#include "world/system.h"

namespace qor {

namespace {

bool HasRow(uint32_t instance) {
  return instance >= SystemNeighbourTable::kFirstInstance && instance <= SystemNeighbourTable::kLastInstance;
}

size_t RowStart(uint32_t instance) {
  return static_cast<size_t>(instance - SystemNeighbourTable::kFirstInstance) *
         static_cast<size_t>(SystemNeighbourTable::kEntriesPerRow);
}

// A row's order as one number per system: by distance, a tie putting the row's own system first, then lower
// slots (lower instance numbers), so equal galaxies always give equal rows. Distances compare as signed
// words (the sign bit flipped) in the high half; the slot (below kRowCount) is the low bits.
uint64_t RowOrderKey(int32_t distance, bool own, size_t slot) {
  const uint64_t ranked_distance = static_cast<uint32_t>(distance) ^ 0x80000000u;
  return (ranked_distance << 32) | (uint64_t(own ? 0 : 1) << 31) | static_cast<uint32_t>(slot);
}

}  // namespace

System* SystemNeighbourCursor::Next() {
  if (current_ != nullptr && *current_ != nullptr) ++current_;
  return GetCurrent();
}

SystemNeighbourTable::SystemNeighbourTable()
    : entries_(static_cast<size_t>(kRowCount) * static_cast<size_t>(kEntriesPerRow), nullptr) {}

int32_t SystemNeighbourTable::Build() {
  std::fill(entries_.begin(), entries_.end(), nullptr);

  // The galaxy's systems by instance slot, with their positions read once.
  std::array<System*, kRowCount> systems{};
  std::array<MapPosition, kRowCount> positions{};
  for (System* system = FirstSystem(); system != nullptr;
       system = NextObjectInTypeRange<System>(system, type_range::kSystems, 1)) {
    const uint32_t instance = system->GetKey().GetInstance();
    if (!HasRow(instance)) continue;
    const size_t slot = instance - kFirstInstance;
    systems[slot] = system;
    positions[slot] = system->GetMapPosition();
  }

  // The distance is symmetric: each pair is measured once (a load rebuilds the table, so this is on the
  // load's path).
  const size_t count = systems.size();
  std::vector<int32_t> distances(count * count, 0);
  for (size_t row = 0; row < count; ++row) {
    if (systems[row] == nullptr) continue;
    for (size_t slot = row + 1; slot < count; ++slot) {
      if (systems[slot] == nullptr) continue;
      const int32_t distance = MapDistance(positions[row], positions[slot]);
      distances[row * count + slot] = distance;
      distances[slot * count + row] = distance;
    }
  }

  // Each row holds the galaxy's systems in order and empty entries after them.
  std::array<uint64_t, kRowCount> order;
  for (size_t row = 0; row < count; ++row) {
    if (systems[row] == nullptr) continue;
    size_t filled = 0;
    for (size_t slot = 0; slot < count; ++slot) {
      if (systems[slot] != nullptr) order[filled++] = RowOrderKey(distances[row * count + slot], slot == row, slot);
    }
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(filled));
    const size_t start = row * static_cast<size_t>(kEntriesPerRow);
    for (size_t i = 0; i < filled; ++i) entries_[start + i] = systems[order[i] & 0xFFFFu];
  }
  return 1;
}

int32_t SystemNeighbourTable::OpenCursor(ObjectKey system_key, SystemNeighbourCursor* cursor) const {
  if (cursor == nullptr) return 0;
  cursor->Clear();
  if (!type_range::kSystems.Contains(system_key) || !HasRow(system_key.GetInstance())) return 0;
  cursor->row_start_ = entries_.data() + RowStart(system_key.GetInstance());
  cursor->current_ = cursor->row_start_;
  return 1;
}

System* SystemNeighbourTable::GetEntry(int32_t row, int32_t position) const {
  if (row < 0 || row >= kRowCount || position < 0 || position >= kEntriesPerRow) return nullptr;
  return entries_[static_cast<size_t>(row) * kEntriesPerRow + static_cast<size_t>(position)];
}

}  // namespace qor
