// The system's side of its facilities and build-queue managers: counts by kind, lookups and view refreshes.
#include "core/objects/child_iterator.h"
#include "core/base/exact_cast.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

ManuMgr* System::FindManuMgr(int32_t kind) const {
  for (GameObj* child : ManuMgrIterator::AnyState(this)) {
    // The range names the class, but a child of the range that is not a manager answers no kind.
    auto* manager = ExactOrDynamicCast<ManuMgr, ConstructionYardManuMgr, ShipyardManuMgr, TrainingFacilManuMgr>(child);
    if (manager != nullptr && manager->GetManufacturingKind() == kind) return manager;
  }
  return nullptr;
}

int32_t System::SyncManuMgrViews(const NotifyContext& ctx) {
  return RefreshViewChildren(type_range::kManuMgrs, ctx);
}

int32_t System::SyncFacilityViews(const NotifyContext& ctx) {
  return RefreshViewChildren(type_range::kFacilities, ctx);
}

// The counted kinds take the ranges of their iterators; the managers' ranges are those a system must
// hold one of each.
#define QOR_SYSTEM_COUNT_(Name, lo, hi)                                                \
  int32_t System::Name(int32_t side, StateFilter state_filter) const {                    \
    return CountChildrenWithControl(this, TypeCodeRange{lo, hi}, side, state_filter); \
  }
QOR_SYSTEM_COUNT_(CountAllFacility, 0x20, 0x22)
QOR_SYSTEM_COUNT_(CountDefenseFacilities, 0x22, 0x28)
QOR_SYSTEM_COUNT_(CountDefenseFacility22, 0x22, 0x23)
QOR_SYSTEM_COUNT_(CountDefenseFacility23, 0x23, 0x24)
QOR_SYSTEM_COUNT_(CountDefenseFacility24, 0x24, 0x25)
QOR_SYSTEM_COUNT_(CountDefenseFacility25, 0x25, 0x26)
QOR_SYSTEM_COUNT_(CountManufacturingFacilities, 0x28, 0x2C)
QOR_SYSTEM_COUNT_(CountManufacturingFacility28, 0x28, 0x29)
QOR_SYSTEM_COUNT_(CountManufacturingFacility29, 0x29, 0x2A)
QOR_SYSTEM_COUNT_(CountManufacturingFacility2A, 0x2A, 0x2B)
QOR_SYSTEM_COUNT_(CountProductionFacility2C, 0x2C, 0x2D)
QOR_SYSTEM_COUNT_(CountProductionFacility2D, 0x2D, 0x2E)
QOR_SYSTEM_COUNT_(CountConstructionYardManuMgr, 0xA0, 0xA2)
QOR_SYSTEM_COUNT_(CountShipyardManuMgr, 0xA2, 0xA4)
QOR_SYSTEM_COUNT_(CountTrainingFacilManuMgr, 0xA4, 0xA6)
#undef QOR_SYSTEM_COUNT_

}  // namespace qor
