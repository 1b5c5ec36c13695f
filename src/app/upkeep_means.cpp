#include "app/upkeep_means.h"

#include <algorithm>

#include "core/base/check_result.h"
#include "core/base/id_map.h"
#include "core/base/object_key.h"
#include "core/base/order_type_ids.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/capacity.h"
#include "world/manu_mgr.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::app {

namespace {

// The construction yards' research family and their build-queue manager's kind.
constexpr int32_t kConstructionFamily = 42;
constexpr int32_t kConstructionManager = 1;

struct Kind {
  uint32_t code;
  const char* site;
};
constexpr Kind kMine{type_code::kProductionFacilityType2C, "mine_site"};
constexpr Kind kRefinery{type_code::kProductionFacilityType2D, "refinery_site"};

// The kind's type that the side's construction line lists; null key when none does.
TypeKey OpenType(const Side& object, const Kind& kind) {
  StatusIdMap line;
  if (object.ListAvailableTypes(kConstructionFamily, line) == 0) return TypeKey();
  for (const auto& [id, item] : line.GetItems()) {
    const auto* node = dynamic_cast<const ObjectNameNode*>(item.get());
    if (node != nullptr && node->GetTypeKey().GetTypeCode() == kind.code) return node->GetTypeKey();
  }
  return TypeKey();
}

bool HoldsUsableYard(int32_t side) {
  for (System* system = FirstSystem(); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    if (system->GetDestroyed() || system->GetControlKind() != side) continue;
    const ManuMgr* yards = system->FindManuMgr(kConstructionManager);
    if (yards != nullptr && yards->CountFacilities(0) > 0) return true;
  }
  return false;
}

// Whether the system takes one new facility of the type code as a build order's placement asks: open to the
// side's new facilities (its own, not blockaded) and a free slot in every category the code counts in (a
// mine stands on a facility slot and a raw-material slot).
bool TakesNewFacility(const System& system, int32_t side, uint32_t code) {
  if (system.GetDestroyed() || system.GetControlKind() != side) return false;
  for (const TypeCodeRange& range : kUnitCategoryRanges) {
    if (!range.Contains(code)) continue;
    CheckResult room = CheckResult::Accepted();
    if (system.CheckRoomFor(side, side, kManufactureOrder210, range, &room) == 0 || room.IsRefused()) return false;
    int32_t applies = 0;
    int32_t unlimited = 0;
    int32_t free_count = 0;
    CheckResult full = CheckResult::Accepted();
    if (system.GetFreeCapacity(range, kFilterExisting, &applies, &unlimited, &free_count, &full) == 0) return false;
    if (applies != 0 && unlimited == 0 && free_count < 1) return false;
  }
  return true;
}

bool HasSite(int32_t side, uint32_t code) {
  for (System* system = FirstSystem(); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    if (TakesNewFacility(*system, side, code)) return true;
  }
  return false;
}

}  // namespace

const char* MissingMeansToBuild(int32_t side, const Side& object) {
  const bool mines_short = object.GetMineMaintState().capacity < object.GetMaintRequired();
  const bool refineries_short = object.GetRefineryMaintState().capacity < object.GetRefineryMaintRequired();
  if (!mines_short && !refineries_short) return nullptr;
  bool yard_checked = false;
  for (const Kind& kind : {kMine, kRefinery}) {
    if (!(kind.code == kMine.code ? mines_short : refineries_short)) continue;
    const TypeKey type = OpenType(object, kind);
    if (type == TypeKey()) return "yard";
    if (!yard_checked && !HoldsUsableYard(side)) return "yard";
    yard_checked = true;
    if (!HasSite(side, kind.code)) return kind.site;
    CheckResult room = CheckResult::Accepted();
    if (object.CheckMaintenanceRoom(type, 1, room) == 0 || room.IsRefused()) return "maintenance";
  }
  // Construction takes refined material a point at a time: from the stock, or from refineries that mines
  // (or raw material in store) keep at work.
  const bool refining = object.GetRefineryMaintState().capacity > 0 &&
                        (object.GetRawMaterial() > 0 || object.GetMineMaintState().capacity > 0);
  if (object.GetRefinedMaterial() <= 0 && !refining) return "material";
  return nullptr;
}

void ShortfallRuns::Day(int32_t day, bool short_of_upkeep, bool with_means) {
  if (!short_of_upkeep) {
    short_days_ = 0;
    with_means_ = 0;
    return;
  }
  ++short_days_;
  if (!with_means) {
    with_means_ = 0;
  } else if (with_means_++ == 0) {
    with_means_from_ = day;
  }
  longest_ = std::max(longest_, short_days_);
  if (with_means_ > longest_with_means_) {
    longest_with_means_ = with_means_;
    longest_with_means_from_ = with_means_from_;
  }
}

}  // namespace qor::app
