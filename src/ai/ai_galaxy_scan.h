// The advisor's cheap picture of the galaxy for one side: a scan per system and per sector with their
// counters and flag words, the sets that build them one object per call, and the shared set writer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/base/object_key.h"
#include "ai/ai_sector_systems.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiUnitClassCatalogue;
class AiSectorScan;
class GameObj;

// Bits of a system scan's flag word (low half) and flags2 (high half).
struct SystemScanFlags {
  static constexpr uint32_t kUprising = 0x1;
  static constexpr uint32_t kBlockade = 0x2;
  static constexpr uint32_t kOwn = 0x4;
  static constexpr uint32_t kEnemy = 0x8;
  static constexpr uint32_t kOther = 0x10;
  static constexpr uint32_t kEnergySurplus = 0x20;
  static constexpr uint32_t kRawMaterialSurplus = 0x40;
  static constexpr uint32_t kIdle28 = 0x80;
  static constexpr uint32_t kIdle29 = 0x100;
  static constexpr uint32_t kIdle2A = 0x200;
  static constexpr uint32_t kSpare = 0x400;
  static constexpr uint32_t kReserved29 = 0x800;
  static constexpr uint32_t kReserved2A = 0x1000;
  static constexpr uint32_t kUnderGarrisoned = 0x10000000;
  static constexpr uint32_t kExplored = 0x20000000;
  static constexpr uint32_t kScanned = 0x40000000;
  static constexpr uint32_t kHeadquarters = 0x80000000;
  // flags2
  static constexpr uint32_t kType90 = 0x4;
  static constexpr uint32_t kDestroyed = 0x8;
  static constexpr uint32_t kCapital = 0x20000000;
};

// Bits of a sector scan's flag word and flags2.
struct SectorScanFlags {
  static constexpr uint32_t kAllExplored = 0x1;
  static constexpr uint32_t kAllScanned = 0x2;
  static constexpr uint32_t kHoldsOwn = 0x10;
  static constexpr uint32_t kHoldsEnemy = 0x20;
  static constexpr uint32_t kHoldsOther = 0x40;
  static constexpr uint32_t kEnergySurplus = 0x80;
  static constexpr uint32_t kRawMaterialSurplus = 0x100;
  static constexpr uint32_t kIdle28 = 0x1000;
  static constexpr uint32_t kIdle29 = 0x2000;
  static constexpr uint32_t kIdle2A = 0x4000;
  static constexpr uint32_t kSpare = 0x8000;
  static constexpr uint32_t kNoSpare = 0x10000;
  static constexpr uint32_t kNoReserved29 = 0x20000;
  static constexpr uint32_t kNoReserved2A = 0x40000;
  static constexpr uint32_t kUnderGarrisoned = 0x1000000;
  static constexpr uint32_t kHeadquarters = 0x2000000;
  static constexpr uint32_t kBlockade = 0x10000000;
  static constexpr uint32_t kUprising = 0x20000000;
  // flags2
  static constexpr uint32_t kGroup1 = 0x4;
  static constexpr uint32_t kCapital = 0x1000000;
};

// A scan passes a filter when its 64-bit flag word (flags low, flags2 high) holds every required bit and
// none of the excluded ones.
struct ScanFilter {
  uint32_t required_low = 0;
  uint32_t required_high = 0;
  uint32_t excluded_low = 0;
  uint32_t excluded_high = 0;
  bool Passes(uint32_t low, uint32_t high) const {
    return (low & required_low) == required_low && (high & required_high) == required_high &&
           (low & excluded_low) == 0 && (high & excluded_high) == 0;
  }
};

// What the side sees of one system.
class AiSystemScan : public ObjectKeyNode {
 public:
  static constexpr int32_t kCounterCount = 23;
  enum Counter : int32_t {
    kLoyalty = 0,
    kEnergy = 1,
    kRawMaterial = 2,
    kProduction2C = 3,
    kProduction2D = 4,
    kManufacturing28 = 5,
    kManufacturing29 = 6,
    kManufacturing2A = 7,
    kDefence24 = 8,
    kDefence25 = 9,
    kDefence22And23 = 10,
    kRawMaterialSurplus = 11,
    kEnergySurplus = 12,
    kTroops = 13,
    kFighters = 14,
    kTroopMaintenance = 15,
    kDefenceMaintenance = 16,
    kManufacturingMaintenance = 17,
    kFighterMaintenance = 18,
    kGarrisonRequirement = 19,
    kGarrisonSurplus = 20,
    kTotalMaintenance = 21,
  };
  // Loyalty at or above which one regiment holds a system.
  static constexpr int32_t kSteadyLoyalty = 60;

