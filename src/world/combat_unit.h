// Detectors (the military units) and combat units (the units that fight in space), with their data records.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/property.h"
#include "core/base/timer_spec.h"
#include "core/objects/unit_obj_base.h"
#include "core/objects/unit_obj_data.h"

namespace qor {

// The timer that drives a combat unit's repair steps.

// The record of a detector master: the unit record with nothing of its own.
class DetectorData : public UnitObjData {
 public:
  DetectorData() = default;
  ~DetectorData() override = default;
};

// The record of a combat unit master: the unit record, then the repair timer setting (change count and
// packed word), cleared at construction.
class CombatUnitData : public DetectorData {
 public:
  CombatUnitData() = default;
  ~CombatUnitData() override = default;

  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

  TimerSpec* GetRepairTimer() { return &repair_timer_; }
  const TimerSpec* GetRepairTimer() const { return &repair_timer_; }

 private:
  TimerSpec repair_timer_;
};

// Troop regiments and combat units: the IsDecoyed mark the missions' encounter rules set and clear, and
// the unit type's words 26 and 27. Accepts no order.
class Detector : public UnitObjBase {
 public:
  ~Detector() override = default;

  // The GameObj part, then the detector word.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The GameObj part and a parent.
  int32_t Validate() const override;
  // The unit part, then (sync mode 1) IsDecoyed.
  int32_t SyncView(const NotifyContext& ctx) override;

  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code,
                              CheckResult* out) const override;
  std::unique_ptr<GameObjData> NewData() const override;

  // Words 26 and 27 of the type record (0 without one).
  virtual int32_t GetTypeWord26() const { return TypeWord(26); }
  virtual int32_t GetTypeWord27() const { return TypeWord(27); }
  // Two queries every detector class answers with 0. A system subtracts the first from a lost unit's
  // word 26 when it counts the loss.
  virtual int32_t GetLossValueDeduction() const { return 0; }
  virtual int32_t GetSecondDetectorQuery() const { return 0; }

  QOR_PROPERTIES(Detector);
  QOR_FIELD(uint32_t, detector_word_);
  // Bit 0 of the detector word; set and cleared by the missions.
  QOR_FLAG(IsDecoyed, detector_word_, 1u << 0);
  QOR_END_PROPERTIES();
  uint32_t GetDetectorWord() const { return detector_word_; }

 protected:
  Detector() = default;

  // A word of the type record; 0 without a record.
  int32_t TypeWord(int label) const;
  // Unless the unit is Destroyed and `locked` holds, its parent must not be Destroyed; 0 without a parent.
  int32_t ParentAliveUnlessLocked(bool locked) const;

};

// Capital ships, battle stations and fighter squadrons: their repair state and timer, and the ratings that
// battles and rules read from the type record together with the losses damage causes. A class that takes
// damage overrides the loss operations; a rating's effective value is the rating minus its loss.
class CombatUnit : public Detector {
 public:
  ~CombatUnit() override = default;

  // The detector part, then the repair word.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The detector part, then (sync mode 1) UnderRepair and FastRepair.
  int32_t SyncView(const NotifyContext& ctx) override;

  // Scrap, move, confirmed move and object move orders.
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code,
                              CheckResult* out) const override;
  int32_t CheckMoveRule(const OrderOrigin& request, CheckResult* out) const override;
  std::unique_ptr<GameObjData> NewData() const override;
  // The unit hook, then RecomputeUnderRepair.
  int32_t OnUsableChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnDamagedChanged(int32_t flag, const NotifyContext& ctx) override;

  // Days between repair steps.
  virtual int32_t GetRepairInterval() const = 0;
  virtual int32_t GetBombardmentRating() const { return 0; }
  virtual int32_t GetTypeWord28() const { return TypeWord(28); }
  virtual int32_t GetTypeWord29() const { return TypeWord(29); }
  virtual int32_t GetTypeWord30() const { return TypeWord(30); }
  // 0 means the unit has no such drive.
  virtual int32_t GetPrimaryHyperdriveRating() const { return TypeWord(31); }
  virtual int32_t GetBackupHyperdriveRating() const { return TypeWord(32); }
  virtual int32_t GetTypeWord51() const { return TypeWord(51); }
  // Words 48-50 for index 0..2; 0 for another index.
  virtual int32_t GetTripleBValue(int32_t index) const;
  // The 4 x 3 grid, word 33 + 3 x row + column; 0 outside rows 0..3 and columns 0..2.
  virtual int32_t GetGridValue(int32_t row, int32_t column) const;
  // Words 45-47 for index 0..2; 0 for another index.
  virtual int32_t GetTripleAValue(int32_t index) const;
  virtual int32_t GetShieldLoss() const { return 0; }
  virtual int32_t GetSpeedLoss() const { return 0; }
  // A loss query every combat unit answers with 0.
  virtual int32_t GetUnusedLoss() const { return 0; }
  virtual int32_t GetPrimaryHyperdriveLoss() const { return 0; }
  virtual int32_t GetBackupHyperdriveLoss() const { return 0; }
  virtual int32_t GetWeaponLoss() const { return 0; }
  virtual int32_t GetWeaponTripleLoss(int32_t index) const;
  virtual int32_t GetWeaponGridLoss(int32_t row, int32_t column) const;
  // A query every combat unit answers with 0.
  virtual int32_t GetUnusedCombatQuery() const { return 0; }
  // One repair step, run by each firing of the repair timer.
  virtual int32_t RepairStep(const NotifyContext& ctx) = 0;

  // UnderRepair := Usable and Damaged.
  int32_t RecomputeUnderRepair(const NotifyContext& ctx);
  // The repair timer setting of the master's data record; null on a view.
  const TimerSpec* GetRepairTimer() const;
  // Marks the copy changed.
  TimerSpec* MutableRepairTimer();
  // The initialisation of ships and squadrons: InitializeBase, then the repair timer's base delay :=
  // GetRepairInterval.
  int32_t InitializeShip(int32_t side, const NotifyContext& ctx);

  QOR_PROPERTIES(CombatUnit);
  QOR_FIELD(uint32_t, repair_word_);
  // Bit 0 of the repair word: the repair timer runs while it is set. Only RecomputeUnderRepair sets it.
  QOR_PRIVATE_SETTER(QOR_FLAG, UnderRepair, repair_word_, 1u << 0, Hooked());
  // Bit 1: set by the system the unit is at; it only changes the repair interval.
  QOR_FLAG(FastRepair, repair_word_, 1u << 1, Hooked());
  QOR_END_PROPERTIES();
  uint32_t GetRepairWord() const { return repair_word_; }
  virtual int32_t OnUnderRepairChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnFastRepairChanged(int32_t flag, const NotifyContext& ctx);

 protected:
  CombatUnit() = default;
};

// a x b in 64 bits, held to the int32 range: the ratings scale type words by craft counts, and a damaged
// data table must not make them wrap.
int32_t ScaleRating(int32_t a, int32_t b);

}  // namespace qor
