// The posted and input queues, the retrieval core and the Win32 loop entry points over them.
#include "minwin/message_queue.h"

#include <cstdio>
#include <cstdlib>

#include "minwin/hit_test.h"
#include "minwin/host_clock.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_hook.h"
#include "minwin/message_trace.h"
#include "minwin/module_cache.h"
#include "minwin/termination_signal.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "minwin/window_timer.h"
#include "os/calendar_clock.h"

namespace qor::minwin {
namespace {

// The longest a waiting GetMessageA sleeps before it looks at the host and the timers again.
constexpr uint32_t kWaitSliceMilliseconds = 10;

// Null while no window manager is installed; callers then do nothing or answer their failure
// value.
MessageQueue* Queue() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? &manager->queue : nullptr;
}

POINT CursorPoint() { return GetCursorPosition(); }

// Which messages and windows one retrieval accepts, worked out once.
struct Filter {
  Window* window = nullptr;
  UINT min = 0;
  UINT max = 0;

  // Two zeros mean no range at all. Any other pair is a range with both ends included, so a min
  // above its max accepts nothing.
  bool Open() const { return min == 0 && max == 0; }
  bool Passes(UINT message) const { return Open() || (min <= message && message <= max); }
  // A thread message (no window) passes only an unfiltered retrieval.
  bool PassesWindow(const Window* target) const {
    if (window == nullptr) return true;
    return target != nullptr && (target == window || IsDescendantOf(window, target));
  }
};

// Relies on the mouse messages being numbered in one run; the wheel message lies just past its end
// and gets no mouse hook call.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK; }
bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Finds the oldest posted message that passes the filter. Messages whose window no longer resolves
// are erased on the way, even on a peek that removes nothing, while thread messages skip the
// look-up.
bool TakePosted(MessageQueue& queue, const Filter& filter, bool remove, MSG* msg) {
  for (auto it = queue.posted.begin(); it != queue.posted.end();) {
    Window* target = nullptr;
    if (it->msg.hwnd != 0) {
      target = LookupWindow(it->msg.hwnd);
      if (target == nullptr) {
        it = queue.posted.erase(it);
        continue;
      }
    }
    if (!filter.Passes(it->msg.message) || !filter.PassesWindow(target)) {
      ++it;
      continue;
    }
    *msg = it->msg;
    if (remove) queue.posted.erase(it);
    return true;
  }
  return false;
}

std::list<MessageQueue::Input>::iterator FindInput(MessageQueue& queue, uint64_t serial) {
  for (auto it = queue.input.begin(); it != queue.input.end(); ++it) {
    if (it->serial == serial) return it;
  }
  return queue.input.end();
}

enum class InputResult { kNone, kTaken, kSwallowed };

// Translation and hooks run window procedures and hooks that may retrieve messages themselves, so a
// record is found again by its serial number after each of them.
InputResult TakeInput(MessageQueue& queue, const Filter& filter, bool remove, MSG* msg) {
  auto it = queue.input.begin();
  while (it != queue.input.end()) {
    if (it->event.translated == 0) {
      const uint64_t serial = it->serial;
      // Translated in a copy, since a nested retrieval may erase this list node while the
      // translation runs.
      InputEvent copy = it->event;
      const bool kept = TranslateInputEvent(&copy);
      it = FindInput(queue, serial);
      if (it == queue.input.end()) {
        // A nested retrieval took the record and perhaps its neighbours, so the walk starts again
        // at the front. Records already translated are not translated twice.
        it = queue.input.begin();
        continue;
      }
      // If a nested retrieval has translated the same record meanwhile, its result stands and this
      // copy is dropped.
      if (it->event.translated == 0) {
        it->event.msg = copy.msg;
        it->event.translated = 1;
        it->event.translation_result = kept ? 1 : 0;
      }
    }
    Window* target = LookupWindow(it->event.msg.hwnd);
    if (it->event.translation_result == 0 || target == nullptr) {
      it = queue.input.erase(it);
      continue;
    }
    // A record passed over here keeps its translated message, so a later retrieval delivers it to
    // the window chosen now, not to the one under the pointer then.
    if (!filter.Passes(it->event.msg.message) || !filter.PassesWindow(target)) {
      ++it;
      continue;
    }
    *msg = it->event.msg;
    const uint64_t serial = it->serial;
    const INT code = remove ? HC_ACTION : HC_NOREMOVE;
    LRESULT hooked = 0;
    if (IsMouseMessage(msg->message)) {
      // The structure lives on this stack frame, so a hook may use it only during the call.
      MOUSEHOOKSTRUCT info{msg->pt, msg->hwnd, static_cast<UINT>(HTCLIENT), 0};
      hooked = CallFirstHook(WH_MOUSE, code, msg->message, reinterpret_cast<LPARAM>(&info));
    } else if (IsKeyMessage(msg->message)) {
      hooked = CallFirstHook(WH_KEYBOARD, code, msg->wParam, msg->lParam);
    }
    // A swallowed record goes even on a peek. Left in the list, it would be found again by the
    // retry in FetchMessage, which would then loop for as long as the hook refuses it.
    if (remove || hooked != 0) {
      auto taken = FindInput(queue, serial);
      // The hook may have retrieved the record itself; msg was filled before the call and is still
      // answered.
      if (taken != queue.input.end()) queue.input.erase(taken);
    }
    return hooked != 0 ? InputResult::kSwallowed : InputResult::kTaken;
  }
  return InputResult::kNone;
}

// Builds a message for the first due timer in list order; nothing is queued. A timer without a
// window passes any window filter, and a peek leaves the due time alone, so the same timer is
// offered again. With an interval of 100, a timer due at 1000 but taken at 1350 is next due at
// 1450.
bool MakeTimerMessage(WindowManager& manager, const Filter& filter, bool remove, MSG* msg) {
  const uint32_t now = HostTicks();
  for (Timer& timer : manager.timers.timers()) {
    // The signed difference survives the wrap of the 32-bit tick count: due 0xFFFFFFF0 and now
    // 0x10 give 32, so the timer is due. It holds while the two are less than 2^31 ticks apart.
    if (static_cast<int32_t>(now - static_cast<uint32_t>(timer.due)) < 0) continue;
    if (timer.window != nullptr && !filter.PassesWindow(timer.window)) continue;
    *msg = MSG{};
    msg->hwnd = timer.window != nullptr ? timer.window->handle : 0;
    msg->message = WM_TIMER;
    msg->wParam = timer.id;
    msg->lParam = reinterpret_cast<LPARAM>(timer.proc);
    msg->time = now;
    msg->pt = CursorPoint();
    // A late timer is rescheduled from now: it does not catch up on the ticks it missed.
    if (remove) timer.due = static_cast<int32_t>(now + static_cast<uint32_t>(timer.interval));
    return true;
  }
  return false;
}

// Gives the wait slice or the time to the nearest timer, whichever is shorter: timers due in 25
// and 4 ms give 4, no timers give 10, and one already due gives 0.
uint32_t WaitTimeout(WindowManager& manager) {
  const uint32_t now = HostTicks();
  int32_t timeout = kWaitSliceMilliseconds;
  for (const Timer& timer : manager.timers.timers()) {
    const int32_t until = static_cast<int32_t>(static_cast<uint32_t>(timer.due) - now);
    if (until <= 0) return 0;
    if (until < timeout) timeout = until;
  }
  return static_cast<uint32_t>(timeout);
}

bool IsPrintable(unsigned char byte) { return byte >= 32 && byte <= 126; }

}  // namespace

