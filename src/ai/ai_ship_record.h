// The AI's record of one capital ship or battle station: the ship, its class and what it carries
// (squadrons, regiments, characters) condensed into a flag word and thirty columns that the fleet record
// and the system records add up.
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
  static constexpr int32_t kColumnCount = 30;
  // Flag word: bits 0-7 and 10 are the class's; 11 the ship is en route (it takes no characters); 13 not
  // completed; 14 controlled by the side; 17 not in any system record's group; 27 a name notification
  // arrived.
  static constexpr uint32_t kClassFlags = 0xFFu | 0x400u;
  static constexpr uint32_t kNoCharacters = 0x800;
  static constexpr uint32_t kNotCompleted = 0x2000;
  static constexpr uint32_t kOwnSide = 0x4000;
  static constexpr uint32_t kUngrouped = 0x20000;
  static constexpr uint32_t kRenamed = 0x8000000;
  // What a recomputation keeps: the class bits and the marks of the system records and tasks.
  static constexpr uint32_t kKeptFlags = kClassFlags | kUngrouped | 0x3000000u | kRenamed | 0x10000000u;

  // Blank, for a load.
  AiShipRecord() = default;
  // The record of the ship for the side: its class key and class flags, ungrouped, changed; its fleet is
  // recorded when the fleet set takes the ship in.
  AiShipRecord(ObjectKey ship, int32_t side, AiFleetEvalSet* fleets, const AiUnitClassCatalogue* catalogue,
               AiWorldModel* model);
  ~AiShipRecord() override;
  AiShipRecord(const AiShipRecord&) = delete;
  AiShipRecord& operator=(const AiShipRecord&) = delete;
  void Attach(AiFleetEvalSet* fleets, const AiUnitClassCatalogue* catalogue, AiWorldModel* model);

  // Marks the record and its fleet's evaluation changed.
  void MarkChanged();
  bool IsChanged() const { return changed_ != 0; }
  // A changed record recomputed from the side's view of the ship; 1 when it was.
  int32_t Refresh();
  // The ship moved between fleets: out of the old fleet's evaluation into the new one's.
  void NoteFleetChange(ObjectKey new_fleet, ObjectKey old_fleet);
  // 1 when the key is the ship itself (it then leaves its fleet's evaluation and the set drops the
  // record); else the record and its fleet are marked changed and the answer is 0.
  int32_t NoteDestroyed(ObjectKey key);
  // A name notification arrived: flag 27, and the record is marked changed.
  void NoteRenamed();
  // 1 when the ship's fleet has an evaluation and stands in the other side's system or carries any of
  // fleet flags 28-31.
  int32_t IsFleetEngaged() const;

  TypeKey GetClassKey() const { return class_key_; }
  ObjectKey GetFleet() const { return fleet_; }
  void SetFleet(ObjectKey fleet) { fleet_ = fleet; }
  int32_t GetOwner() const { return owner_; }
  void SetOwner(int32_t id) { owner_ = id; }
  int32_t GetGroupValue() const { return group_value_; }
  void SetGroupValue(int32_t value) { group_value_ = value; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  // The column's value; 0 outside the columns.
  int32_t GetCounter(int32_t index) const;
  void SetCounter(int32_t index, int32_t value);

  // key; side; flags; class key; fleet key; owner; group value; changed; the columns. The changed mark
  // reads as saved.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;

 private:
  void AddSquadrons(const class GameObj& ship);
  void AddTroops(const class GameObj& ship);
  void AddCharacters(const class GameObj& ship);
  int32_t& Column(int32_t index) { return columns_[size_t(index)]; }

  int32_t changed_ = 1;
  int32_t side_ = 0;
  uint32_t flags_ = 0;
  TypeKey class_key_;
  ObjectKey fleet_;
  int32_t owner_ = 0;
  int32_t group_value_ = 0;
  AiFleetEvalSet* fleets_ = nullptr;
  const AiUnitClassCatalogue* catalogue_ = nullptr;
  AiWorldModel* model_ = nullptr;
  std::array<int32_t, kColumnCount> columns_{};
};

}  // namespace qor
