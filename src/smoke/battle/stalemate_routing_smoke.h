// The self-test of what a stalemate does to the losing side's forces: the side there first keeps the
// system; the other side's ships that can jump are routed away with the squadrons aboard them, squadrons
// left behind go on their own when they can jump, and units with nowhere to go are destroyed. It is built
// from the running campaign's own fleets and changes that campaign for good. Main thread.
#pragma once

#include <string>

#include "core/base/object_key.h"

namespace qor::app {
class QorvessanApplication;
}

namespace qor::smoke {

// True when every check passed (one pass line on standard error); else false with the first failed
// check's message in `error`.
bool RunStalemateRoutingSmoke(app::QorvessanApplication& application, std::string& error);

// One trace line on standard error for the unit of the named list: its state flags, its fleet's and the
// system the fleet is in, or that the unit is gone.
void TraceRoutingUnit(const char* list, ObjectKey key);

}  // namespace qor::smoke
