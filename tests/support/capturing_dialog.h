// A dialog holding the mouse capture that, asked to cancel its mode (1037) `hold_rounds` times, gives it up
// at its next message and runs the test's probe first: what a test wants to see happen inside the galaxy
// screen's notice wait runs then.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "minwin/message_queue.h"
#include "minwin/window_focus.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::test {

class CapturingDialog : public ui::QorGameWindow {
 public:
  CapturingDialog(ui::QorWindow* parent, std::function<void()> on_cancel)
      : QorGameWindow(nullptr, 100, 100, 50, 50, parent, 2, 7, 0, 90, 0, 0, 0, 0), on_cancel_(std::move(on_cancel)) {}
  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override {
    if (message == kCancelMode) {
      if (++cancels >= hold_rounds) minwin::PostMessageA(Handle(), kGiveUp, 0, 0);
      return 0;
    }
    if (message == kGiveUp) {
      if (on_cancel_) on_cancel_();
      minwin::ReleaseCapture();
      return 0;
    }
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  int32_t cancels = 0;
  int32_t hold_rounds = 1;

 private:
  static constexpr uint32_t kCancelMode = 1037;
  static constexpr uint32_t kGiveUp = 0x400 + 200;
  std::function<void()> on_cancel_;
};

}  // namespace qor::test