  // Blank, for a load.
  AiSystemScan() = default;
  // Dirty, counters 0, at the system's map position.
  AiSystemScan(ObjectKey system, int16_t x, int16_t y, const AiUnitClassCatalogue* catalogue);

  // Rescans a dirty system through the side's view; 1 when it rescanned (a clean scan keeps its counters).
  int32_t Refresh(int32_t side);
  // The regiments a system of this loyalty needs: 1 from kSteadyLoyalty up, one more per ten points below
  // 69; twice that in an uprising.
  static int32_t GarrisonRequirement(int32_t loyalty, bool uprising);

  bool IsDirty() const { return dirty_ != 0; }
  void MarkDirty() { dirty_ = 1; }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetFlags2() const { return flags2_; }
  int32_t GetCounter(int32_t index) const { return counters_.at(static_cast<size_t>(index)); }
  int32_t GetControllingSide() const { return controlling_side_; }
  int32_t GetBlockadeDay() const { return blockade_day_; }
  int16_t GetX() const { return x_; }
  int16_t GetY() const { return y_; }
  AiSectorScan* GetSectorScan() const { return sector_scan_; }
  void SetSectorScan(AiSectorScan* scan) { sector_scan_ = scan; }
  void SetCatalogue(const AiUnitClassCatalogue* catalogue) { catalogue_ = catalogue; }

  // key; dirty; controlling side; the -1 word; blockade day; flags; flags2; x, y (16-bit); the counters.
  // A read scan is dirty, so its first refresh recomputes it.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;

 private:
  // Maintenance of one unit by its class; 0 for a class the catalogue does not know.
  int32_t ClassMaintenance(const GameObj& unit) const;

  int32_t dirty_ = 1;
  int32_t controlling_side_ = 0;
  uint32_t flags_ = 0;
  uint32_t flags2_ = 0;
  int16_t x_ = 0;
  int16_t y_ = 0;
  AiSectorScan* sector_scan_ = nullptr;
  const AiUnitClassCatalogue* catalogue_ = nullptr;
  int32_t kept_word_ = -1;
  int32_t blockade_day_ = 0;
  std::array<int32_t, kCounterCount> counters_{};
};

// What the side sees of one sector: the sums of its systems' scans.
class AiSectorScan : public ObjectKeyNode {
 public:
  static constexpr int32_t kMaxSystems = AiSectorSystems<AiSystemScan>::kMax;
  static constexpr int32_t kCounterCount = 26;
  enum Counter : int32_t {
    kExplored = 0,
    kScanned = 1,
    kOwnSystems = 2,
    kEnemySystems = 3,
    kOtherSystems = 4,
    kDestroyedSystems = 5,
    kOwnFighters = 14,
    kOwnLoyalty = 22,
    kOtherLoyalty = 23,
    kEnemyLoyalty = 24,
    kUprisingShortfall = 25,
  };

  AiSectorScan() = default;
  AiSectorScan(ObjectKey sector, int32_t side, int32_t packed_position);

  // Rescans a dirty sector: each system refreshed (when dirty) and added; 1 when it rescanned.
  int32_t Refresh(int32_t side);
  // Adds one system scan's counters and flags into the sector's.
  void AddSystem(const AiSystemScan& system);
  // Holds the scan as its next system; 0 when all ten places are taken.
  int32_t HoldSystem(AiSystemScan* system);

  bool IsDirty() const { return dirty_ != 0; }
  void MarkDirty() { dirty_ = 1; }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetFlags2() const { return flags2_; }
  void SetFlags2(uint32_t bits) { flags2_ |= bits; }
  int32_t GetCounter(int32_t index) const { return counters_.at(static_cast<size_t>(index)); }
  int16_t GetX() const { return x_; }
  int16_t GetY() const { return y_; }
  // Sectors of the classic galaxies hold ten systems, smaller ones fewer: only the first count places
  // are filled.
  int32_t GetSystemCount() const { return systems_.Count(); }
  AiSystemScan* GetSystem(int32_t index) const { return systems_.At(index); }

  // key; dirty; side; flags; flags2; x, y and the zero word (16-bit each); the system count and the keys
  // of the held systems; the counters. Read keeps the keys only: ResolveSystems links them.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) const override;
  // After a read: each read key looked up in the set and given this scan as its holder; keys without a
  // scan are dropped.
  void ResolveSystems(const ObjectKeySet& system_scans);

