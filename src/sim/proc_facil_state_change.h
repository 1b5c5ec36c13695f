// The side's answer to a processing facility's state change: feeding, queueing and delivering points.
#pragma once

#include <cstdint>

#include "core/base/notify_context.h"
#include "core/base/object_key.h"

namespace qor {

// Run for each executed state event of a processing facility (old state unused). 0 for a key that is not
// a processing facility or a new state outside 1..4; otherwise 1 combined with what it runs. Acts only on
// WAITING and DONE, and only for a facility of side 1 or 2 whose own and other side's Side objects exist:
// a waiting facility asks its side for material (a mine starts at once); a mine's or refinery's finished
// point goes to its side, or to the other side as often as its system's SmugglingPercent says; a
// manufacturing facility's finished point goes to its build queue.
int32_t HandleProcFacilStateChange(ObjectKey facility_key, int32_t old_state, int32_t new_state,
                                   const NotifyContext& ctx);

}  // namespace qor
