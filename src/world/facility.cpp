// Facilities: order sets, validation and the type-record words.
#include "world/facility.h"

#include "core/base/order_type_ids.h"
#include "core/objects/game_obj_child_set.h"
#include "core/tables/dat_record.h"

namespace qor {

namespace {

// Scrap.
const CommandCodeTable& FacilityCommands() {
  static const CommandCodeTable table{kScrapOrder};
  return table;
}

// Move, confirmed move, object move.
const CommandCodeTable& AllFacilityCommands() {
  static const CommandCodeTable table{kMoveOrder, kConfirmedMoveOrder, kObjectMoveOrder};
  return table;
}

}  // namespace

int32_t Facility::Validate() const {
  if (!ValidateBase()) return 0;
  // A facility is a leaf of the object tree, so a single child of whatever kind makes it invalid.
  if (FirstChild() != nullptr) return 0;
  const GameObj* parent = GetParent();
  if (parent == nullptr) return 0;
  // The parent must exist before this exemption counts. Destroyed and Locked together pass under a
  // destroyed parent; Destroyed alone does not.
  if (GetDestroyed() && GetLocked()) return 1;
  return parent->GetDestroyed() ? 0 : 1;
}

int32_t Facility::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return FacilityCommands().CopyTo(out);
}

int32_t Facility::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return FacilityCommands().Check(command_code, out);
}

int32_t Facility::GetProcessingDays() const {
  const DatRecord* record = GetTypeRecord();
  // A dynamic_cast of a null pointer gives null, so a missing record fails all three casts and
  // returns 0 here, and the GetWord call below never sees null.
  if (dynamic_cast<const ProductionFacilitySD*>(record) == nullptr &&
      dynamic_cast<const ManufacturingFacilitySD*>(record) == nullptr &&
      dynamic_cast<const DefenseFacilitySD*>(record) == nullptr) {
    return 0;
  }
  return record->GetWord(28);
}

int32_t Facility::TypeWord(int label) const {
  const DatRecord* record = GetTypeRecord();
  return record != nullptr ? record->GetWord(label) : 0;
}

int32_t AllFacility::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  // Replaces the base class's set instead of extending it, which is why scrap is absent.
  return AllFacilityCommands().CopyTo(out);
}

int32_t AllFacility::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return AllFacilityCommands().Check(command_code, out);
}

int32_t AllFacility::CheckScrapRule(const OrderOrigin&, CheckResult* out) const {
  // The refusal travels in `out` while the return value stays 1, so a caller must read the result
  // to learn the verdict; a null `out` is tolerated.
  if (out != nullptr) *out = CheckResult::General(kReasonCommandNotAccepted);
  return 1;
}

int32_t AllFacility::CheckMoveRule(const OrderOrigin& request, CheckResult* out) const {
  return CheckOrderRule(request, out);
}

int32_t DefenseFacility::DestroyAsExcess(const NotifyContext& ctx) { return Destroy(kDestroyedExcess, ctx); }

}  // namespace qor
