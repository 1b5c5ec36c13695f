// Role containers: the room and capacity checks and the validation of what they hold.
#include "world/role_container.h"

#include "core/base/order_type_ids.h"
#include "core/objects/child_iterator.h"
#include "core/tables/dat_record.h"
#include "world/role.h"

namespace qor {

namespace {

// The upper bound is exclusive, so the range covers type codes 0x30 to 0x3f.
constexpr TypeCodeRange kRoles{0x30, 0x40};

// The whole range must lie inside the roles: 0x30 to 0x38 passes, while 0x2c to 0x34 fails because
// it starts below them.
bool IsRoleRange(TypeCodeRange range) { return range.lo >= kRoles.lo && range.hi <= kRoles.hi; }

}  // namespace

int32_t RoleContainer::GetLocationKey(ObjectKey* out) const {
  *out = GetKey();
  return 1;
}

int32_t RoleContainer::SetTypeRecord(const DatRecord* record) {
  // The base goes first, so a refused record leaves the id as it was.
  if (!GameObj::SetTypeRecord(record)) return 0;
  if (record != nullptr) SetId(record->GetId());
  return 1;
}

int32_t RoleContainer::CheckRoomFor(int32_t side, int32_t owner_side, int32_t order_type, TypeCodeRange child_range,
                                    CheckResult* out) const {
  CheckCarrierState(side, owner_side, true, true, out);
  // This must follow the carrier check, because it overrides whatever that check put into the
  // result.
  if (order_type == kMissionOrder && IsRoleRange(child_range)) out->SetAccepted();
  return 1;
}

int32_t RoleContainer::GetFreeCapacity(TypeCodeRange range, StateFilter, int32_t* applies, int32_t* unlimited,
                                       int32_t* free_count, CheckResult* out) const {
  const int32_t roles = IsRoleRange(range) ? 1 : 0;
  *applies = roles;
  *unlimited = roles;
  *free_count = 0;
  // The reason is set even for roles, so a caller learns that they fit from applies and unlimited,
  // not from the result.
  out->SetGeneral(kReasonCommandNotAccepted);
  return 1;
}

int32_t RoleContainer::ValidateContainer() const {
  if (!ValidateBase()) return 0;
  for (const GameObj* child : GameObjIterator::AnyState(this)) {
    // The type check guards the static_cast below, which is valid only for roles.
    if (!kRoles.Contains(child->GetTypeCode())) return 0;
    const auto* role = static_cast<const Role*>(child);
    if (!role->GetOnMission() && role->GetControlKind() != GetControlKind()) return 0;
  }
  return 1;
}

}  // namespace qor
