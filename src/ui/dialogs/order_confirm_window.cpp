/*
 * Asks the player to accept or decline a pending order and settles who ends up with that order.
 * CreateControls copies the side's frame into a bitmap that can be drawn on, paints title and
 * picture onto it, and adds the scrolling text and two buttons. Buttons and keys both end in
 * OnCommand, which acts once: it submits the order or deletes it, then closes the window. The
 * answered_ flag is shared with the destructor, which deletes an order still waiting for an
 * answer.
 */
#include "ui/dialogs/order_confirm_window.h"

#include <utility>

#include "minwin/input_state.h"
#include "sim/message_base.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/text_draw.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "sim/order_base.h"
#include "sim/session_facade.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/battle_notices.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_scroll_field.h"

namespace qor::dialogs {

namespace {

// Child and clip siblings, not yet visible.
constexpr int32_t kBackgroundId = 10;
// Indexed by side - 1, so side 1 gets 11125 and side 2 gets 11126.
constexpr uint16_t kSideBackground[2] = {11125, 11126};
constexpr int32_t kButtonX = 355;
constexpr int32_t kButtonWidth = 51;
constexpr int32_t kButtonHeight = 35;
constexpr int32_t kFont = 4;

}  // namespace

OrderConfirmWindow::OrderConfirmWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id,
                                       std::unique_ptr<player::Notice8> notice)
    : QorGameWindow(module, 0, 0, kWidth, kHeight, galaxy, 0, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS, ui::kDialogModal, 0, 0),
      galaxy_(galaxy),
      notice_(std::move(notice)) {}

// notice_ is still alive here, because members are destroyed only after the destructor body has
// run.
OrderConfirmWindow::~OrderConfirmWindow() {
  // A window closed without an answer (the screen going away) would otherwise leave the order to nobody.
  if (!answered_ && notice_ != nullptr) delete notice_->GetOrder();
}

void OrderConfirmWindow::CreateControls() {
  if (galaxy_ != nullptr) {
    const ui::RECT& area = galaxy_->MapRect();
    CenterIn(area.left, area.top, area.right, area.bottom);
  }
  const ui::HMODULE art = ui::StrategyScreenLibrary();
  // Anything but side 1, a missing galaxy window included, falls back to side 2, which keeps side
  // - 1 inside the two-entry table.
  const int32_t side = galaxy_ != nullptr && galaxy_->Side() == 1 ? 1 : 2;
  ui::DibBitmap* background = nullptr;
  {
    const auto loaded = ui::DibBitmap::ConstructFromResourceId(art, kSideBackground[side - 1], ui::kBitmapFromResource);
    if (ui::IsLoaded(loaded.get())) {
      // A bitmap of its own with a DIB section, so the title can be drawn into it.
      const ui::HDC dc = minwin::GetDC(Handle());
      auto copy = ui::DibBitmap::ConstructDibSectionLike(loaded->Width(), loaded->AbsHeight(), loaded.get(), dc);
      minwin::ReleaseDC(Handle(), dc);
      if (ui::IsLoaded(copy.get())) {
        ui::DibBitmap::CopyTo(loaded.get(), copy.get(), 0, 0, 0, 0, 0, 0);
        // Borrowed pointer: the bitmap itself is moved away on the next line. It is cleared again
        // when showing the bitmap fails, so the title drawing below never touches a bitmap that
        // was not kept.
        background = copy.get();
        if (ShowBackgroundBitmap(std::move(copy), kBackgroundId) == 0) background = nullptr;
      }
    }
  }

  text_field_ = new ui::TextScrollField(nullptr, 24, 242, 322, 70, this, ChildBackground(), false);
  // After a successful Insert the child collection holds the field; only a refused one is deleted
  // here, and the member is nulled so that TextField() returns no dangling pointer.
  if (Children().Insert(text_field_)) {
    text_field_->Create(false);
    text_field_->SetFontSlot(kFont);
    text_field_->text = notice_ != nullptr ? notice_->Text() : std::string();
    text_field_->Clear();
  } else {
    delete text_field_;
    text_field_ = nullptr;
  }

  title_ = std::make_unique<ui::TextLabel>(nullptr, 0, 0, 0, 0, minwin::DT_CENTER, ui::kLabelFixedWidth);
  title_->MoveTo(21, 14);
  title_->SetFont(kFont);
  title_->SetText(notice_ != nullptr ? notice_->Title().c_str() : "");
  if (background != nullptr) {
    // The title becomes part of the background.
    const ui::HDC window_dc = minwin::GetDC(Handle());
    const ui::HDC dc = minwin::CreateCompatibleDC(window_dc);
    minwin::ReleaseDC(Handle(), window_dc);
    // The bitmap has to be selected into a memory DC before text can reach it. The old object is
    // put back before DeleteDC, since the background must not stay selected in a DC that is going
    // away.
    const minwin::HGDIOBJ previous = minwin::SelectObject(dc, background->DibSectionHandle());
    title_->Draw(dc);
    minwin::SelectObject(dc, previous);
    minwin::DeleteDC(dc);
  }

  AddButton(244, kOrderAccept, 10926, 10927, 4864);
  AddButton(281, kOrderDecline, 10929, 10930, 4865);

  if (notice_ != nullptr && ChildBackground() != nullptr) {
    const auto picture =
        ui::DibBitmap::ConstructFromResourceId(art, notice_->GetMedia().main_picture, ui::kBitmapFromResource);
    if (ui::IsLoaded(picture.get())) ui::DibBitmap::CopyTo(picture.get(), ChildBackground(), 12, 30, 0, 0, 0, 0);
  }
  // Focus goes to the window itself, not to a button, so that Enter and Escape arrive in
  // OnKeyDown.
  minwin::SetFocus(Handle());
}

// Both buttons share x and size and differ in y: at 244 and 281 with height 35 they leave a gap of
// 2 pixels.
void OrderConfirmWindow::AddButton(int32_t y, int32_t control, uint16_t up, uint16_t down, uint16_t tooltip) {
  auto* button = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), kButtonX, y, kButtonWidth, kButtonHeight, this,
                                         control, up, down, ChildBackground(), 0, true);
  if (!Children().Insert(button)) {
    delete button;
    return;
  }
  button->Create(false);
  // The text reference carries the string slot in its upper 16 bits and the string's id in the
  // lower 16.
  AddTooltipFromTextRef(button, (static_cast<TextRef>(ui::kStrategyTextSlot) << 16) | tooltip);
}

void OrderConfirmWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  const auto command = static_cast<int32_t>(wParam & 0xFFFF);
  if (answered_ || (command != kOrderAccept && command != kOrderDecline)) return;
  // Set before the order is touched: a second click or key press is then ignored, and the
  // destructor knows that the order is no longer its to delete.
  answered_ = true;
  OrderBase* order = notice_ != nullptr ? notice_->GetOrder() : nullptr;
  if (command == kOrderAccept) {
    // The pointer is passed by reference, so an order that the call leaves in it is deleted at the
    // end of this block.
    std::unique_ptr<MessageBase> message(order);
    HumanSubmitOrder(message, 1);
    // Without a human player nobody took it.
  } else {
    delete order;
  }
  Close();
}

// Keys go through OnCommand and so fall under the same answered_ check as the buttons.
void OrderConfirmWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (wParam == minwin::VK_RETURN) {
    OnCommand(kOrderAccept, 0);
  } else if (wParam == minwin::VK_ESCAPE) {
    OnCommand(kOrderDecline, 0);
  }
  (void)lParam;
}

}  // namespace qor::dialogs
