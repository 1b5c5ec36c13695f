// The window system's state: the handle table, the live set, the top-level list, focus, capture and
// activation, the nesting depth, the message trace, the other threads' queued sends and the GDI. The Win32 entry
// points reach it through the one installed instance, so a program installs one at start-up and every test
// makes and installs its own. UI thread only, except the queued sends (see CrossThreadSends).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "minwin/host_clock.h"
#include "minwin/host_window.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_hook.h"
#include "minwin/message_queue.h"
#include "minwin/message_trace.h"
#include "minwin/multimedia_timer.h"
#include "minwin/tooltip.h"
#include "minwin/user_services.h"
#include "minwin/window_class.h"
#include "minwin/window_table.h"
#include "minwin/window_timer.h"

namespace qor::minwin {

struct Window;
struct WindowClass;
class AudioMixer;
class HostAudioOutput;

namespace mwgdi {
class GdiState;
}  // namespace mwgdi

class WindowManager {
 public:
  // The constructing thread becomes the UI thread.
  WindowManager();
  // Frees every window still alive, without messages. Install another manager (or none) first.
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool OnUiThread() const { return std::this_thread::get_id() == ui_thread_; }

  WindowTable handles;
  LiveWindowSet live;
  Window* first_top_level = nullptr;
  Window* last_top_level = nullptr;

  // Never point at a freed record: the final release clears them.
  Window* focus = nullptr;
  Window* capture = nullptr;
  Window* active = nullptr;
  bool app_active = false;
  // Window-procedure calls in progress, built-in classes not counted.
  int32_t nesting_depth = 0;

  MessageTrace trace;
  CrossThreadSends sends;

  WindowClassRegistry classes;
  // Set when windows changed under the pointer, so the window beneath it is looked up again.
  bool pointer_recheck_requested = false;

  // --- GDI ---
  // The GDI objects, stock objects and screen surface; never null.
  std::unique_ptr<mwgdi::GdiState> gdi;

  // --- Message queue, timers, hooks, input state and the host side ---
  MessageQueue queue;
  TimerList timers;
  HookChains hooks;
  InputState input;
  MultimediaTimers mm_timers;
  // Not owned; null: the host library's clock, and no host events.
  HostClock* host_clock = nullptr;
  HostEventSource* host_events = nullptr;
  // Not owned; null: the host library's message box.
  HostMessageBox* message_box = nullptr;
  // CreateWindowExA and the cursor open the host window only when asked to: the program asks, and so do the
  // tests that want a real host window; every other test runs without one.
  bool open_host_window = false;
  HostWindow host;
  CursorState cursor;
  CaretState caret;
  PaletteNoticeState palette_notice;
  TooltipRegistry tooltips;
  // --- end of message queue, timers, hooks, input state and the host side ---

  // --- Sound --- (the output, which mixes on its threads, goes before the mixer; never null)
  std::unique_ptr<AudioMixer> audio_mixer;
  std::unique_ptr<HostAudioOutput> audio_output;

 private:
  std::thread::id ui_thread_;
};

// Installs the manager behind the entry points (not owned; null removes it) and answers the previous one.
WindowManager* InstallWindowManager(WindowManager* manager);
// The installed manager, or null.
WindowManager* CurrentWindowManager();

}  // namespace qor::minwin