// The time and pointer position are those of posting, not of retrieval. Serials come from the
// counter that input records use as well.
void MessageQueue::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Posted node;
  node.msg = {hwnd, message, wParam, lParam, HostTicks(), CursorPoint(), 0};
  node.serial = next_serial_++;
  posted.push_back(node);
}

// Successive pointer moves collapse into the newest: moves to x 10, 20 and 30 leave one record at
// 30, which keeps its old serial. A press between two moves keeps them apart, so the order of
// moves and clicks survives, and a translated move is left alone because its message is already
// settled.
void MessageQueue::AppendInput(const InputEvent& event) {
  if (event.kind == InputEvent::kPointerMove && !input.empty() &&
      input.back().event.kind == InputEvent::kPointerMove && input.back().event.translated == 0) {
    input.back().event = event;
    return;
  }
  input.push_back({event, next_serial_++});
}

// Touches the posted list only; input aimed at a window that no longer resolves is dropped by
// TakeInput.
void MessageQueue::PurgePosted(HWND hwnd) {
  posted.remove_if([hwnd](const Posted& node) { return node.msg.hwnd == hwnd; });
}

// The slots form a ring: once it has gone round, a new character overwrites the oldest, taken or
// not.
void MessageQueue::RecordPendingChar(WPARAM virtual_key, LPARAM lParam, uint32_t character) {
  pending_chars[pending_index] = {virtual_key, lParam, character, true};
  pending_index = (pending_index + 1) % kPendingChars;
}

