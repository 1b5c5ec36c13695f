// Windows made through CreateWindowExA for message-sequence tests: an installed window manager, a message
// recorder, and one registered class whose procedure is the recording one.
#pragma once

#include <gtest/gtest.h>

#include "minwin/window_lifetime.h"
#include "support/message_sequence.h"

namespace qor::test {

class ProbeWindows : public ::testing::Test {
 protected:
  static constexpr char kClassName[] = "ProbeWindow";

  ProbeWindows();

  // A window of the probe class at `frame` (in the parent's client coordinates). The child flag follows
  // the style; `id` is a child's control id.
  minwin::HWND Create(minwin::DWORD style, minwin::RECT frame, minwin::HWND parent = 0, minwin::HMENU id = 0,
                      minwin::DWORD ex_style = 0);
  minwin::Window* Record(minwin::HWND hwnd) { return minwin::LookupWindow(hwnd); }

  InstalledWindowManager manager_;
  MessageRecorder recorder_;
  minwin::ATOM atom_ = 0;
};

}  // namespace qor::test
