// What every buildable unit type is worth to the AI: one class record per type record of the buildable
// groups, the research levels the AI's side has reached, and the best classes at those levels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/base_node.h"
#include "core/base/object_key.h"

namespace qor {

class AiRankedList;
class DatRecord;
class Side;

// The part every class record shares. Side code: 1 side 1 only, 2 side 2 only, 0 both.
class AiClassRecordBase : public AvlNode {
 public:
  // Flags (what the class is good for) and selectors (which value Value answers) of the kinds below.
  static constexpr uint32_t kMaintenanceCost = 0x1;
  static constexpr uint32_t kDetection = 0x2;
  static constexpr uint32_t kProductionCost = 0x4;
  static constexpr uint32_t kPrimary = 0x200;
  static constexpr uint32_t kSecondary = 0x400;
  static constexpr uint32_t kAttackTroop = 0x1000;
  static constexpr uint32_t kDefenceTroop = 0x2000;
  static constexpr uint32_t kFighter = 0x200000;

  explicit AiClassRecordBase(const DatRecord& record);
  ~AiClassRecordBase() override = default;

  // The value the selector names, by the first of the kind's selector bits the word holds; 0 when none.
  virtual int32_t Value(uint32_t selector) const = 0;

  uint32_t GetFlags() const { return flags_; }
  bool HasAnyFlag(uint32_t flags) const { return (flags_ & flags) != 0; }
  bool HasAllFlags(uint32_t flags) const { return (flags_ & flags) == flags; }
  int32_t GetProductionCost() const { return production_cost_; }
  int32_t GetMaintenanceCost() const { return maintenance_cost_; }
  int32_t GetResearchLevel() const { return research_level_; }
  int32_t GetSideCode() const { return side_code_; }
  TypeKey GetTypeKey() const { return type_key_; }

 protected:
  void AddFlags(uint32_t flags) { flags_ |= flags; }
  void SetSideCode(int32_t code) { side_code_ = code; }

 private:
  uint32_t flags_ = 0;
  int32_t production_cost_ = 0;
  int32_t maintenance_cost_ = 0;
  int32_t research_level_ = 0;
  int32_t side_code_ = 0;
  TypeKey type_key_;
};

// Special forces (0x3c-0x3f).
class AiSpecialForceClass : public AiClassRecordBase {
 public:
  // The unit's kind by its type key: 0 to 3 for the keys 0x3c000001 to 0x3c000004 and 0x3c000005 to
  // 0x3c000008 (the kind bit is 0x1000000 shifted by it); -1 for any other key.
  static int32_t KindIndex(TypeKey key);

  explicit AiSpecialForceClass(const DatRecord& record);
  int32_t Value(uint32_t selector) const override;

 private:
  int32_t word26_ = 0;
  int32_t word28_ = 0;
  int32_t word36_ = 0;
  int32_t word38_ = 0;
};

// Manufacturing facilities (0x28-0x2b): shipyards 0x4000, training facilities 0x8000, construction
// yards 0x10000.
class AiManufacturingClass : public AiClassRecordBase {
 public:
  explicit AiManufacturingClass(const DatRecord& record);
  int32_t Value(uint32_t selector) const override;

 private:
  int32_t word28_ = 0;
};

// Defence facilities (0x22-0x27).
class AiDefenseClass : public AiClassRecordBase {
 public:
  explicit AiDefenseClass(const DatRecord& record);
  int32_t Value(uint32_t selector) const override;

 private:
  int32_t word28_ = 0;
  int32_t word29_ = 0;
};

// Troops (0x10-0x13): kAttackTroop when attack is at least defence, kDefenceTroop when defence is at
// least attack (both when equal).
class AiTroopClass : public AiClassRecordBase {
 public:
  explicit AiTroopClass(const DatRecord& record);
  int32_t Value(uint32_t selector) const override;
  int32_t GetAttack() const { return attack_; }
  int32_t GetDefence() const { return defence_; }

 private:
  int32_t attack_ = 0;
  int32_t defence_ = 0;
  int32_t word28_ = 0;
  int32_t detection_ = 0;
};

// Fighter squadrons (0x1c-0x1f), rated per squadron from the combat grid.
class AiFighterClass : public AiClassRecordBase {
 public:
  explicit AiFighterClass(const DatRecord& record);
  int32_t Value(uint32_t selector) const override;
  int32_t GetPrimary() const { return primary_; }
  int32_t GetSecondary() const { return secondary_; }
  int32_t GetSizeRating() const { return size_rating_; }
  int32_t GetSquadronSize() const { return squadron_size_; }
  // The ratings of n craft of the squadron (0 for a squadron size of 0 or less).
  int32_t ScaledPrimary(int32_t count) const;
  int32_t ScaledSecondary(int32_t count) const;
  int32_t ScaledThird(int32_t count) const;

 private:
  int32_t primary_ = 0;
  int32_t secondary_ = 0;
  int32_t size_rating_ = 0;
  int32_t word30_ = 0;
  int32_t word55_ = 0;
  int32_t detection_ = 0;
  int32_t craft_rating_ = 0;
  int32_t squadron_size_ = 0;
};

// Capital ships (0x14-0x17) and battle stations (0x18-0x1b, flag 0x80, unrated).
class AiCapitalShipClass : public AiClassRecordBase {
 public:
  static constexpr uint32_t kArmed = 0x1;
  static constexpr uint32_t kSecondaryArmed = 0x2;
  static constexpr uint32_t kBattleStation = 0x80;
  static constexpr uint32_t kTractor = 0x800;
  static constexpr uint32_t kCapitalShip = 0x100000;

