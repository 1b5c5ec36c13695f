// The AI world model's record sets of systems, sectors, capital ships and fleets, built one game object per
// call through the side's views, and the fleet record that sums its ships' records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ai/ai_galaxy_scan.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_system_eval.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiRankedList;
class AiShipRecordSet;
class GameObj;
class AiUnitClassCatalogue;
class AiWorldModel;

// Bits of a fleet record's flag word.
struct FleetEvalFlags {
  static constexpr uint32_t kOwnSide = 0x1;
  static constexpr uint32_t kEnroute = 0x2;
  static constexpr uint32_t kMade = 0x4;
  // What a refresh keeps: the made bit, bit 3 and the posture's assignment in bits 28-31.
  static constexpr uint32_t kKept = 0x4 | 0x8 | 0xF0000000u;
  static constexpr uint32_t kUnarmedSurplus = 0x80000;
  static constexpr uint32_t kShieldSurplus = 0x100000;
};

// The AI's record of one fleet: the keys of its ships and the sums of their records.
class AiFleetEval : public ObjectKeyNode {
 public:
  static constexpr int32_t kCounterCount = 30;
  // No fleet holds this many ships; a saved count beyond it is damage.
  static constexpr uint32_t kMaxShips = 0x10000;

  // Blank, for a load.
  AiFleetEval() = default;
  // The record of the fleet (a view of the side) for the side: dirty, made, counters 0.
  AiFleetEval(int32_t side, const GameObj& fleet, AiShipRecordSet* ships, AiWorldModel* model);

  // Capital-ship keys only; a new key makes the record dirty. The ship's record is told its fleet.
  void AddShip(ObjectKey ship);
  // 1 when the key was one of the fleet's ships.
  int32_t RemoveShip(ObjectKey ship);
  bool HasShip(ObjectKey ship) const { return ships_.Find(ship) != nullptr; }
  std::size_t ShipCount() const { return ships_.Size(); }
  void MarkDirty();
  void StampDay();
  // Sums a dirty record again from its ships' records; 1 when it did.
  int32_t Refresh();
  // The fleet's ships whose records hold every required bit and none of the excluded ones, scored by their
  // counter; numbered. Null for a counter outside the records.
  std::unique_ptr<AiRankedList> RankShips(uint32_t required, uint32_t excluded, int32_t counter,
                                          int32_t order) const;

  bool IsDirty() const { return dirty_ != 0; }
  int32_t GetAllegiance() const { return allegiance_; }
  ObjectKey GetLocation() const { return location_; }
  ObjectKey GetTarget() const { return target_; }
  void SetTarget(ObjectKey target) { target_ = target; }
  int32_t GetOwnerRecordId() const { return owner_record_id_; }
  void SetOwnerRecordId(int32_t id) { owner_record_id_ = id; }
  int32_t GetLevel() const { return level_; }
  void SetLevel(int32_t level) { level_ = level; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  int32_t GetDayStamp() const { return day_stamp_; }
  int32_t GetCounter(int32_t index) const { return counters_.at(static_cast<size_t>(index)); }
  // Outside the counters nothing changes.
  void SetCounter(int32_t index, int32_t value) {
    if (index >= 0 && index < kCounterCount) counters_[static_cast<size_t>(index)] = value;
  }
  const ObjectKeySet& Ships() const { return ships_; }

  // key; side; allegiance; day stamp; dirty; owner record id; level; location; target; flags; the ship
  // count; the ship cursor's key; each ship key; the counters. The dirty mark is read as saved.
  int32_t Load(io::istream& in, AiShipRecordSet* ships, AiWorldModel* model);
  int32_t Save(io::ostream& out) const;
  // The same form through the key-set slots, with the record's present links.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;

 private:
  void MarkModelChanged() const;
  void AddShipRecord(const AiShipRecord& ship);

  int32_t dirty_ = 1;
  int32_t side_ = 0;
  int32_t allegiance_ = 0;
  ObjectKey location_;
  ObjectKey target_;
  int32_t owner_record_id_ = 0;
  int32_t level_ = 0;
  uint32_t flags_ = FleetEvalFlags::kMade;
  int32_t day_stamp_ = 0;
  AiShipRecordSet* ship_records_ = nullptr;
  ObjectKey ship_cursor_;
  ObjectKeySet ships_;
  std::array<int32_t, kCounterCount> counters_{};
  AiWorldModel* model_ = nullptr;
};

// The fleet records of a side.
class AiFleetEvalSet : public ObjectKeySet {
 public:
  static constexpr uint32_t kMaxRecords = 0x10000;

  // The set holds fleet evaluations only, whoever reads it.
  std::unique_ptr<ObjectKeyNode> NewNode() const override { return std::make_unique<AiFleetEval>(); }
  void Wire(int32_t side, AiWorldModel* model, AiShipRecordSet* ships) {
    side_ = side;
    model_ = model;
    ship_records_ = ships;
  }
  void SetSide(int32_t side) { side_ = side; }
  AiFleetEval* FindRecord(ObjectKey fleet) const { return static_cast<AiFleetEval*>(Find(fleet)); }

  // Fleet keys only. An unknown fleet the side can see gets a dirty record first.
  void AddShip(ObjectKey fleet, ObjectKey ship);
  // Fleet keys only; a fleet left without ships loses its record (the model told first).
  void RemoveShip(ObjectKey fleet, ObjectKey ship);
  void MarkDirty(ObjectKey fleet);
  void StampDay(ObjectKey fleet);

  // side; count; each record. Loading refuses a record keyed other than a fleet.
  int32_t Save(io::ostream& out) const;
  int32_t Load(io::istream& in);

