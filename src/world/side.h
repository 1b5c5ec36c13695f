// The Side object: one side's maintenance, material lines, research, unit numbering and victory word.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/check_result.h"
#include "core/objects/game_obj.h"
#include "core/base/id_map.h"
#include "core/base/object_key.h"
#include "core/objects/property.h"
#include "core/base/timer_spec.h"
#include "os/win32_resources.h"
#include "world/facility_request_queue.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in side_notifs.h.
class UiNotif120;
class UiNotif121;
class UiNotif122;
class UiNotif123;
class UiNotif124;
class UiNotif125;
class UiNotif126;
class UiNotif127;
class UiNotif128;
class UiNotif129;
class UiNotif12a;
class UiNotif12b;
class UiNotif12c;
class UiNotif600;

class ProcFacil;
class ProductionFacility;

// Immediate events that start waiting facilities once material arrives for their line.

// A (capacity, allocated) pair compared and copied as one value.
struct MaintPair {
  int32_t capacity = 0;
  int32_t allocated = 0;
  friend constexpr bool operator==(MaintPair a, MaintPair b) = default;
};

// The units a side's maintenance pass walks, as it last found them: the requirement (the sum of its
// Existing units' maintenance costs) and its Existing mines ([0]) and refineries ([1]) in key order, whether
// they carry maintenance or not. Neither saved nor summed: the Side keeps it while the units' roster stamp
// (object_registry.h) stands where it stood when the walk was made, and walks again once it has moved.
struct SideUnitRoster {
  uint64_t stamp = 0;
  int32_t side = 0;
  bool first_complete = false;
  int64_t required = 0;
  std::vector<ProductionFacility*> facilities[2];
  friend bool operator==(const SideUnitRoster& a, const SideUnitRoster& b) {
    return a.required == b.required && a.facilities[0] == b.facilities[0] && a.facilities[1] == b.facilities[1];
  }
};

class Side : public GameObj {
 public:
  static constexpr int32_t kSide1Instance = 15;
  static constexpr int32_t kSide2Instance = 16;
  static constexpr int32_t kDefaultResearchCostScale = 100;
  // The two timers the Side owns, by their event codes.

  Side();
  ~Side() override;

  // The view steps in line order. The saved form is the side's own (it interleaves the owned parts), so
  // the lines' saved fields are not used.
  QOR_PROPERTIES(Side);
  QOR_VALUE(MaintState, MaintPair, maint_state_, Posts<UiNotif600>(), Hooked(), OwnNotif());
  QOR_VALUE(MineMaintState, MaintPair, mine_maint_state_, NotifName(nullptr), Hooked(), OwnNotif());
  QOR_VALUE(RefineryMaintState, MaintPair, refinery_maint_state_, NotifName(nullptr), Hooked(), OwnNotif());
  QOR_INT(MaintRequired, int32_t, maint_required_, Posts<UiNotif120>(), Hooked());
  QOR_INT(RefineryMaintRequired, int32_t, refinery_maint_required_, NotifName(nullptr), Hooked());
  QOR_INT(RawMaterial, int32_t, raw_material_, NotifName(nullptr), Posts<UiNotif121>(), Hooked());
  QOR_INT(RefinedMaterial, int32_t, refined_material_, NotifName(nullptr), Posts<UiNotif122>(), Hooked());
  QOR_INT(RefineryQueueCount, int32_t, refinery_queue_count_, NotifName(nullptr), Posts<UiNotif123>());
  QOR_INT(ManufacturerQueueCount, int32_t, manufacturer_queue_count_, NotifName(nullptr), Posts<UiNotif124>());
  QOR_INT(ShipyardRdPoints, int32_t, shipyard_rd_points_, NotifName(nullptr), Hooked());
  QOR_INT(TrainingFacilRdPoints, int32_t, training_facil_rd_points_, NotifName(nullptr), Hooked());
  QOR_INT(ConstructionYardRdPoints, int32_t, construction_yard_rd_points_, NotifName(nullptr), Hooked());
  QOR_INT(ShipyardRdOrder, int32_t, shipyard_rd_order_, Posts<UiNotif125>());
  QOR_INT(TrainingFacilRdOrder, int32_t, training_facil_rd_order_, Posts<UiNotif126>());
  QOR_INT(ConstructionYardRdOrder, int32_t, construction_yard_rd_order_, Posts<UiNotif127>());
  QOR_FIELD(uint32_t, maint_deficit_);
  QOR_FLAG(MaintDeficit, maint_deficit_, 1u, NotifName(nullptr), Hooked());
  QOR_FIELD(uint32_t, shipyard_rd_done_);
  QOR_FLAG(ShipyardRdDone, shipyard_rd_done_, 1u, NotifName("(SideShipyardRdDoneNotif)"), Posts<UiNotif129>());
  QOR_FIELD(uint32_t, training_facil_rd_done_);
  QOR_FLAG(TrainingFacilRdDone, training_facil_rd_done_, 1u, NotifName("(SideTrainingFacilRdDoneNotif)"),
           Posts<UiNotif12a>());
  QOR_FIELD(uint32_t, construction_yard_rd_done_);
  QOR_FLAG(ConstructionYardRdDone, construction_yard_rd_done_, 1u, NotifName("(SideConstructionYardRdDoneNotif)"),
           Posts<UiNotif12b>());
  QOR_FIELD(uint32_t, recruitment_done_);
  QOR_FLAG(RecruitmentDone, recruitment_done_, 1u, NotifName("(SideRecruitmentDoneNotif)"), Posts<UiNotif12c>());
  QOR_INT(VictoryConditions, int32_t, victory_conditions_, Posts<UiNotif128>(), OwnNotif());
  QOR_END_PROPERTIES();

