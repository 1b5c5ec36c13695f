// The Side's maintenance: the pass over its units, the balancing of mine and refinery allocations, the
// deficit with its scrap timer, and the invariant of the stored totals.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/base/exact_cast.h"
#include "core/posting/event_posting.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/events/world_timers.h"

namespace qor {

namespace {

constexpr TypeCodeRange kUnits = lookup_range::kUnitObjBase;
// The stamp moves for changes to exactly the units this walk reads.
static_assert(kUnits.lo == kRosterUnitCodes.lo && kUnits.hi == kRosterUnitCodes.hi);

struct MaintenanceTotals {
  MaintPair mines;
  MaintPair refineries;
  int32_t required = 0;
};

int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Every Existing unit of the side, masters in key order (parked ones too: Existing decides).
template <class Visit>
void ForEachUnitOfSide(int32_t side, Visit visit) {
  const ObjectRegistry* registry = CurrentObjectRegistry();
  if (registry == nullptr) return;
  registry->VisitTypeRange(
      kUnits, kMasterView, [side](const GameObj& unit) { return unit.GetControlKind() == side && unit.GetExisting(); },
      visit);
}

int32_t MaintenanceCost(const GameObj& unit) {
  const DatRecord* record = unit.GetTypeRecord();
  return record != nullptr ? record->GetWord(23) : 0;
}

// A mine or refinery (a unit of either kind's type code) that is Usable and not Suspended carries its
// share of the side's maintenance.
const ProductionFacility* CarrierOfKind(const GameObj& unit) {
  const auto* facility =
      ExactOrDynamicCast<const ProductionFacility, ProductionFacilityType2C, ProductionFacilityType2D>(&unit);
  return facility != nullptr && facility->GetUsable() && !facility->GetSuspended() ? facility : nullptr;
}

void ClearRoster(int32_t side, bool first_complete, SideUnitRoster& roster) {
  roster.side = side;
  roster.first_complete = first_complete;
  roster.required = 0;
  roster.facilities[0].clear();
  roster.facilities[1].clear();
}

void AddToRoster(GameObj& unit, SideUnitRoster& roster) {
  roster.required += MaintenanceCost(unit);
  // The type code is asked once: a unit is of one kind at most.
  const uint32_t code = unit.GetTypeCode();
  const int kind = code == type_code::kProductionFacilityType2C   ? 0
                   : code == type_code::kProductionFacilityType2D ? 1
                                                                  : -1;
  if (kind < 0) return;
  auto* facility =
      ExactOrDynamicCast<ProductionFacility, ProductionFacilityType2C, ProductionFacilityType2D>(&unit);
  if (facility != nullptr) roster.facilities[kind].push_back(facility);
}

// The units of `side` walked afresh into `roster`.
void WalkRoster(int32_t side, SideUnitRoster& roster) {
  const ObjectRegistry* registry = CurrentObjectRegistry();
  ClearRoster(side, registry != nullptr && registry->FirstInTypeRangeComplete(kUnits), roster);
  ForEachUnitOfSide(side, [&](GameObj& unit) { AddToRoster(unit, roster); });
}

// The totals of the roster's units as they stand now.
MaintenanceTotals ComputeTotals(const SideUnitRoster& roster) {
  int64_t sums[2][2] = {};  // [mines, refineries][capacity, allocated]
  for (int kind = 0; kind < 2; ++kind) {
    for (const ProductionFacility* facility : roster.facilities[kind]) {
      if (CarrierOfKind(*facility) == nullptr) continue;
      sums[kind][0] += facility->GetCapacity();
      sums[kind][1] += facility->GetAllocated();
    }
  }
  MaintenanceTotals totals;
  totals.mines = MaintPair{Clamp32(sums[0][0]), Clamp32(sums[0][1])};
  totals.refineries = MaintPair{Clamp32(sums[1][0]), Clamp32(sums[1][1])};
  totals.required = Clamp32(roster.required);
  return totals;
}

// The passes a balancing may take: a facility's capacity (kProductionFacilityCapacity) of them settles any
// allocation the facilities can hold, and the rest is margin.
constexpr int32_t kMaxBalancePasses = 16 * kProductionFacilityCapacity;

int32_t FirstBelow(MaintPair pair, int32_t required) { return pair.capacity < required ? 1 : 0; }

}  // namespace

const SideUnitRoster& Side::UnitRoster() {
  const uint64_t stamp = UnitRosterStamp();
  const int32_t side = GetControlKind();
  const ObjectRegistry* registry = CurrentObjectRegistry();
  const bool first_complete = registry != nullptr && registry->FirstInTypeRangeComplete(kUnits);
  if (roster_.stamp != stamp || roster_.side != side || roster_.first_complete != first_complete) {
    WalkRoster(side, roster_);
    roster_.stamp = stamp;
    return roster_;
  }
#ifndef NDEBUG
  // A checked build walks beside the kept roster and stops at once when they differ: a change that did
  // not move the stamp would otherwise show only as a lost sync, much later.
  if (!RosterMatchesWalk()) {
    std::fprintf(stderr, "maintenance: the kept roster of side %d is stale\n", side);
    std::abort();
  }
#endif
  return roster_;
}

int32_t Side::RosterMatchesWalk() const {
  const ObjectRegistry* registry = CurrentObjectRegistry();
  const bool first_complete = registry != nullptr && registry->FirstInTypeRangeComplete(kUnits);
  if (roster_.stamp != UnitRosterStamp() || roster_.first_complete != first_complete) return 1;
  SideUnitRoster walked;
  WalkRoster(roster_.side, walked);
  return walked == roster_ ? 1 : 0;
}

int32_t Side::RecomputeMaintenance(const NotifyContext& ctx) {
  if (IsView()) return 0;
  // A pass that a hook of this one begins walks the units itself and leaves the kept roster alone.
  SideUnitRoster walked;
  const SideUnitRoster* roster = &walked;
  if (in_maintenance_pass_) {
    WalkRoster(GetControlKind(), walked);
  } else {
    roster = &UnitRoster();
  }
  const bool outer = !in_maintenance_pass_;
  in_maintenance_pass_ = true;
  const int32_t ok = RunMaintenancePass(*roster, ctx);
  if (outer) in_maintenance_pass_ = false;
  return ok;
}

int32_t Side::RunMaintenancePass(const SideUnitRoster& roster, const NotifyContext& ctx) {
  const MaintenanceTotals totals = ComputeTotals(roster);
  if (!SetMineMaintState(totals.mines, ctx) || !SetRefineryMaintState(totals.refineries, ctx) ||
      !SetMaintRequired(totals.required, ctx) || !SetRefineryMaintRequired(totals.required, ctx)) {
    return 0;
  }
  if (!BalanceAllocation(roster.facilities[0], mine_maint_state_, maint_required_, &Side::SetMineMaintState, ctx)) {
    return 0;
  }
  return BalanceAllocation(roster.facilities[1], refinery_maint_state_, refinery_maint_required_,
                           &Side::SetRefineryMaintState, ctx);
}

// Shares move in passes over the facilities so that the allocation spreads over them instead of filling
// the first one; a pass is repeated while some facility could still move. A pass moves every facility
// still short of its share by a unit at least, so the allocation settles within about a facility's
// capacity of passes; far more means totals no facility can absorb, and the balancing stops there.
int32_t Side::BalanceAllocation(const std::vector<ProductionFacility*>& of_kind, MaintPair pair, int32_t required,
                                PairSetter store, const NotifyContext& ctx) {
  const int64_t delta =
      std::min(int64_t{pair.capacity} - pair.allocated, int64_t{required} - pair.allocated);
  if (delta == 0) return 1;
  const bool grow = delta > 0;
  int64_t left = grow ? delta : -delta;
  // The carriers as they stand now: the stores and the shares moved since the walk may have changed a
  // facility's flags (though none of them makes a unit Existing or moves it to this side).
  const int32_t side = GetControlKind();
  std::vector<ProductionFacility*> facilities;
  for (ProductionFacility* facility : of_kind) {
    if (facility->GetControlKind() == side && facility->GetExisting() && CarrierOfKind(*facility) != nullptr) {
      facilities.push_back(facility);
    }
  }
  bool again = true;
  for (int32_t pass = 0; left > 0 && again && pass < kMaxBalancePasses; ++pass) {
    again = false;
    int64_t moved = 0;
    for (ProductionFacility* facility : facilities) {
      const int32_t units = Clamp32(left);
      int32_t step = 0;
      if (grow) {
        facility->AllocateShare(units, pair.capacity, pair.allocated, &step, ctx);
      } else {
        facility->ReleaseShare(units, pair.capacity, pair.allocated, &step, ctx);
      }
      if (step > 0) {
        left -= step;
        moved += step;
        pair.allocated = AddClamped(pair.allocated, grow ? step : -int64_t{step});
      }
      if (grow ? facility->GetAllocated() < facility->GetCapacity() : facility->GetAllocated() > 0) again = true;
    }
    // Totals that do not match the facilities could leave every share stuck: stop rather than spin.
    if (moved == 0) break;
  }
  return (this->*store)(pair, ctx);
}

int32_t Side::ValidateMaintenanceTotals() const {
  SideUnitRoster walked;
  WalkRoster(GetControlKind(), walked);
  const MaintenanceTotals totals = ComputeTotals(walked);
  return mine_maint_state_ == totals.mines && refinery_maint_state_ == totals.refineries &&
                 maint_required_ == totals.required && refinery_maint_required_ == totals.required
             ? 1
             : 0;
}

// Usable maintenance is what both the mines and the refineries can carry.
int32_t Side::OnMineMaintStateChanged(MaintPair, MaintPair, const NotifyContext& ctx) {
  const int32_t capacity = std::min(mine_maint_state_.capacity, refinery_maint_state_.capacity);
  const int32_t allocated =
      std::min(std::max(mine_maint_state_.allocated, refinery_maint_state_.allocated), capacity);
  return SetMaintState(MaintPair{capacity, allocated}, ctx);
}
int32_t Side::OnRefineryMaintStateChanged(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx) {
  return OnMineMaintStateChanged(old_value, new_value, ctx);
}

int32_t Side::RecomputeDeficit(const NotifyContext& ctx) {
  const int32_t deficit =
      FirstBelow(maint_state_, refinery_maint_required_) | FirstBelow(maint_state_, maint_required_);
  return SetMaintDeficit(deficit, ctx);
}
int32_t Side::OnMaintStateChanged(MaintPair, MaintPair, const NotifyContext& ctx) { return RecomputeDeficit(ctx); }
int32_t Side::OnMaintRequiredChanged(int32_t, int32_t, const NotifyContext& ctx) { return RecomputeDeficit(ctx); }
int32_t Side::OnRefineryMaintRequiredChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeDeficit(ctx);
}

// The scrap timer runs only while the side cannot carry its units.
int32_t Side::OnMaintDeficitChanged(int32_t flag, const NotifyContext& ctx) {
  return SetTimerActive(scrap_timer_, CodeOf<SideScrapTimer>(), flag, this, ctx);
}

int32_t Side::RunScrapTimer(const NotifyContext& ctx) {
  if (IsView()) return 0;
  if (FirstInTypeRange(kUnits, kMasterView, 0) == nullptr) return 1;
  if (maint_state_.capacity >= maint_required_ && maint_state_.capacity >= refinery_maint_required_) return 1;
  std::vector<GameObj*> costly;
  ForEachUnitOfSide(GetControlKind(), [&](GameObj& unit) {
    if (unit.GetCompleted() && MaintenanceCost(unit) != 0) costly.push_back(&unit);
  });
  // The timer keeps running: units that cost maintenance may still appear.
  if (costly.empty()) return 1;
  const int32_t pick = RollUpTo(static_cast<int32_t>(costly.size()) - 1);
  if (pick < 0 || static_cast<size_t>(pick) >= costly.size()) return 0;
  return costly[static_cast<size_t>(pick)]->SetAutoscrapRequest(1, ctx);
}

}  // namespace qor
