// The system's side of its build-queue managers: finding the one of a kind and refreshing their views.
#include "core/objects/child_iterator.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

ManuMgr* System::FindManuMgr(int32_t kind) const {
  ManuMgrIterator it(this, kFilterAny);
  for (it.First(); it.GetCurrent() != nullptr; it.Next()) {
    // The range names the class, but a child of the range that is not a manager answers no kind.
    auto* manager = dynamic_cast<ManuMgr*>(it.GetCurrent());
    if (manager != nullptr && manager->GetManufacturingKind() == kind) return manager;
  }
  return nullptr;
}

int32_t System::SyncManuMgrViews(const NotifyContext& ctx) {
  return RefreshViewChildren(type_range::kManuMgrs, ctx);
}

}  // namespace qor
