// The one guarded place where an event runs.
#pragma once

#include <cstdint>

#include "core/base/sim_log.h"

namespace qor {

class EventBase;

// The event's EventBase::Execute under RunGuarded: its answer (nonzero asks the queue to file the
// event again), or 0 after an arithmetic error, so that the queue deletes the event. Every queue runs
// its events through here; commands and messages run through RunGuarded with their own kind. The
// simulation's change handlers are installed on the current campaign first (InstallSimChangeHandlers).
int32_t ExecuteEvent(EventBase& event);

}  // namespace qor
