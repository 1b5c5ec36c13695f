// The system neighbour table: rows of systems sorted by map distance, and the cursor that reads them.
#include "world/system_neighbour_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/objects/typed_lookup.h"
#include "core/tables/rule_formulas.h"
#include "world/system.h"

namespace qor {

namespace {

// One candidate of a row while it is sorted.
struct NeighbourPair {
  System* system = nullptr;
  int32_t distance = 0;
  uint32_t instance = 0;
  bool own = false;
};

bool HasRow(uint32_t instance) {
  return instance >= SystemNeighbourTable::kFirstInstance && instance <= SystemNeighbourTable::kLastInstance;
}

size_t RowStart(uint32_t instance) {
  return static_cast<size_t>(instance - SystemNeighbourTable::kFirstInstance) *
         static_cast<size_t>(SystemNeighbourTable::kEntriesPerRow);
}

// Empty pairs last; then by distance; a tie puts the row's own system first, then lower instance
// numbers, so equal galaxies always give equal rows.
bool ComesBefore(const NeighbourPair& a, const NeighbourPair& b) {
  if ((a.system == nullptr) != (b.system == nullptr)) return a.system != nullptr;
  if (a.system == nullptr) return false;
  if (a.distance != b.distance) return a.distance < b.distance;
  if (a.own != b.own) return a.own;
  return a.instance < b.instance;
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

  std::array<NeighbourPair, kRowCount> pairs;
  for (size_t row = 0; row < count; ++row) {
    if (systems[row] == nullptr) continue;
    for (size_t slot = 0; slot < count; ++slot) {
      NeighbourPair& pair = pairs[slot];
      pair = NeighbourPair{};
      if (systems[slot] == nullptr) continue;
      pair.system = systems[slot];
      pair.distance = distances[row * count + slot];
      pair.instance = static_cast<uint32_t>(slot) + kFirstInstance;
      pair.own = slot == row;
    }
    std::sort(pairs.begin(), pairs.end(), ComesBefore);
    const size_t start = row * static_cast<size_t>(kEntriesPerRow);
    for (size_t i = 0; i < pairs.size(); ++i) entries_[start + i] = pairs[i].system;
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
