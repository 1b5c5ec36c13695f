/*
 * Builds a synthetic world with invented art, opens a strategic screen over it and drives that
 * screen through posted window messages. The input helpers post to a window handle and pump the
 * queue before they return, so a test can check the result on its next line. The player host and
 * the enhancements override live outside the fixture: the constructor replaces them, and the
 * destructor puts the host back and drops the override.
 */
#include "support/finder_fixture.h"

#include <gtest/gtest.h>

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "install/dialog_art.h"
#include "install/finder_art.h"
#include "install/message_index_art.h"
#include "install/object_window_art.h"
#include "install/object_picture_art.h"
#include "install/sector_window_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/message_queue.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_position.h"
#include "support/test_folders.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/system.h"

namespace qor::test {

namespace {

}  // namespace

FinderFixture::FinderFixture() {
  // First, so that the other dialogs' art keeps the ids it shares with it.
  install::AddMessageIndexArt(art_, texts_);
  install::AddStrategyScreenArt(art_, texts_);
  install::AddObjectMarkArt(art_);
  install::AddFleetListArt(art_);
  install::AddSectorWindowArt(art_, texts_);
  install::AddFinderArt(art_, texts_);
  install::AddForcesAndMissionsArt(art_, texts_);
  install::AddDialogArt(art_, texts_);
  install::AddScrollBarArt(art_);
  // The world's libraries give their slots up to these, which hold all of theirs and more.
  delete ui::GetResourceDllMap()->Remove(ui::kStrategyScreenSlot);
  delete ui::GetResourceDllMap()->Remove(ui::kStrategyTextSlot);
  EXPECT_NE(world_.windows().OpenArt(art_, "finder_strategy.dll", ui::kStrategyScreenSlot), nullptr);
  EXPECT_NE(world_.windows().OpenArt(texts_, "finder_texts.dll", ui::kStrategyTextSlot), nullptr);
  // The screen's side knows the sector, so its view hangs under the galaxy, not the side root.
  Reveal(world_.system()->GetParent(), 1);
  ui::InstallTextRefLoader();
  previous_host_ = player::InstallPlayerHost(&host_);
  // Set before the screen is made, so that the first screen is already built with enhancements
  // off.
  SetEnhancements(false);
  ReopenScreen(1);
}

FinderFixture::~FinderFixture() {
  ui::Toolkit().enhancements_override_set = false;
  // The window goes while host_ is still installed. The previous host comes back last in this
  // body, because host_ itself dies with the fixture's members right after it.
  if (screen_ != nullptr) screen_->DestroyHandle();
  screen_.reset();
  player::InstallPlayerHost(previous_host_);
}

// Closes the old window before making the new one, though the old object is freed only when the
// new one is assigned over it. References taken from screen() before this call are dead
// afterwards.
void FinderFixture::ReopenScreen(int32_t side, int32_t width) {
  if (screen_ != nullptr) screen_->DestroyHandle();
  screen_ = std::make_unique<NotingGalaxyWindow>(nullptr, 0, 0, width, 480, &world_.windows().app(), side, 0);
  EXPECT_TRUE(screen_->Create(false));
  screen_->Show(minwin::SW_SHOW);
  Pump();
}

// The override is toolkit-wide state, so it reaches beyond this fixture's windows until the
// destructor clears the flag.
void FinderFixture::SetEnhancements(bool on) {
  ui::Toolkit().enhancements_override_set = true;
  ui::Toolkit().enhancements_override = on;
}

GameObj* FinderFixture::Named(uint32_t code, int32_t side, uint16_t n, const std::string& name, GameObj* parent) {
  GameObj* object = world_.Object(code, side, n, 1, parent);
  // The other side's objects are seen as they are; seen first, so the name reaches the view.
  if (object != nullptr && side != 1) Reveal(object);
  if (object != nullptr && !name.empty()) {
    EXPECT_EQ(object->SetName(name, NotifyContext{}), 1);
  }
  return object;
}

// Side 1 sets the Alliance flag; any other number sets the Empire one.
void FinderFixture::Reveal(GameObj* object, int32_t side) {
  ObjectWindowFixture::Set(object, side == 1 ? GameObjStateFlags::ObservedByAlliance
                                             : GameObjStateFlags::ObservedByEmpire);
}

void FinderFixture::Pump() { world_.windows().Pump(); }

void FinderFixture::Post(ui::QorWindow& window, uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  const ui::HWND handle = window.Handle();
  minwin::PostMessageA(handle, message, wParam, lParam);
  Pump();
}

// The focus is read afresh for each key, so a key that moves the focus sends the next one to
// another window.
void FinderFixture::Key(ui::QorWindow& window, uint32_t key) {
  const ui::HWND focus = minwin::GetFocus();
  minwin::PostMessageA(focus != 0 ? focus : window.Handle(), minwin::WM_KEYDOWN, key, 1);
  Pump();
}

void FinderFixture::Type(ui::QorWindow& window, const std::string& text) {
  // The cast to uint8_t stops a byte above 127 from being sign-extended: 0xE9 is -23 as a signed
  // char but is posted as 233. All characters are queued before the one pump.
  for (const char c : text) minwin::PostMessageA(window.Handle(), minwin::WM_CHAR, static_cast<uint8_t>(c), 1);
  Pump();
}

void FinderFixture::Press(ui::QorWindow& button) {
  // The handle, not the window: a press may close the window under it.
  const ui::HWND handle = button.Handle();
  // Down and up are pumped separately, so the button has handled the press before the release
  // arrives.
  minwin::PostMessageA(handle, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, ui::PackPoint(3, 3));
  Pump();
  minwin::PostMessageA(handle, minwin::WM_LBUTTONUP, 0, ui::PackPoint(3, 3));
  Pump();
}

void FinderFixture::Click(ui::QorWindow& list, int32_t x, int32_t y) {
  const ui::HWND handle = list.Handle();
  minwin::PostMessageA(handle, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, ui::PackPoint(x, y));
  Pump();
  minwin::PostMessageA(handle, minwin::WM_LBUTTONUP, 0, ui::PackPoint(x, y));
  Pump();
}

// Follows the Windows order for a double click: down, up, double-click, up. The handle is taken
// before the first click, since that click may already close the window.
void FinderFixture::DoubleClick(ui::QorWindow& list, int32_t x, int32_t y) {
  const ui::HWND handle = list.Handle();
  Click(list, x, y);
  minwin::PostMessageA(handle, minwin::WM_LBUTTONDBLCLK, minwin::MK_LBUTTON, ui::PackPoint(x, y));
  Pump();
  minwin::PostMessageA(handle, minwin::WM_LBUTTONUP, 0, ui::PackPoint(x, y));
  Pump();
}

::testing::AssertionResult FinderFixture::LooksAsCommitted(ui::QorWindow& window, const std::string& picture_name) {
  // Handles what is still queued, pending paints included, before the picture is taken. The
  // picture is cut from the screen by the window's rectangle, so a window lying over this one
  // shows in it.
  Pump();
  ui::RECT place{};
  minwin::GetWindowRect(window.Handle(), &place);
  return MatchesPicture(world_.windows().ScreenPicture(place),
                        test::SourceFolder("ui/dialogs/pictures") + "/" + picture_name + ".png",
                        GameWindowFixture::OutputFolder());
}

GreyPicture FinderFixture::PictureOf(const ui::DibBitmap& bitmap) {
  GreyPicture picture;
  picture.width = bitmap.Width();
  picture.height = bitmap.AbsHeight();
  // Pixels go in row by row from y = 0, so (x, y) lands at y * width + x: in a picture 4 wide, (1,
  // 2) is entry 9.
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) picture.pixels.push_back(bitmap.PixelAt(x, y));
  }
  return picture;
}

ui::QorWindow* FinderFixture::Child(int32_t id) { return screen_->Children().Find(id); }

}  // namespace qor::test
