// The strategic screen for the object windows' tests: it keeps the commands and keys its dialogs send it;
// and the application's side 1, which the windows look their objects up for.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "minwin/win32_messages.h"
#include "minwin/window_lifetime.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/player_host.h"

namespace qor::test {

class NotingGalaxyWindow : public map::GalaxyWindow {
 public:
  using GalaxyWindow::GalaxyWindow;
  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override {
    if (message == minwin::WM_COMMAND) commands.push_back(wParam);
    if (message == minwin::WM_KEYDOWN) keys.push_back(wParam);
    return GalaxyWindow::WindowProc(message, wParam, lParam);
  }
  bool Heard(ui::WPARAM command) const {
    for (const ui::WPARAM heard : commands) {
      if (heard == command) return true;
    }
    return false;
  }
  std::vector<ui::WPARAM> commands;
  std::vector<ui::WPARAM> keys;
};

// A dialog the screen takes over as its own openers do it: its child, created, registered and shown.
template <class Dialog>
Dialog& ShowScreenDialog(map::GalaxyWindow& screen, Dialog* dialog) {
  EXPECT_TRUE(screen.Children().Insert(dialog));
  EXPECT_TRUE(dialog->Create(false));
  EXPECT_EQ(screen.RegisterDialog(dialog), 1);
  dialog->Show(minwin::SW_SHOW);
  return *dialog;
}

class SideOneHost : public player::PlayerHost {
 public:
  int32_t PlayerSide() override { return 1; }
};

}  // namespace qor::test