 private:
  int32_t dirty_ = 1;
  int32_t side_ = 0;
  uint32_t flags_ = 0;
  uint32_t flags2_ = 0;
  int16_t zero_word_ = 0;
  int16_t x_ = 0;
  int16_t y_ = 0;
  AiSectorSystems<AiSystemScan> systems_;
  std::array<int32_t, kCounterCount> counters_{};
};

// A set's head as the loaders read it: the side and the element count (more than `max_count` is damage).
// 0 with the fail bit set on a bad word.
int32_t LoadScanSetHead(io::istream& in, int32_t* side, uint32_t* count, uint32_t max_count);

// One step of a set's build: one object of the range per call, in key order through the side's views.
// Without a cursor object the set is emptied and the cursor goes to the side's first object; otherwise
// `visit` gets the object at the cursor (the cursor record is then its key) and the cursor moves on. 1 when
// the walk is over (the cursors are then null), else 0.
int32_t StepBuildWalk(int32_t side, TypeCodeRange range, ObjectKeySet& set, ObjectKey* cursor_object,
                      ObjectKey* cursor_record, const std::function<void(GameObj&)>& visit);

// The scan and evaluation sets of systems and sectors: built one object of their range per call, and
// saved by one writer: side, count, each element, then the build cursor object and the cursor record,
// each as its key's type byte and the key, or a single 0.
class AiWalkedSet : public ObjectKeySet {
 public:
  explicit AiWalkedSet(TypeCodeRange range) : range_(range) {}

  void SetSide(int32_t side) { side_ = side; }
  int32_t GetSide() const { return side_; }
  int32_t Save(io::ostream& out) const;

 protected:
  int32_t Step(const std::function<void(GameObj&)>& visit) {
    return StepBuildWalk(side_, range_, *this, &cursor_object_, &cursor_record_, visit);
  }
  // The writer's form read back: `read` fills a blank element from the stream, the first element of a key
  // is kept and handed to `filed`. A cursor object the side's views no longer hold, or a cursor record the
  // set does not hold, reads as null. 1 when all was read; a record keyed outside the set's kind is damage
  // (the walk only ever files its own kind): its key, of no object's type, would stay in every ranking of
  // the set and a walk over the ranking's best would never end.
  template <class Record, class Filed>
  int32_t LoadSet(io::istream& in, uint32_t max_count, Filed filed) {
    uint32_t count = 0;
    Clear();
    if (LoadScanSetHead(in, &side_, &count, max_count) == 0) return 0;
    for (uint32_t i = 0; i < count; ++i) {
      auto record = std::make_unique<Record>();
      record->ReadEntry(in);
      if (!io::IsStreamGood(in) || !range_.Contains(record->GetKey())) return 0;
      if (Find(record->GetKey()) != nullptr || Insert(record.get()) == 0) continue;
      filed(*record.release());
    }
    return LoadCursors(in);
  }

 private:
  int32_t LoadCursors(io::istream& in);

  TypeCodeRange range_;
  int32_t side_ = 0;
  ObjectKey cursor_object_;
  ObjectKey cursor_record_;
};

// The system scans of a side, built one system per call.
class AiSystemScanSet : public AiWalkedSet {
 public:
  // Far beyond the 200 systems of the largest galaxy; a saved count above it is damage.
  static constexpr uint32_t kMaxScans = 1024;

  AiSystemScanSet() : AiWalkedSet(type_range::kSystems) {}
  std::unique_ptr<ObjectKeyNode> NewNode() const override { return std::make_unique<AiSystemScan>(); }

  void SetCatalogue(const AiUnitClassCatalogue* catalogue) { catalogue_ = catalogue; }
  // One system per call, in key order through the side's views; 1 when the last was done.
  int32_t BuildStep();
  AiSystemScan* FindScan(ObjectKey key) const { return static_cast<AiSystemScan*>(Find(key)); }
  int32_t Load(io::istream& in);

 private:
  const AiUnitClassCatalogue* catalogue_ = nullptr;
};

// The sector scans of a side, built one sector per call after the system scans.
class AiSectorScanSet : public AiWalkedSet {
 public:
  static constexpr uint32_t kMaxScans = 256;

  AiSectorScanSet() : AiWalkedSet(type_range::kSectors) {}
  std::unique_ptr<ObjectKeyNode> NewNode() const override { return std::make_unique<AiSectorScan>(); }

  // One sector per call; its systems are taken from the system scans. 1 when the last was done.
  int32_t BuildStep(const AiSystemScanSet& systems);
  AiSectorScan* FindScan(ObjectKey key) const { return static_cast<AiSectorScan*>(Find(key)); }
  int32_t Load(io::istream& in, const AiSystemScanSet& systems);
};

}  // namespace qor
