// The side's answer to a processing facility's state change.
#include "sim/proc_facil_state_change.h"

#include <algorithm>
#include <cstdint>

#include "core/base/exact_cast.h"
#include "core/objects/object_registry.h"
#include "core/tables/checked_arithmetic.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"
#include "world/system_types.h"

namespace qor {

namespace {

// The own side, or the other one when the facility's system smuggles the delivery away.
Side* ReceivingSide(const ProcFacil& facility, Side* own, Side* other) {
  ObjectKey location;
  // A facility without a location, or one whose location is not a system, delivers to its own
  // side.
  if (!facility.GetLocationKey(&location)) return own;
  const System* system = ExactOrDynamicCast<const System, SystemType90, SystemType92>(FindObject(location));
  if (system == nullptr) return own;
  const int64_t percent = system->GetSmugglingPercent();
  // Zero returns before the roll, so no roll is made where nothing is smuggled.
  if (percent == 0) return own;
  // Beyond 100 the roll always succeeds; the clamp keeps a corrupt value from overflowing the magnitude.
  const int32_t chance = static_cast<int32_t>(std::min<int64_t>(percent < 0 ? -percent : percent, 100));
  return RollPercentChance(chance) ? other : own;
}

bool IsManufacturing(uint32_t code) {
  // The range covers four consecutive type codes, the last one included.
  return code >= type_code::kManufacturingFacility28 && code <= type_code::kManufacturingFacility28 + 3;
}

}  // namespace

// Turns a facility's new state into a call on a Side: waiting starts the next piece of work, done
// delivers or finishes it. The answer is 0 for an unknown facility or a state out of range, 1
// where there is nothing to do, and otherwise whatever the Side's method answers.
int32_t HandleProcFacilStateChange(ObjectKey facility_key, int32_t, int32_t new_state, const NotifyContext& ctx) {
  ProcFacil* facility = ExactOrDynamicCast<ProcFacil, ManufacturingFacility28, ManufacturingFacility29,
                                           ManufacturingFacility2A, ProductionFacilityType2C,
                                           ProductionFacilityType2D>(FindObject(facility_key));
  if (facility == nullptr || new_state < kProcFacilWaiting || new_state > kProcFacilIdle) return 0;
  // States in range that need no action from the side count as handled.
  if (new_state != kProcFacilWaiting && new_state != kProcFacilDone) return 1;
  const int32_t side = facility->GetControlKind();
  if (side != 1 && side != 2) return 1;
  Side* own = FindSideMaster(side);
  // Swaps the sides, 1 to 2 and 2 to 1; this holds only because other values have returned above.
  Side* other = FindSideMaster(3 - side);
  if (own == nullptr || other == nullptr) return 1;
  const uint32_t code = facility->GetTypeCode();
  const bool waiting = new_state == kProcFacilWaiting;
  if (code == type_code::kProductionFacilityType2D) {
    // Only the chosen branch is evaluated, so the smuggling roll happens on a delivery and not
    // while waiting.
    return waiting ? own->RequestRefinery(facility, ctx)
                   : ReceivingSide(*facility, own, other)->DeliverRefinedMaterial(facility, ctx);
  }
  if (code == type_code::kProductionFacilityType2C) {
    return waiting ? own->StartMine(facility, ctx)
                   : ReceivingSide(*facility, own, other)->DeliverRawMaterial(facility, ctx);
  }
  if (IsManufacturing(code)) {
    // Both calls go to the own side: what is manufactured is not subject to the smuggling roll.
    return waiting ? own->QueueManufacturingFacility(facility, ctx) : own->FinishManufacturing(facility, ctx);
  }
  return 1;
}

}  // namespace qor