  static constexpr uint32_t kTypeCode = type_code::kSide;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The GameObj checks and the owned parts; on the master also the stored maintenance totals and the
  // material lines against the units and facilities of the side.
  int32_t Validate() const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Side>(); }
  // The GameObj behaviour; a side that comes into existence sets its timers' delays from the rules and
  // starts its research timer.
  int32_t OnExistingChanged(int32_t flag, const NotifyContext& ctx) override;
  // Forms 1, 2, 4, 16..25, 32 and 33 (32 and 33 with an article): the side's texts of resource module 2.
  void FormatName(std::string& out, int32_t code, uint8_t escape) const override;

  // 1 for instance 15, 2 for instance 16, else 0.
  int32_t GetSideNumber() const;

  // The maintenance pass: the mine and refinery totals and the units' requirement recomputed from the
  // units of the side, then the allocations balanced against the requirement. Master only.
  int32_t RecomputeMaintenance(const NotifyContext& ctx);
  // The side's units as the pass would walk them now: the kept roster while it holds, else a new walk.
  const SideUnitRoster& UnitRoster();
  // 1 when the roster kept is the one a walk finds now (or none is kept): the check of its stamp.
  int32_t RosterMatchesWalk() const;
  // Accepted, or (0xF3, 1) when `count` units of the type need more maintenance than is free. A type
  // outside the units answers 1 without looking; a unit type without a record answers 0.
  int32_t CheckMaintenanceRoom(TypeKey type, int32_t count, CheckResult& result) const;
  // The next serial number of the type (counters start at 0, the first number is 1); 0 without a list.
  int32_t NextUnitNumber(TypeKey type, int32_t& number);

  // Research lines by index: 0 shipyard, 1 construction yard, 2 training facility; other lines answer 0.
  int32_t SetRdPointsByLine(int32_t line, int32_t value, const NotifyContext& ctx);
  int32_t GetRdPointsByLine(int32_t line, int32_t& value) const;
  int32_t GetRdOrderByLine(int32_t line, int32_t& value) const;
  int32_t GetRdDoneByLine(int32_t line, int32_t& value) const;
  // Replaces `list` by name nodes of the research family's types (40 shipyard, 41 training facility, 42
  // construction yard) open to this side up to the line's RdOrder; 0 for another family.
  int32_t ListAvailableTypes(int32_t family, StatusIdMap& list) const;

  // The side's timers fire these. Scrap: while the side cannot carry its units, one unit that costs
  // maintenance is picked at random and asked to scrap itself. Research: every system of the side adds
  // the facilities of its three build queues to the research points of their lines; a system missing a
  // queue ends the pass with 0 before any point is added.
  int32_t RunScrapTimer(const NotifyContext& ctx);
  int32_t RunResearchTimer(const NotifyContext& ctx);

  int32_t GetResearchCostScale() const { return research_cost_scale_; }
  void SetResearchCostScale(int32_t value) {
    if (value > 0) research_cost_scale_ = value;
  }
  int32_t GetTickPace() const { return tick_pace_; }
  void SetTickPace(int32_t value) {
    if (value != 0) tick_pace_ = value;
  }

  // Material flow, run when a processing facility of this side (or, for deliveries, one smuggling to
  // it) changes state. Each answers 0 on a failed setter and 1 otherwise.
  int32_t StartMine(ProcFacil* mine, const NotifyContext& ctx);
  int32_t DeliverRawMaterial(ProcFacil* mine, const NotifyContext& ctx);
  int32_t RequestRefinery(ProcFacil* refinery, const NotifyContext& ctx);
  int32_t DeliverRefinedMaterial(ProcFacil* refinery, const NotifyContext& ctx);
  int32_t QueueManufacturingFacility(ProcFacil* facility, const NotifyContext& ctx);
  // A manufacturing facility's processed point goes to the build queue of its kind at its system; 0 when
  // there is no rules manager, the facility is not at a system or the system has no such queue.
  int32_t FinishManufacturing(ProcFacil* facility, const NotifyContext& ctx);
  // A Completed unit lost to scrapping (DestroyedReason 20, 21 or 22) gives back half its point cost as
  // refined material; any other unit changes nothing.
  int32_t AddScrapRefund(const GameObj* unit, const NotifyContext& ctx);
  // Start the oldest waiting facility of a line when material is there; stale requests are dropped.
  // `more` is 1 while the line and the material both remain.
  int32_t ServiceRefineryQueue(int32_t& more, const NotifyContext& ctx);
  int32_t ServiceManufacturerQueue(int32_t& more, const NotifyContext& ctx);

  FacilityRequestQueue* GetRefineryLine() const { return refinery_line_.get(); }
  FacilityRequestQueue* GetManufacturingLine() const { return manufacturing_line_.get(); }
  const ObjectRefList* GetUnitNumbers() const { return unit_numbers_.get(); }
  const TimerSpec& GetScrapTimer() const { return scrap_timer_; }
  const TimerSpec& GetResearchTimer() const { return research_timer_; }

  virtual int32_t OnMaintStateChanged(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx);
  virtual int32_t OnMineMaintStateChanged(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx);
  virtual int32_t OnRefineryMaintStateChanged(MaintPair old_value, MaintPair new_value,
                                              const NotifyContext& ctx);
  virtual int32_t OnMaintRequiredChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnRefineryMaintRequiredChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnRawMaterialChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnRefinedMaterialChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnShipyardRdPointsChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnTrainingFacilRdPointsChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnConstructionYardRdPointsChanged(int32_t old_value, int32_t new_value,
                                                    const NotifyContext& ctx);
  virtual int32_t OnMaintDeficitChanged(int32_t flag, const NotifyContext& ctx);

  // The pairs trace their capacities and texts and post (capacity, allocated) twice; the victory word
  // traces its flags as text.
  virtual int32_t MaintStateNotif(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx);
  virtual int32_t MineMaintStateNotif(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx);
  virtual int32_t RefineryMaintStateNotif(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx);
  virtual int32_t VictoryConditionsNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);

 private:
  // The two runs of saved fields.
  struct SavedParts;
  // One research line: its family and its three properties.
  struct ResearchLine;
  using PairSetter = int32_t (Side::*)(MaintPair, const NotifyContext&);

  int32_t CreateOwnedParts();
  // The pass over the roster's totals, then the balancing.
  int32_t RunMaintenancePass(const SideUnitRoster& roster, const NotifyContext& ctx);
  int32_t RecomputeDeficit(const NotifyContext& ctx);
  // Moves allocation of one facility kind (0x2C mines, 0x2D refineries) towards the requirement and
  // stores the pair through `store`. `of_kind` holds the side's Existing facilities of that kind in key
  // order; those Usable and not Suspended carry the shares.
  int32_t BalanceAllocation(const std::vector<ProductionFacility*>& of_kind, MaintPair pair, int32_t required,
                            PairSetter store, const NotifyContext& ctx);
  // The RdPoints hook of one line: advances the line while its points cover the next level.
  int32_t AdvanceResearch(const ResearchLine& line, const NotifyContext& ctx);
  // The invariants of the material lines over this side's waiting facilities.
  int32_t ValidateLines() const;
  int32_t ValidateMaintenanceTotals() const;
  // value + amount, held within int32: counters never wrap.
  static int32_t AddClamped(int32_t value, int64_t amount);
  // The two material lines share one shape: the refinery line waits for raw material, the manufacturing
  // line for refined material.
  struct MaterialLine;
  static const MaterialLine kRefineryLine;
  static const MaterialLine kManufacturingLine;
  int32_t Deliver(ProcFacil* facility, const MaterialLine& to, const NotifyContext& ctx);
  int32_t QueueOrStart(ProcFacil* facility, int32_t consume, const MaterialLine& in, const NotifyContext& ctx);
  int32_t ServiceLine(int32_t& more, int32_t consume, const MaterialLine& in, const NotifyContext& ctx);

  std::unique_ptr<FacilityRequestQueue> refinery_line_;
  std::unique_ptr<FacilityRequestQueue> manufacturing_line_;
  int32_t research_cost_scale_ = kDefaultResearchCostScale;
  int32_t tick_pace_ = 1;
  std::unique_ptr<ObjectRefList> unit_numbers_;
  TimerSpec scrap_timer_;
  TimerSpec research_timer_;
  SideUnitRoster roster_;
  // Set while a pass runs: a pass begun inside it (from a hook) walks on its own, so that the outer one
  // keeps the roster it started with.
  bool in_maintenance_pass_ = false;
};

// The master Side of side 1 or 2 as the registry holds it, with or without a running game root; null for
// any other side or when that key holds no Side.
Side* FindSideMaster(int32_t side);

// Where the application's resource libraries are: the module in a slot, or null when none is loaded
// there. The simulation never opens libraries itself; the current campaign's platform finds
// them (PlatformServices::FindResourceModule; null with the headless one).
os::HMODULE FindResourceModule(int32_t slot);

// The side advisor's message table of `side` from resource module 2; 1 when a nonzero count was read.
int32_t LoadAdvisorMessageTable(int32_t side, std::map<uint16_t, int32_t>& table);

}  // namespace qor
