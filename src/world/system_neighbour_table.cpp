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

bool SystemNeighbourTable::Layout::SameAs(const Layout& other) const {
  for (size_t slot = 0; slot < present.size(); ++slot) {
    if (present[slot] != other.present[slot]) return false;
    if (present[slot] && (positions[slot].x != other.positions[slot].x || positions[slot].y != other.positions[slot].y)) {
      return false;
    }
  }
  return true;
}

void SystemNeighbourTable::ReadGalaxy(std::array<System*, kRowCount>& systems) {
  std::fill(entries_.begin(), entries_.end(), nullptr);
  layout_ = Layout();
  // The galaxy's systems by instance slot, with their positions read once.
  for (System* system = FirstSystem(); system != nullptr;
       system = NextObjectInTypeRange<System>(system, type_range::kSystems, 1)) {
    const uint32_t instance = system->GetKey().GetInstance();
    if (!HasRow(instance)) continue;
    const size_t slot = instance - kFirstInstance;
    systems[slot] = system;
    layout_.present[slot] = true;
    layout_.positions[slot] = system->GetMapPosition();
  }
  filled_ = 0;
  for (const System* system : systems) filled_ += system != nullptr ? 1 : 0;
}

// A slot fits the byte the rows keep it in.
static_assert(SystemNeighbourTable::kRowCount <= 256);

void SystemNeighbourTable::SortRows(const std::array<System*, kRowCount>& systems) {
  const std::array<MapPosition, kRowCount>& positions = layout_.positions;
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
  const auto filled = static_cast<size_t>(filled_);
  slots_.assign(count * filled, 0);
  std::array<uint64_t, kRowCount> order;
  for (size_t row = 0; row < count; ++row) {
    if (systems[row] == nullptr) continue;
    size_t at = 0;
    for (size_t slot = 0; slot < count; ++slot) {
      if (systems[slot] != nullptr) order[at++] = RowOrderKey(distances[row * count + slot], slot == row, slot);
    }
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(filled));
    const size_t start = row * static_cast<size_t>(kEntriesPerRow);
    for (size_t i = 0; i < filled; ++i) {
      const auto slot = static_cast<uint8_t>(order[i] & 0xFFu);
      slots_[row * filled + i] = slot;
      entries_[start + i] = systems[slot];
    }
  }
}

int32_t SystemNeighbourTable::Build() {
  std::array<System*, kRowCount> systems{};
  ReadGalaxy(systems);
  SortRows(systems);
  return 1;
}

int32_t SystemNeighbourTable::BuildLike(const SystemNeighbourTable& earlier) {
  if (&earlier == this) return Build();
  std::array<System*, kRowCount> systems{};
  ReadGalaxy(systems);
  const auto filled = static_cast<size_t>(filled_);
  if (earlier.filled_ != filled_ || !layout_.SameAs(earlier.layout_) ||
      earlier.slots_.size() != static_cast<size_t>(kRowCount) * filled) {
    SortRows(systems);
    return 1;
  }
  slots_ = earlier.slots_;
  for (size_t row = 0; row < systems.size(); ++row) {
    if (systems[row] == nullptr) continue;
    const size_t start = row * static_cast<size_t>(kEntriesPerRow);
    for (size_t i = 0; i < filled; ++i) entries_[start + i] = systems[slots_[row * filled + i]];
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