// Matches on both wParam and lParam, and a slot answers once. The returned pointer leads into the
// ring, so read it before the next character is recorded.
PendingChar* MessageQueue::TakePendingChar(WPARAM wParam, LPARAM lParam) {
  for (PendingChar& slot : pending_chars) {
    if (slot.valid && slot.wParam == wParam && slot.lParam == lParam) {
      slot.valid = false;
      return &slot;
    }
  }
  return nullptr;
}

// Deterministic mode turns pacing off before the environment is read. An unset or empty variable
// gives the default, text that is not a number reads as 0 and so means no pacing, and 16000 gives
// 16000000 ns.
int64_t PacingIntervalFromEnvironment() {
  if (os::IsDeterministicMode()) return 0;
  const char* pacing = std::getenv("QOR_MINWIN_PACING_US");
  if (pacing == nullptr || *pacing == '\0') return MessageQueue::kDefaultPacingNanoseconds;
  const long long microseconds = std::atoll(pacing);
  // A negative interval would wrap into a sleep of centuries; it paces not at all. So does one that
  // would overflow in nanoseconds.
  if (microseconds <= 0 || microseconds > INT64_MAX / 1000) return 0;
  return microseconds * 1000;
}

// Looks for a message in a fixed order: program end, posted messages, input, quit, paint, then
// timers. Paint, timer and quit messages are made on the spot from state, so they come only when
// the queues hold nothing that passes. With wait set and a manager and msg at hand, it returns
// only once it has a message.
bool FetchMessage(MSG* msg, Window* filter_window, UINT min, UINT max, bool remove, bool wait) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || msg == nullptr) return false;
  MessageQueue& queue = manager->queue;
  RunPendingSends();
  FlushPendingPaletteNotice();
  if (manager->nesting_depth > 0 && IsMessageTraceOn()) {
    char text[64];
    std::snprintf(text, sizeof text, "nested %s at depth %d", wait ? "GetMessage" : "PeekMessage",
                  manager->nesting_depth);
    TraceComment(text);
  }
  const Filter filter{filter_window, min, max};
  const bool may_paint = filter.Passes(WM_PAINT);
  const bool may_time = filter.Passes(WM_TIMER);
  // A retrieval filtered to one window never sees WM_QUIT.
  const bool may_quit = filter.Passes(WM_QUIT) && filter_window == nullptr;

  for (;;) {
    PumpHostEvents();
    const int signal = TerminationSignal();
    if ((signal != 0 || RequestedEndCode() >= 0) && may_quit) {
      // Every retrieval ends its loop until the program has wound down.
      if (!queue.termination_told && signal != 0) {
        std::fprintf(stderr, "minwin: signal %d received, ending the program\n", signal);
        queue.termination_told = true;
      }
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WPARAM>(signal != 0 ? TerminationExitCode(signal) : RequestedEndCode());
      msg->time = HostTicks();
      return true;
    }
    bool found = TakePosted(queue, filter, remove, msg);
    if (!found) {
      // Runs before TakeInput because it may queue a pointer move, which the same pass can then
      // deliver.
      RecheckPointerWindow();
      const InputResult input = TakeInput(queue, filter, remove, msg);
      // Starts the pass over, so that even a peek goes on to the next event instead of reporting
      // an empty queue.
      if (input == InputResult::kSwallowed) continue;
      found = input == InputResult::kTaken;
    }
    if (!found && may_quit && queue.quit_requested) {
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WPARAM>(static_cast<int64_t>(queue.exit_code));
      msg->time = HostTicks();
      // A peek without removal leaves the quit pending for the next retrieval.
      if (remove) queue.quit_requested = false;
      found = true;
    }
    if (!found && may_paint) {
      // Only the first window needing paint is offered: a filtered-out one holds the others back.
      Window* window = FindWindowToPaint();
      // The remove flag changes nothing here, as no paint record exists to take away.
      if (window != nullptr && filter.PassesWindow(window)) {
        *msg = MSG{};
        msg->hwnd = window->handle;
        msg->message = WM_PAINT;
        msg->time = HostTicks();
        msg->pt = CursorPoint();
        found = true;
      }
    }
    if (!found && may_time) found = MakeTimerMessage(*manager, filter, remove, msg);
    if (found) {
      // The hook gets the caller's own msg and may rewrite it; its answer is ignored. A
      // program-end message returned above does not pass through it.
      CallFirstHook(WH_GETMESSAGE, 0, remove ? 1 : 0, reinterpret_cast<LPARAM>(msg));
      return true;
    }
    if (!wait) return false;
    WaitForHostEvents(WaitTimeout(*manager));
    // Answers other threads' sends between waits, so they are served even while no message turns
    // up for this thread.
    RunPendingSends();
  }
}

