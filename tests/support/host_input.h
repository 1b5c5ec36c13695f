// Raw input as the host's pump queues it, for tests that type and click through the real window layer.
#pragma once

#include <cstdint>

#include "minwin/host_clock.h"
#include "minwin/message_queue.h"

namespace qor::test {

// A key going down (or repeating) or up; it reaches the focus window at the next message retrieval.
inline void QueueHostKey(int32_t key, bool down, bool repeat = false) {
  minwin::InputEvent event;
  event.kind = minwin::InputEvent::kKey;
  event.virtual_key = key;
  event.scan_code = key & 0xFF;
  event.down = down ? 1 : 0;
  event.repeat = repeat ? 1 : 0;
  event.time = minwin::HostTicks();
  minwin::AppendInputEvent(event);
}

}  // namespace qor::test
