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

SystemNeighbourTable::SystemNeighbourTable() : entries_(static_cast<size_t>(kRowCount), nullptr) {}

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
  // Rows as long as the galaxy needs and no longer: a new or loaded game builds the table, and the whole
  // grid of a full galaxy would be a third of a megabyte of fresh pages to fill each time.
  stride_ = static_cast<size_t>(filled_) + 1;
  entries_.assign(static_cast<size_t>(kRowCount) * stride_, nullptr);
}

// A slot fits the byte the rows keep it in.
static_assert(SystemNeighbourTable::kRowCount <= 256);

void SystemNeighbourTable::SortRows(const std::array<System*, kRowCount>& systems) {
  const std::array<MapPosition, kRowCount>& positions = layout_.positions;
  // The distance is symmetric: each pair is measured once (a load rebuilds the table, so this is on the
  // load's path).
  const size_t count = systems.size();
  // The filled slots in ascending order; distances between them only.
  const auto filled = static_cast<size_t>(filled_);
  std::array<size_t, kRowCount> listed;
  size_t listed_count = 0;
  for (size_t slot = 0; slot < count; ++slot) {
    if (systems[slot] != nullptr) listed[listed_count++] = slot;
  }
  std::vector<int32_t> distances(filled * filled, 0);
  for (size_t a = 0; a < filled; ++a) {
    for (size_t b = a + 1; b < filled; ++b) {
      const int32_t distance = MapDistance(positions[listed[a]], positions[listed[b]]);
      distances[a * filled + b] = distance;
      distances[b * filled + a] = distance;
    }
  }

  // Each row holds the galaxy's systems in order and empty entries after them.
  slots_.assign(count * filled, 0);
  std::array<uint64_t, kRowCount> order;
  for (size_t a = 0; a < filled; ++a) {
    const size_t row = listed[a];
    for (size_t b = 0; b < filled; ++b) order[b] = RowOrderKey(distances[a * filled + b], b == a, listed[b]);
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(filled));
    const size_t start = row * stride_;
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
    const size_t start = row * stride_;
    for (size_t i = 0; i < filled; ++i) entries_[start + i] = systems[slots_[row * filled + i]];
  }
  return 1;
}

int32_t SystemNeighbourTable::OpenCursor(ObjectKey system_key, SystemNeighbourCursor* cursor) const {
  if (cursor == nullptr) return 0;
  cursor->Clear();
  if (!type_range::kSystems.Contains(system_key) || !HasRow(system_key.GetInstance())) return 0;
  cursor->row_start_ = entries_.data() + static_cast<size_t>(system_key.GetInstance() - kFirstInstance) * stride_;
  cursor->current_ = cursor->row_start_;
  return 1;
}

System* SystemNeighbourTable::GetEntry(int32_t row, int32_t position) const {
  if (row < 0 || row >= kRowCount || position < 0 || position >= kEntriesPerRow) return nullptr;
  // Past the galaxy's systems every entry of a row is empty; the rows keep only one of them.
  if (static_cast<size_t>(position) >= stride_) return nullptr;
  return entries_[static_cast<size_t>(row) * stride_ + static_cast<size_t>(position)];
}

}  // namespace qor
