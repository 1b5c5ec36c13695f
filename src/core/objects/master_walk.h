// One pass over every master of a type-code range.
#pragma once

#include "core/base/object_key.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/property_sync.h"

namespace qor {

// The masters FirstMasterInTypeRange and NextObjectInTypeRange(..., 1) walk, the parked ones passed over,
// visited in key order in one pass over the registry instead of a key lookup for each step. `visit` must
// not file, unfile, move or park any copy.
template <class Visit>
void ForEachMasterInTypeRange(TypeCodeRange range, Visit visit) {
  const ObjectRegistry* registry = CurrentObjectRegistry();
  if (registry == nullptr) return;
  registry->VisitTypeRange(
      range, kMasterView, [](const GameObj& master) { return master.IsUnderSideRoot() == 0; }, visit);
}

}  // namespace qor
