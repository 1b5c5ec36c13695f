// Clean probe windows, queued key events and scoped environment variables.
#include "support/queue_fixture.h"

#include "minwin/window_focus.h"
#include "os/calendar_clock.h"

namespace qor::test {

minwin::HWND QueueFixture::Clean(minwin::RECT frame, minwin::HWND parent, minwin::DWORD style) {
  const minwin::HWND hwnd =
      Create(style | minwin::WS_VISIBLE | (parent != 0 ? minwin::WS_CHILD : 0), frame, parent);
  minwin::Window* window = Record(hwnd);
  // Creating a shown window can leave painting pending, which would turn up as extra messages in a
  // queue test, so all of that state is cleared by hand.
  window->needs_paint = 0;
  window->erase_pending = 0;
  window->frame_paint_pending = 0;
  window->update_rect = {};
  return hwnd;
}

minwin::HWND QueueFixture::Focused(minwin::RECT frame) {
  const minwin::HWND hwnd = Clean(frame);
  minwin::SetFocus(hwnd);
  // Cleared last, so the recorder starts without the messages of creation and focus.
  recorder_.Clear();
  return hwnd;
}

void QueueFixture::QueueKey(int32_t key, bool down, int32_t character) {
  minwin::InputEvent event;
  event.kind = minwin::InputEvent::kKey;
  event.virtual_key = key;
  // A key of 0x125, for example, gets scan code 0x25.
  event.scan_code = key & 0xFF;
  event.down = down ? 1 : 0;
  event.character = character;
  event.time = minwin::HostTicks();
  minwin::AppendInputEvent(event);
}

ScopedClockSwitches::ScopedClockSwitches(const char* deterministic, const char* step, const char* no_timers)
    : deterministic_("QOR_DETERMINISTIC", deterministic),
      step_("QOR_CLOCK_STEP_US", step),
      no_timers_("QOR_NO_TIMERS", no_timers) {
  // The members have set the variables before this body runs, so the settings read after the reset
  // are the new ones.
  os::ResetDeterministicModeForTesting();
}

ScopedClockSwitches::~ScopedClockSwitches() { os::ResetDeterministicModeForTesting(); }

}  // namespace qor::test
