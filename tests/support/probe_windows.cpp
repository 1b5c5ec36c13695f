// The probe class and its windows.
#include "support/probe_windows.h"

#include "minwin/window_class.h"

namespace qor::test {

// The members are built before this body runs, so the manager is installed by the time the class
// is registered.
ProbeWindows::ProbeWindows() {
  minwin::WNDCLASSA probe{};
  probe.lpfnWndProc = &MessageRecorder::RecordingWindowProc;
  probe.lpszClassName = kClassName;
  atom_ = minwin::RegisterClassA(&probe);
}

minwin::HWND ProbeWindows::Create(minwin::DWORD style, minwin::RECT frame, minwin::HWND parent, minwin::HMENU id,
                                  minwin::DWORD ex_style) {
  // The frame holds edges while CreateWindowExA takes a size: {10, 20, 110, 70} makes a window 100
  // wide and 50 high at (10, 20).
  return minwin::CreateWindowExA(ex_style, kClassName, nullptr, style, frame.left, frame.top,
                                 frame.right - frame.left, frame.bottom - frame.top, parent, id, nullptr, nullptr);
}

}  // namespace qor::test
