// What the finders', the system dialogs' and the order dialogs' tests run over: the object windows' world (a synthetic galaxy
// with one Alliance system, unit pictures in slot 10), the finders' and dialogs' invented art and texts in
// slots 7 and 2, the strategic screen of a side with its real dialog maker, and the input a user gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "minwin/win32_messages.h"
#include "minwin/window_lifetime.h"
#include "support/art_library.h"
#include "support/noting_galaxy_window.h"
#include "support/object_window_fixture.h"
#include "support/picture_file.h"
#include "ui/player/player_host.h"

namespace qor {
class GameObj;
}

namespace qor::ui {
class DibBitmap;
class QorWindow;
}  // namespace qor::ui

namespace qor::test {

class FinderFixture {
 public:
  // The screen of side 1, enhancements off.
  FinderFixture();
  ~FinderFixture();
  FinderFixture(const FinderFixture&) = delete;
  FinderFixture& operator=(const FinderFixture&) = delete;

  ObjectWindowFixture& world() { return world_; }
  NotingGalaxyWindow& screen() { return *screen_; }
  // The strategic screen again, for the side, `width` pixels wide.
  void ReopenScreen(int32_t side, int32_t width = 640);
  void SetEnhancements(bool on);

  // A new object (see ObjectWindowFixture::Object) named `name` (empty keeps its own); side 1 sees the
  // other side's objects.
  GameObj* Named(uint32_t code, int32_t side, uint16_t n, const std::string& name, GameObj* parent = nullptr);
  // The side's view sees the object of the other side as it is.
  static void Reveal(GameObj* object, int32_t side = 1);

  void Pump();
  void Post(ui::QorWindow& window, uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam);
  // A key press (down) sent to the window with the focus, else to the window given.
  void Key(ui::QorWindow& window, uint32_t key);
  // The characters typed into the window one by one.
  void Type(ui::QorWindow& window, const std::string& text);
  void Press(ui::QorWindow& button);
  // A click, or a double click, on the cell whose middle is at (x, y) of the list.
  void Click(ui::QorWindow& list, int32_t x, int32_t y);
  void DoubleClick(ui::QorWindow& list, int32_t x, int32_t y);

  // The window as it stands on the screen matches the committed picture of that name in the dialogs'
  // picture folder.
  ::testing::AssertionResult LooksAsCommitted(ui::QorWindow& window, const std::string& picture_name);

  // A bitmap's pixels as a grey picture.
  static GreyPicture PictureOf(const ui::DibBitmap& bitmap);

  // The child of the screen with the id, or null.
  ui::QorWindow* Child(int32_t id);

 private:
  ObjectWindowFixture world_;
  ArtLibrary art_;
  ArtLibrary texts_;
  SideOneHost host_;
  player::PlayerHost* previous_host_ = nullptr;
  std::unique_ptr<NotingGalaxyWindow> screen_;
};

}  // namespace qor::test
