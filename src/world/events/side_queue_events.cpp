// The run of the side-queue events.
#include "world/events/side_queue_events.h"

#include "core/objects/typed_lookup.h"

namespace qor {

int32_t ServeSideQueue(ObjectKey target, SideQueueService service, const NotifyContext& ctx) {
  Side* side = nullptr;
  CheckResult result;
  // A side that is gone (or another object under the key) ends the event.
  if (!CheckSideKey(target, &side, CheckResult::General(kReasonObjectGone), &result) || result.IsRefused() || side == nullptr) {
    return 0;
  }
  int32_t more = 0;
  (side->*service)(more, ctx);
  return more != 0 ? 1 : 0;
}

}  // namespace qor
