// Guarded execution of events.
#include "sim/event_execution.h"

#include "core/posting/event_base.h"

namespace qor {

int32_t ExecuteEvent(EventBase& event) {
  return RunGuarded("event", event.TypeId(), [&event] { return event.Execute(); });
}

}  // namespace qor