// Sleeps until a full interval has passed since the previous call ended. With an interval of 10 ms
// and the last call at 100, a call at 103 sleeps 7 ms and one at 125 does not sleep.
void PaceFrame() {
  MessageQueue* queue = Queue();
  if (queue == nullptr) return;
  // The environment is read on the first call and the interval kept on the queue from then on.
  if (!queue->pacing_ns) queue->pacing_ns = PacingIntervalFromEnvironment();
  const int64_t interval = *queue->pacing_ns;
  if (interval <= 0) return;
  HostClock& clock = CurrentHostClock();
  const uint64_t now = clock.Nanoseconds();
  const uint64_t until = queue->previous_pace_ns + static_cast<uint64_t>(interval);
  if (until > now) clock.SleepNanoseconds(until - now);
  // Read again after the sleep, so a late wake-up moves the base along and the next wait is not
  // shortened to catch up.
  queue->previous_pace_ns = clock.Nanoseconds();
}

// Answers true even when no manager is installed and nothing was queued.
bool AppendPostedMessage(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (MessageQueue* queue = Queue()) queue->Post(HandleOf(window), message, wParam, lParam);
  return true;
}

void AppendInputEvent(const InputEvent& event) {
  if (MessageQueue* queue = Queue()) queue->AppendInput(event);
}

// Replaces the character of the key press at the tail of the input list, so it must run after that
// press is queued and before anything follows it or translates it. A press whose character is 0
// stays without one.
void AttachTypedChar(const char* text) {
  MessageQueue* queue = Queue();
  if (queue == nullptr || text == nullptr || text[0] == '\0' || queue->input.empty()) return;
  InputEvent& tail = queue->input.back().event;
  if (tail.kind != InputEvent::kKey || tail.down == 0 || tail.translated != 0 || tail.character == 0) return;
  const auto first = static_cast<unsigned char>(text[0]);
  if (IsPrintable(first)) {
    tail.character = first;
  } else if ((first == 0xC2 || first == 0xC3) && (static_cast<unsigned char>(text[1]) & 0xC0) == 0x80) {
    // Decodes a two-byte UTF-8 sequence for U+0080 to U+00FF: bytes C3 A9 give (3 << 6) | 0x29 =
    // 0xE9. Other text leaves the key's character as it was.
    tail.character = ((first & 3) << 6) | (static_cast<unsigned char>(text[1]) & 0x3F);
  }
}

void RecordPendingChar(WPARAM virtual_key, LPARAM lParam, uint32_t character) {
  if (MessageQueue* queue = Queue()) queue->RecordPendingChar(virtual_key, lParam, character);
}

void PurgePostedMessages(HWND hwnd) {
  if (MessageQueue* queue = Queue()) queue->PurgePosted(hwnd);
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove_flags) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || msg == nullptr) return FALSE;
  Window* filter = nullptr;
  if (hwnd != 0) {
    filter = LookupWindow(hwnd);
    if (filter == nullptr) return FALSE;
  }
  const bool remove = (remove_flags & PM_REMOVE) != 0;
  if (FetchMessage(msg, filter, min, max, remove, false)) {
    // Only a removing peek moves the position that GetMessagePos reports.
    if (remove) manager->queue.message_pos = static_cast<DWORD>(PackPoint(msg->pt));
    return TRUE;
  }
  // An empty removing peek marks the end of a pass of the program's main loop, so the frame is
  // paced here. Peeks made inside a counted window procedure are not slowed.
  if (remove && manager->nesting_depth == 0) PaceFrame();
  return FALSE;
}

// Has three answers: -1 for a null msg, a missing manager or a bad handle, FALSE for WM_QUIT, and
// TRUE otherwise. A loop that only tests for nonzero goes on after -1.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT min, UINT max) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || msg == nullptr) return -1;
  Window* filter = nullptr;
  if (hwnd != 0) {
    filter = LookupWindow(hwnd);
    if (filter == nullptr) return -1;
  }
  // The result needs no test: manager and msg were checked above, and a waiting fetch returns only
  // with a message.
  FetchMessage(msg, filter, min, max, true, true);
  manager->queue.message_pos = static_cast<DWORD>(PackPoint(msg->pt));
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