  explicit AiCapitalShipClass(const DatRecord& record);
  int32_t Value(uint32_t selector) const override;
  int32_t GetPrimary() const { return primary_; }
  int32_t GetSecondary() const { return secondary_; }
  int32_t GetPrimaryPerMaintenance() const { return primary_per_maintenance_; }
  int32_t GetPrimaryPerCost() const { return primary_per_cost_; }
  int32_t HasTractor() const { return tractor_; }
  // The ratings of n units' worth of the class (0 when the divisor word is 0 or less).
  int32_t ScaledPrimary(int32_t count) const;
  int32_t ScaledSecondary(int32_t count) const;
  int32_t ScaledThird(int32_t count) const;

 private:
  int32_t primary_ = 0;
  int32_t secondary_ = 0;
  int32_t tractor_ = 0;
  int32_t word60_rating_ = 0;
  int32_t word52_ = 0;
  int32_t word61_ = 0;
  int32_t word62_ = 0;
  int32_t detection_ = 0;
  int32_t word59_ = 0;
  int32_t word60_ = 0;
  int32_t primary_per_maintenance_ = 0;
  int32_t primary_per_cost_ = 0;
};

class AiUnitClassCatalogue {
 public:
  AiUnitClassCatalogue() = default;
  ~AiUnitClassCatalogue() = default;
  AiUnitClassCatalogue(const AiUnitClassCatalogue&) = delete;
  AiUnitClassCatalogue& operator=(const AiUnitClassCatalogue&) = delete;

  // Deletes every class record (the words stay).
  void Clear();
  // Files a class record per type record of the buildable groups, raises the research maxima, counts the
  // side's character types and picks the best classes at the stored levels.
  void Build(int32_t side);
  const AiClassRecordBase* FindClass(TypeKey key) const;
  const std::map<TypeKey, std::unique_ptr<AiClassRecordBase>>& GetClasses() const { return classes_; }

  // Store the level; the first two pick the best classes at it again.
  void SetShipyardLevel(int32_t level, int32_t side);
  void SetTrainingLevel(int32_t level, int32_t side);
  void SetConstructionYardLevel(int32_t level) { construction_level_ = level; }

  // The side's class (of its own side code) sharing a flag with `flags`, at most at `level`, that ranks
  // best by the selector's value: with order 1 the highest value, else the lowest; ties at random. Writes
  // its key (0 when none) and answers its value (0 when none).
  int32_t PickBestClass(TypeKey* out, int32_t side, int32_t level, uint32_t flags, uint32_t selector,
                        int32_t order) const;
  // Of the side's available types of the research family (40, 41, 42) whose classes hold every required
  // flag: the best by the selector as PickBestClass, or with selector 0 one at random. Writes its key (0
  // when none) and answers its class's maintenance cost (0 when none).
  int32_t PickType(TypeKey* out, const Side* side, int32_t family, uint32_t flags, uint32_t selector,
                   int32_t order) const;
  // Those types ranked by the selector's value, numbered; an empty list without a side.
  std::unique_ptr<AiRankedList> RankTypes(const Side* side, int32_t family, uint32_t flags, uint32_t selector,
                                          int32_t order) const;

  // The three research levels; classes and picks are rebuilt from them.
  int32_t Load(io::istream& in);
  int32_t Save(io::ostream& out) const;

  int32_t GetShipyardMaximum() const { return shipyard_maximum_; }
  int32_t GetTrainingMaximum() const { return training_maximum_; }
  int32_t GetConstructionMaximum() const { return construction_maximum_; }
  int32_t GetCharacterTypeCount() const { return character_type_count_; }
  int32_t GetShipyardLevel() const { return shipyard_level_; }
  int32_t GetTrainingLevel() const { return training_level_; }
  int32_t GetConstructionLevel() const { return construction_level_; }
  int32_t GetBestDefensiveTroop() const { return best_defensive_troop_; }
  int32_t GetBestFighter() const { return best_fighter_; }
  int32_t GetBestArmedShip() const { return best_armed_ship_; }
  int32_t GetBestSecondaryShip() const { return best_secondary_ship_; }
  int32_t GetBestShipByWord61() const { return best_ship_by_word61_; }
  int32_t GetBestCarrierCapacity() const { return best_carrier_capacity_; }
  int32_t IsTractorShipAvailable() const { return tractor_ship_available_; }

 private:
  // Files the record unless one of its key is filed already; answers the filed one.
  const AiClassRecordBase* File(std::unique_ptr<AiClassRecordBase> record);
  // The classes of the side's available types of the family that hold every required flag, in the
  // side's list order.
  std::vector<const AiClassRecordBase*> ListTypes(const Side* side, int32_t family, uint32_t flags) const;

  int32_t shipyard_maximum_ = 0;
  int32_t training_maximum_ = 0;
  int32_t construction_maximum_ = 0;
  int32_t character_type_count_ = 0;
  int32_t shipyard_level_ = 0;
  int32_t training_level_ = 0;
  int32_t construction_level_ = 0;
  int32_t best_defensive_troop_ = 0;
  int32_t best_fighter_ = 0;
  int32_t best_armed_ship_ = 0;
  int32_t best_secondary_ship_ = 0;
  int32_t best_ship_by_word61_ = 0;
  int32_t best_carrier_capacity_ = 0;
  int32_t tractor_ship_available_ = 0;
  std::map<TypeKey, std::unique_ptr<AiClassRecordBase>> classes_;
};

}  // namespace qor
