/*
 * Empties the message queue in place, with a cap so that handlers which keep posting cannot trap
 * the caller.
 */
#include "smoke/ui/window_pump.h"

#include <cstdint>

#include "minwin/message_queue.h"

namespace qor::smoke {

void PumpQueuedMessages() {
  constexpr int32_t kLimit = 1000;
  minwin::MSG message{};
  for (int32_t n = 0; n < kLimit && minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0; ++n) {
    minwin::TranslateMessage(&message);
    minwin::DispatchMessageA(&message);
  }
}

}  // namespace qor::smoke
