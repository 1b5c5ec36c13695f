// Guarded execution of events.
#include "sim/event_execution.h"

#include "core/base/campaign.h"
#include "core/posting/event_base.h"
#include "sim/object_change_events.h"

namespace qor {

// Installs the change handlers before the event runs, then executes it under the guard, labelled
// with its type id.
int32_t ExecuteEvent(EventBase& event) {
  InstallSimChangeHandlers(CurrentCampaign());
  return RunGuarded("event", event.TypeId(), [&event] { return event.Execute(); });
}

}  // namespace qor
