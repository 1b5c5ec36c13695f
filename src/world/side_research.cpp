// The Side's research: the research timer's pass over the build queues, the advance of a line through
// its RdPoints hook, and the types a line has opened.
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/base/sim_log.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "world/manu_mgr.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

struct Side::ResearchLine {
  int32_t family;
  int32_t (Side::*get_points)() const;
  int32_t (Side::*set_points)(int32_t, const NotifyContext&);
  int32_t (Side::*get_order)() const;
  int32_t (Side::*set_order)(int32_t, const NotifyContext&);
  int32_t (Side::*set_done)(int32_t, const NotifyContext&);
};

namespace {

// Manufacturing kinds of the build queues: 0 shipyard, 1 construction yard, 2 training facility.
constexpr int32_t kShipyardKind = 0;
constexpr int32_t kConstructionYardKind = 1;
constexpr int32_t kTrainingFacilKind = 2;

}  // namespace

int32_t Side::RunResearchTimer(const NotifyContext& ctx) {
  if (IsView()) return 0;
  int64_t sums[3] = {};  // by manufacturing kind
  constexpr TypeCodeRange kSystems = lookup_range::kSystem;
  for (GameObj* object = FirstInTypeRange(kSystems, kMasterView, 1); object != nullptr;
       object = NextInTypeRange(object, kSystems, 1)) {
    const auto* system = dynamic_cast<const System*>(object);
    if (system == nullptr || system->GetControlKind() != GetControlKind()) continue;
    for (int32_t kind : {kShipyardKind, kTrainingFacilKind, kConstructionYardKind}) {
      const ManuMgr* manager = system->FindManuMgr(kind);
      if (manager == nullptr) return 0;
      sums[kind] += manager->CountFacilities(0);
    }
  }
  int32_t ok = SetShipyardRdPoints(AddClamped(shipyard_rd_points_, sums[kShipyardKind]), ctx);
  ok = SetTrainingFacilRdPoints(AddClamped(training_facil_rd_points_, sums[kTrainingFacilKind]), ctx) && ok;
  ok = SetConstructionYardRdPoints(AddClamped(construction_yard_rd_points_, sums[kConstructionYardKind]), ctx) &&
       ok;
  return ok;
}

// Setting the remaining points runs this hook again, so points that cover several levels advance the line
// level by level; a line with no level left is done and keeps its points.
int32_t Side::AdvanceResearch(const ResearchLine& line, const NotifyContext& ctx) {
  int32_t found = 0;
  int32_t level = 0;
  int32_t points = 0;
  if (!FindNextResearchLevel(GetSideNumber(), line.family, (this->*line.get_order)(), found, level, points)) {
    return 0;
  }
  if (!found) return (this->*line.set_done)(1, ctx);
  int32_t cost = 0;
  // A cost beyond int32 is never reached: the line fails, with the log line of a dropped unit.
  if (!RunGuarded("research cost", line.family, [&] {
        cost = CheckedPercentOf(points, research_cost_scale_);
        return 1;
      })) {
    return 0;
  }
  const int32_t gathered = (this->*line.get_points)();
  if (gathered < cost) return 1;
  if (!(this->*line.set_order)(level, ctx)) return 0;
  return (this->*line.set_points)(AddClamped(gathered, -int64_t{cost}), ctx);
}

int32_t Side::OnShipyardRdPointsChanged(int32_t, int32_t, const NotifyContext& ctx) {
  static constexpr ResearchLine kLine{kShipyardFamily,          &Side::GetShipyardRdPoints,
                                      &Side::SetShipyardRdPoints, &Side::GetShipyardRdOrder,
                                      &Side::SetShipyardRdOrder,  &Side::SetShipyardRdDone};
  return AdvanceResearch(kLine, ctx);
}
int32_t Side::OnTrainingFacilRdPointsChanged(int32_t, int32_t, const NotifyContext& ctx) {
  static constexpr ResearchLine kLine{kTrainingFacilFamily,          &Side::GetTrainingFacilRdPoints,
                                      &Side::SetTrainingFacilRdPoints, &Side::GetTrainingFacilRdOrder,
                                      &Side::SetTrainingFacilRdOrder,  &Side::SetTrainingFacilRdDone};
  return AdvanceResearch(kLine, ctx);
}
int32_t Side::OnConstructionYardRdPointsChanged(int32_t, int32_t, const NotifyContext& ctx) {
  static constexpr ResearchLine kLine{kConstructionYardFamily,          &Side::GetConstructionYardRdPoints,
                                      &Side::SetConstructionYardRdPoints, &Side::GetConstructionYardRdOrder,
                                      &Side::SetConstructionYardRdOrder,  &Side::SetConstructionYardRdDone};
  return AdvanceResearch(kLine, ctx);
}

int32_t Side::ListAvailableTypes(int32_t family, StatusIdMap& list) const {
  int32_t order = 0;
  switch (family) {
    case kShipyardFamily: order = shipyard_rd_order_; break;
    case kTrainingFacilFamily: order = training_facil_rd_order_; break;
    case kConstructionYardFamily: order = construction_yard_rd_order_; break;
    default: return 0;
  }
  int32_t highest = 0;
  return ListResearchRecords(GetSideNumber(), family, order, true, true, false, list, highest);
}

}  // namespace qor
