/*
 * Keeps a set of strobe buttons as child windows and moves the latched state between them. AddTab
 * takes a button over, SelectTab moves the latch from code, and WindowProc moves it when a
 * button's click arrives as WM_COMMAND. Both routes update selected_ and report to the parent with
 * the same packed command; SelectTab sends it and waits for the answer, while a click posts it.
 * The background copy belongs to the control, and SetBackground lends it to the tabs as a plain
 * pointer.
 */
#include "ui/toolkit/qor_tab_control.h"

#include "minwin/bitmap_blit.h"
#include "minwin/gdi_object.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kTabControlStyle = 0x56000000;
constexpr int32_t kWhiteBrush = 0;

}  // namespace

// The control draws from its own copy, so a later change to the parent's bitmap shows here only
// after SetBackground.
QorTabControl::QorTabControl(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, int32_t id,
                             QorWindow* parent, const DibBitmap* background)
    : QorWindow(module, "QorTabControl", kTabControlStyle, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(kWhiteBrush)), nullptr, nullptr, 0, 0),
      background_(DibBitmap::ConstructBlankLike(width, height, background)) {
  SetId(id);
  DibBitmap::CopyTo(background, background_.get(), 0, 0, x, y, 0, 0);
}

QorTabControl::~QorTabControl() = default;

WPARAM QorTabControl::TabCommand(int32_t tab_id) const {
  // Both ids are cut to 16 bits: tab 3 in control 0x65 gives 0x00030065.
  return (static_cast<WPARAM>(static_cast<uint16_t>(tab_id)) << 16) | static_cast<uint16_t>(Id());
}

QorStrobeButton* QorTabControl::Tab(int32_t tab_id) {
  // Only AddTab fills the children map, and it takes only buttons.
  return static_cast<QorStrobeButton*>(Children().Find(tab_id));
}

QorStrobeButton* QorTabControl::AddTab(QorStrobeButton* button, bool select, bool notify) {
  if (button == nullptr || Children().FindByHandle(button->Handle()) != nullptr ||
      Children().Find(button->Id()) != nullptr) {
    return nullptr;
  }
  if (button->Handle() != 0 && minwin::GetParent(button->Handle()) != Handle()) {
    minwin::SetParent(button->Handle(), Handle());
  }
  button->SetStyleFlags(kButtonToggle);
  // A pressed face given as a bitmap, not by id, has id 0: no resource to look up.
  if (button->StateBitmap(kFaceLatched) == nullptr && button->StateImageId(kFacePressed) != 0) {
    button->SetStateImage(kFaceLatched, button->StateImageId(kFacePressed));
  }
  if (Handle() != 0) button->Show(minwin::SW_SHOW);
  // The map owns the button from here on. This must come before SelectTab, which finds the tab
  // through the map.
  Children().Insert(button);
  if (select || selected_ == nullptr) SelectTab(button->Id(), notify);
  return button;
}

LRESULT QorTabControl::SelectTab(int32_t tab_id, bool notify) {
  QorStrobeButton* tab = Tab(tab_id);
  if (tab == nullptr) return 0;
  // Clearing and setting the flag again repaints an already selected tab.
  if (selected_ != nullptr) selected_->ClearStyleFlags(kButtonLatched);
  if (!tab->HasStyleFlag(kButtonLatched)) tab->SetStyleFlags(kButtonLatched);
  selected_ = tab;
  if (!notify) return 0;
  const HWND owner = Parent() != nullptr ? Parent()->Handle() : 0;
  // Sent rather than posted, so the owner's handler runs before this returns and already sees the
  // new tab in selected_.
  return minwin::SendMessageA(owner, minwin::WM_COMMAND, TabCommand(tab_id), 0);
}

void QorTabControl::ResetLatchedImages() {
  Children().ForEach([](QorWindow& window) {
    auto& tab = static_cast<QorStrobeButton&>(window);
    tab.SetStateImage(kFaceLatched, tab.StateImageId(kFacePressed));
  });
}

void QorTabControl::SetBackground(const DibBitmap* source, int32_t x, int32_t y) {
  if (background_ == nullptr || source == nullptr) return;
  // The assignment frees the old copy while tabs given it earlier still point to it, so nothing
  // may paint until the loop below has handed them the new one.
  background_ = DibBitmap::ConstructBlankLike(source->Width(), source->AbsHeight(), source);
  DibBitmap::CopyTo(source, background_.get(), 0, 0, x, y, 0, 0);
  DibBitmap* copy = background_.get();
  Children().ForEach([copy](QorWindow& window) { static_cast<QorStrobeButton&>(window).SetBackground(copy, 0, 0); });
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
}

LRESULT QorTabControl::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_COMMAND: {
      // The whole wParam is taken as the tab id, so a notification code in the high word would
      // make the lookup fail.
      const auto tab_id = static_cast<int32_t>(wParam);
      QorStrobeButton* tab = Tab(tab_id);
      if (tab == nullptr) return 0;
      if (tab != selected_) {
        if (selected_ != nullptr && selected_->HasStyleFlag(kButtonLatched)) {
          selected_->ClearStyleFlags(kButtonLatched);
          // Paints the old tab's released face at once, before the new tab is latched and painted.
          minwin::UpdateWindow(selected_->Handle());
        }
        selected_ = tab;
      }
      // A click on the selected tab toggled it off: it stays latched.
      if (!tab->HasStyleFlag(kButtonLatched)) tab->SetStyleFlags(kButtonLatched);
      minwin::UpdateWindow(tab->Handle());
      const HWND owner = Parent() != nullptr ? Parent()->Handle() : 0;
      // Posted, so the owner acts after this click has been handled rather than in the middle of
      // it.
      minwin::PostMessageA(owner, minwin::WM_COMMAND, TabCommand(tab_id), 0);
      return 0;
    }
    case minwin::WM_ERASEBKGND:
      // Claims the erase as done, which keeps the class's white brush from flashing before
      // WM_PAINT draws the background.
      return 1;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
      DibBitmap::DrawToDc(background_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
      minwin::SelectPalette(dc, previous, 0);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    default:
      return QorWindow::WindowProc(message, wParam, lParam);
  }
}

}  // namespace qor::ui
