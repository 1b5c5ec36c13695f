// The AI's record of one capital ship or battle station: its fleet, its flag word and the counters the
// fleet record sums.
#pragma once

#include <array>
#include <cstdint>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiFleetEvalSet;
class AiUnitClassCatalogue;
class AiWorldModel;

class AiShipRecord : public ObjectKeyNode {
 public:
  // Flag word: a ship that takes no characters.
  static constexpr uint32_t kNoCharacters = 0x800;
  static constexpr int32_t kCounterCount = 21;

  // Blank, for a load.
  AiShipRecord() = default;
  // The record of the ship for the side; its fleet is the ship's parent in the side's view.
  AiShipRecord(ObjectKey ship, int32_t side, AiFleetEvalSet* fleets, const AiUnitClassCatalogue* catalogue,
               AiWorldModel* model);
  void Attach(AiFleetEvalSet* fleets, const AiUnitClassCatalogue* catalogue, AiWorldModel* model);

  // Marks the record, its fleet record and the model changed.
  void MarkChanged();
  bool IsChanged() const { return changed_ != 0; }
  // A changed record recomputed; 1 when it was.
  int32_t Refresh();
  // The ship moved: out of the old fleet's record into the new one's.
  void NoteParentChanged(ObjectKey new_parent, ObjectKey old_parent);
  // 1 when the key is the ship itself (it then leaves its fleet); else the record and its fleet are marked.
  int32_t NoteDestroyed(ObjectKey key);
  void NoteRenamed() { renamed_ = 1; }

  ObjectKey GetFleet() const { return fleet_; }
  void SetFleet(ObjectKey fleet) { fleet_ = fleet; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  int32_t GetCounter(int32_t index) const;
  void SetCounter(int32_t index, int32_t value);

  // key; side; fleet; flags; renamed; the counters. A read record is changed.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;

 private:
  int32_t side_ = 0;
  int32_t changed_ = 1;
  int32_t renamed_ = 0;
  ObjectKey fleet_;
  uint32_t flags_ = 0;
  AiFleetEvalSet* fleets_ = nullptr;
  const AiUnitClassCatalogue* catalogue_ = nullptr;
  AiWorldModel* model_ = nullptr;
  std::array<int32_t, kCounterCount> counters_{};
};

}  // namespace qor