 private:
  int32_t side_ = 0;
  AiWorldModel* model_ = nullptr;
  AiShipRecordSet* ship_records_ = nullptr;
};

// The capital-ship and battle-station records of a side.
class AiShipRecordSet : public ObjectKeySet {
 public:
  static constexpr uint32_t kMaxRecords = 0x10000;

  // The set holds ship records only, whoever reads it.
  std::unique_ptr<ObjectKeyNode> NewNode() const override { return std::make_unique<AiShipRecord>(); }
  void Wire(int32_t side, AiFleetEvalSet* fleets, const AiUnitClassCatalogue* catalogue, AiWorldModel* model) {
    side_ = side;
    fleets_ = fleets;
    catalogue_ = catalogue;
    model_ = model;
  }
  void SetSide(int32_t side) { side_ = side; }
  AiShipRecord* FindRecord(ObjectKey ship) const { return static_cast<AiShipRecord*>(Find(ship)); }
  int32_t IsBuilt() const { return built_; }

  // One ship per call; 1 when the last was done (the set is then built).
  int32_t SetupStep();
  // A known ship is marked; an unknown one the side can see gets a record, once the build has finished.
  void NoteShip(ObjectKey ship);
  void SetFleet(ObjectKey ship, ObjectKey fleet);
  // The ship left the old fleet for the new one.
  void NoteFleetChange(ObjectKey ship, ObjectKey old_fleet, ObjectKey new_fleet);
  // Something went under the ship (or the ship itself): the record is erased when it answers 1.
  void NoteDestroyed(ObjectKey ship, ObjectKey key);

  // side; count; each record; the built flag. Reading stops at the fail bit; a count above kMaxRecords, or
  // a record keyed other than a ship, is damage. 1 when all was read.
  int Write(io::ostream& out) const override;
  int Read(io::istream& in) override;

 private:
  // A new record for the ship, filed and added to its fleet; null when the side cannot see it.
  AiShipRecord* AddRecord(const GameObj& ship);

  int32_t side_ = 0;
  int32_t built_ = 0;
  ObjectKey cursor_;
  AiFleetEvalSet* fleets_ = nullptr;
  const AiUnitClassCatalogue* catalogue_ = nullptr;
  AiWorldModel* model_ = nullptr;
};

// The system records of a side.
class AiSystemEvalSet : public AiWalkedSet {
 public:
  static constexpr uint32_t kMaxRecords = 1024;

  AiSystemEvalSet() : AiWalkedSet(type_range::kSystems) {}
  AiSystemEvalSet(const AiSystemEvalSet&) = delete;
  AiSystemEvalSet& operator=(const AiSystemEvalSet&) = delete;
  // The set holds system evaluations only, whoever reads it.
  std::unique_ptr<ObjectKeyNode> NewNode() const override { return std::make_unique<AiSystemEval>(); }

  void SetCatalogue(const AiUnitClassCatalogue* catalogue) { catalogue_ = catalogue; }
  AiSystemEval* FindEval(ObjectKey system) const { return static_cast<AiSystemEval*>(Find(system)); }
  // Files a new evaluation of the system unless one exists; answers the filed one (null when refused).
  AiSystemEval* AddEval(ObjectKey system);

  // One system per call, in key order through the side's views: a new evaluation, changed, knowing the
  // catalogue. 1 when the last was done.
  int32_t SetupStep();
  // The system's evaluation (if any) and its sector marked changed.
  void MarkSystem(ObjectKey system);
  // A report on the system (its evaluation's report day becomes today) / the side saw it (its seen day).
  void NoteSystemReport(ObjectKey system);
  void NoteSystemSeen(ObjectKey system);
  // Every evaluation and its sector marked changed, so that a new quota takes effect at the next pass.
  void MarkAllChanged();

  // The set writer's form: side, count, each evaluation, the two set-up cursors. Reading stops at the
  // fail bit; a count above kMaxRecords is damage. 1 when all was read.
  int Read(io::istream& in) override;
  int Write(io::ostream& out) const override { return Save(out); }

 private:
  const AiUnitClassCatalogue* catalogue_ = nullptr;
};

// The sector evaluations of a side.
class AiSectorEvalSet : public AiWalkedSet {
 public:
  // Far beyond the sectors of the largest galaxy; a saved count above it is damage.
  static constexpr uint32_t kMaxRecords = 256;

  AiSectorEvalSet() : AiWalkedSet(type_range::kSectors) {}
  AiSectorEvalSet(const AiSectorEvalSet&) = delete;
  AiSectorEvalSet& operator=(const AiSectorEvalSet&) = delete;
  // The set holds sector evaluations only, whoever reads it.
  std::unique_ptr<ObjectKeyNode> NewNode() const override { return std::make_unique<AiSectorEval>(); }

  AiSectorEval* FindEval(ObjectKey sector) const { return static_cast<AiSectorEval*>(Find(sector)); }
  // Files a new evaluation of the sector unless one exists; answers the filed one (null when refused).
  AiSectorEval* AddEval(ObjectKey sector);

  // One sector per call, in key order through the side's views: its evaluation linked to its systems'
  // and to the model. 1 when the last was done.
  int32_t SetupStep(const AiSystemEvalSet& systems, AiWorldModel* model);
  void MarkSector(ObjectKey sector);

  // side; count; each evaluation; the set-up cursors. Reading links each evaluation to the systems' and
  // the model and stops at the first failure; 1 when all was read.
  int32_t Read(io::istream& in, const AiSystemEvalSet& systems, AiWorldModel* model);
  int32_t Write(io::ostream& out) const override { return Save(out); }

 private:
  // The plain read would leave the evaluations unlinked: kept out of reach of the set's users.
  using AiWalkedSet::Read;
};

}  // namespace qor