DWORD GetMessagePos() {
  const MessageQueue* queue = Queue();
  return queue != nullptr ? queue->message_pos : 0;
}

LRESULT DispatchMessageA(const MSG* msg) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr || msg == nullptr) return 0;
  Window* window = LookupWindow(msg->hwnd);
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a procedure that SetTimer registered for this window and id is ever called: a WM_TIMER made
    // from anything else (a posted message, bytes from a file or a peer) carries no address to jump to.
    const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if ((msg->hwnd != 0 && window == nullptr) || !manager->timers.HoldsProc(window, msg->wParam, proc)) return 0;
    // The procedure gets the tick of dispatch, not the time stored in the message.
    proc(msg->hwnd, WM_TIMER, msg->wParam, HostTicks());
    return 0;
  }
  if (window == nullptr) return 0;
  // A paint message may be dispatched after the window was painted some other way; it is then
  // dropped.
  if (msg->message == WM_PAINT && window->needs_paint == 0) return 0;
  return CallWindowProcedure(window, msg->message, msg->wParam, msg->lParam);
}

// Posts the character that was recorded for this key press, and answers FALSE for a key without
// one. Retrieval looks at posted messages before input, so the character arrives ahead of the next
// key event.
BOOL TranslateMessage(const MSG* msg) {
  MessageQueue* queue = Queue();
  if (queue == nullptr || msg == nullptr) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  PendingChar* pending = queue->TakePendingChar(msg->wParam, msg->lParam);
  if (pending == nullptr || pending->character == 0) return FALSE;
  const Window* window = LookupWindow(msg->hwnd);
  queue->Post(HandleOf(window), msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
              pending->character, msg->lParam);
  return TRUE;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return FALSE;
  MessageQueue* queue = &manager->queue;
  // A timer message carrying a procedure is refused unless SetTimer registered that procedure for the
  // window and id: whatever posts values it read from a file or a peer can never queue an address.
  if (message == WM_TIMER && lParam != 0 &&
      !manager->timers.HoldsProc(LookupWindow(hwnd), wParam, reinterpret_cast<TIMERPROC>(lParam))) {
    return FALSE;
  }
  if (hwnd == HWND_BROADCAST || hwnd == ~HWND{0}) {
    // Posting runs no window procedure, so the sibling links cannot change under this walk and
    // need no WindowRef.
    for (Window* window = GetFirstTopLevel(); window != nullptr; window = window->next_sibling) {
      queue->Post(window->handle, message, wParam, lParam);
    }
    return TRUE;
  }
  // A zero handle is accepted and queues a thread message, which only a retrieval without a window
  // filter finds.
  if (hwnd != 0 && LookupWindow(hwnd) == nullptr) return FALSE;
  queue->Post(hwnd, message, wParam, lParam);
  return TRUE;
}

// Sets a flag instead of queuing, so messages already waiting are retrieved first. A second call
// before the quit is taken replaces the exit code.
void PostQuitMessage(INT exit_code) {
  if (MessageQueue* queue = Queue()) {
    queue->quit_requested = true;
    queue->exit_code = exit_code;
  }
}

INT TranslateAcceleratorA(HWND hwnd, HACCEL table, const MSG* msg) {
  MessageQueue* queue = Queue();
  if (queue == nullptr || table == nullptr || msg == nullptr) return 0;
  // Eats the release of the key that last fired an accelerator, so the window does not see a
  // release without its press. Only one key is remembered.
  if ((msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) && queue->swallow_key_up &&
      msg->wParam == queue->swallowed_key) {
    queue->swallow_key_up = false;
    return 1;
  }
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  for (const ACCEL& entry : table->entries) {
    if ((entry.fVirt & FVIRTKEY) == 0 || entry.key != msg->wParam) continue;
    // Modifiers must match exactly: an entry with FCONTROL alone does not fire while Shift is held
    // too.
    if (((entry.fVirt & FSHIFT) != 0) != shift || ((entry.fVirt & FCONTROL) != 0) != control ||
        ((entry.fVirt & FALT) != 0) != alt) {
      continue;
    }
    // Noted before the send, because the command's procedure may run its own message loop and meet
    // the key's release there.
    queue->swallowed_key = msg->wParam;
    queue->swallow_key_up = true;
    // The 1 in the high word marks the command as coming from an accelerator: command 40 is sent
    // as 0x10028.
    SendMessageA(hwnd, WM_COMMAND, WPARAM{entry.cmd} | 0x10000, 0);
    return 1;
  }
  return 0;
}

}  // namespace qor::minwin
