/*
 * Lays out, paints and runs a menu of entries with images, check marks and cascades. Pointer moves
 * set hot_, the entry under the pointer; painting, the hover timer, clicks and the Return key all
 * work from it. Each paint rebuilds a dimmed copy of the owner's picture and draws the entries
 * into it before it reaches the screen. A choice is posted to the parent window as WM_COMMAND. The
 * menu owns its entries and the cascades attached to them, and deletes both.
 */
#include "ui/toolkit/menu_window_base.h"

#include <algorithm>
#include <string>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/rect_region.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "minwin/window_timer.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

// Bitmap resources loaded with the caller flag, as every menu image is.
constexpr uint8_t kMenuBitmapKind = kBitmapFromResource | kBitmapCallerFlag;
constexpr uint32_t kMenuStyle = 0x46000000;
// Raise without moving, sizing or reordering owned windows.
constexpr uint32_t kRaiseFlags = 0x203;
constexpr int32_t kMenuBackgroundId = 1;
constexpr int32_t kArrowIndent = 6;
constexpr int32_t kCascadeOverlap = 3;
constexpr int32_t kSubmenuImageWidth = 20;
constexpr int32_t kEntryPadding = 12;
constexpr int32_t kRowPadding = 4;
constexpr int32_t kImageIndent = 6;

// Null stands both for no image asked for and for one that failed to load, so the callers need a
// single test.
std::unique_ptr<DibBitmap> LoadImage(HMODULE module, uint16_t id) {
  if (id == 0) return nullptr;
  auto image = DibBitmap::ConstructFromResourceId(module, id, kMenuBitmapKind);
  if (!image->IsLoaded()) return nullptr;
  return image;
}

int32_t ImageHeight(const DibBitmap* image) { return image != nullptr ? image->AbsHeight() : 0; }


}  // namespace

// ---- MenuItemBase ----

MenuItemBase::MenuItemBase(HMODULE module, const TextRef* text, int32_t x, int32_t y, int32_t width, int32_t height,
                           uint16_t normal_id, uint16_t highlight_id, uint16_t disabled_id, uint16_t check_id,
                           int32_t id, QorWindow* owner, bool enabled, bool checked)
    : owner_(owner) {
  enabled_ = enabled ? 1 : 0;
  std::unique_ptr<DibBitmap> normal;
  std::unique_ptr<DibBitmap> highlight;
  std::unique_ptr<DibBitmap> disabled;
  // An entry without a normal image has no state images at all.
  if (normal_id != 0) {
    normal = LoadImage(module, normal_id);
    // An entry gets either a highlight or a disabled image, not both. The disabled one is also
    // loaded for an enabled entry without a highlight id, and falls back to the normal picture.
    if (highlight_id != 0 && enabled) {
      highlight = LoadImage(module, highlight_id);
    } else {
      disabled = LoadImage(module, disabled_id != 0 ? disabled_id : normal_id);
    }
  }
  std::unique_ptr<DibBitmap> check = LoadImage(module, check_id);
  const std::string label = text != nullptr ? LoadTextRef(*text) : std::string();
  Init(id, x, y, width, height, std::move(normal), std::move(highlight), std::move(disabled), std::move(check),
       label.c_str());
  // Set after Init, which resets the mark to 0.
  checked_ = checked ? 1 : 0;
}

MenuItemBase::~MenuItemBase() = default;

void MenuItemBase::Init(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                        std::unique_ptr<DibBitmap> normal, std::unique_ptr<DibBitmap> highlight,
                        std::unique_ptr<DibBitmap> disabled, std::unique_ptr<DibBitmap> check, const char* text) {
  SetId(id);
  checked_ = 0;
  highlight_colour_ = kMenuHighlightColour;
  normal_colour_ = kMenuNormalColour;
  disabled_colour_ = kMenuDisabledColour;
  normal_ = std::move(normal);
  highlight_ = std::move(highlight);
  disabled_ = std::move(disabled);
  check_ = std::move(check);
  // The label starts to the right of the images, with one pixel after each: at x = 5, a 16-pixel
  // normal image and a 10-pixel check put it at 5 + 17 + 11 = 33.
  int32_t label_x = x;
  if (normal_ != nullptr) label_x += normal_->Width() + 1;
  if (check_ != nullptr) label_x += check_->Width() + 1;
  image_x_ = x;
  image_y_ = y;
  label_ = std::make_unique<TextLabel>(text, label_x, y, 0, 0, minwin::DT_SINGLELINE, 0);
  // With an owner the row takes its height from the measured label and reaches across the owner,
  // and the width and height passed in are not used. Without one they define the rectangle.
  if (owner_ != nullptr) {
    MeasureLabel();
    rect_ = label_->Rect();
    rect_.left = 1;
    rect_.right = owner_->Width();
  } else {
    rect_ = RECT{x, y, x + width, y + height};
  }
  const int32_t height_now = static_cast<int16_t>(rect_.bottom - rect_.top);
  const int32_t image_height =
      std::max(static_cast<int16_t>(ImageHeight(normal_.get())), static_cast<int16_t>(ImageHeight(check_.get())));
  // The row only grows: a 14-pixel label beside a 20-pixel image gives a 20-pixel row.
  if (image_height > height_now) rect_.bottom = rect_.top + image_height;
}

void MenuItemBase::MeasureLabel() {
  // Measuring needs a DC of the owner's window, so without a handle the label keeps the zero size
  // it was made with.
  if (owner_ == nullptr || owner_->Handle() == 0) return;
  const HDC dc = minwin::GetDC(owner_->Handle());
  label_->Measure(dc);
  minwin::ReleaseDC(owner_->Handle(), dc);
}

void MenuItemBase::SetColours(uint32_t highlight, uint32_t normal, uint32_t disabled) {
  highlight_colour_ = highlight;
  normal_colour_ = normal;
  // 0 means the normal colour here, so black cannot be asked for as a disabled colour.
  disabled_colour_ = disabled != 0 ? disabled : normal;
}

void MenuItemBase::Draw(HDC dc, bool highlighted) {
  uint32_t colour = normal_colour_;
  DibBitmap* image = normal_.get();
  // Disabled wins over highlighted, so a disabled entry looks the same under the pointer. A state
  // without its own image keeps the normal one and changes only the label's colour.
  if (enabled_ == 0) {
    colour = disabled_colour_;
    if (disabled_ != nullptr) image = disabled_.get();
  } else if (highlighted) {
    colour = highlight_colour_;
    if (highlight_ != nullptr) image = highlight_.get();
  }
  label_->SetColour(colour, 0);
  if (image != nullptr) {
    DibBitmap::DrawToDc(image, dc, 0, minwin::SRCCOPY, image_x_, image_y_, 0, 0, 0, 0);
  }
  if (checked_ != 0 && composed_check_ != nullptr) {
    DibBitmap::DrawToDc(composed_check_.get(), dc, 0, minwin::SRCCOPY, image_x_, image_y_, 0, 0, 0, 0);
  }
  label_->Draw(dc);
}

// Gives an opaque tile: the part of the background under the check, then the check on top with its
// transparent pixels left out. Draw can then copy it plainly. It is tied to the entry's position
// and to that background, so it has to be remade when either changes.
std::unique_ptr<DibBitmap> MenuItemBase::ComposeCheckImage(const DibBitmap* check, const DibBitmap* background) const {
  if (check == nullptr || background == nullptr || !check->IsLoaded() || !background->IsLoaded()) return nullptr;
  auto composed = DibBitmap::ConstructBlankLike(check->Width(), check->AbsHeight(), check);
  if (!composed->IsLoaded()) return nullptr;
  DibBitmap::CopyTo(background, composed.get(), 0, 0, image_x_, image_y_, check->Width(), check->AbsHeight());
  DibBitmap::CopyTransparent(check, composed.get(), 0, 0);
  return composed;
}

int32_t MenuItemBase::ImageWidth() const {
  if (normal_ != nullptr) return normal_->Width();
  if (checked_ != 0 && check_ != nullptr) return check_->Width();
  if (HasSubmenu()) return kSubmenuImageWidth;
  return 0;
}

int32_t MenuItemBase::Width() const {
  const RECT& label = label_->Rect();
  // The text counts only when there is an owner to measure it against. An 80-pixel label with an
  // indent of 20 gives 12 + 80 + 20 = 112.
  const bool has_label = owner_ != nullptr && label_->Text() != nullptr && label_->Text()[0] != '\0';
  return kEntryPadding + (has_label ? label.right - label.left : 0) + text_indent_;
}

int32_t MenuItemBase::Height() const {
  const RECT& label = label_->Rect();
  return std::max(ImageHeight(normal_.get()) + kRowPadding, static_cast<int32_t>(label.bottom - label.top) + kRowPadding);
}

// Moves the entry into its final row. The image stays at the top of the row while the label is
// centred: a 14-pixel label in a 24-pixel row starts 5 pixels down.
void MenuItemBase::Place(int32_t width, int32_t y, int32_t row_height) {
  rect_ = RECT{0, y, width, y + row_height};
  image_x_ = kImageIndent;
  image_y_ = y;
  const RECT& label = label_->Rect();
  label_->MoveTo(text_indent_ + kImageIndent, y + (row_height - (label.bottom - label.top)) / 2);
}

void MenuItemBase::TileSeparator() {
  // A separator without a line image has nothing to repeat.
  if (disabled_ == nullptr || disabled_->Width() <= 0) return;
  const int32_t width = rect_.right - rect_.left;
  if (width <= 0) return;
  auto tiled = DibBitmap::ConstructBlankLike(width, disabled_->AbsHeight(), disabled_.get());
  if (!tiled->IsLoaded()) return;
  const int32_t step = disabled_->Width();
  // The extra copy covers the remainder of the division: a width of 100 and a step of 30 take 4
  // copies, starting at 0, 30, 60 and 90.
  const int32_t copies = width / step + 1;
  for (int32_t i = 0; i < copies; ++i) DibBitmap::CopyTo(disabled_.get(), tiled.get(), i * step, 0, 0, 0, 0, 0);
  // The strip replaces its own source, so this has to follow the last copy. A disabled entry then
  // draws it as its image.
  disabled_ = std::move(tiled);
}

// ---- MenuItem ----

MenuItem::MenuItem(int32_t command, int32_t flags, HMODULE module, const TextRef* text, int32_t x, int32_t y,
                   int32_t width, int32_t height, uint16_t normal_id, uint16_t highlight_id, uint16_t disabled_id,
                   uint16_t check_id, int32_t id, QorWindow* owner, bool enabled, bool checked)
    : MenuItemBase(module, text, x, y, width, height, normal_id, highlight_id, disabled_id, check_id, id, owner, enabled,
                   checked),
      command_(command),
      flags_(flags) {}

MenuItem::~MenuItem() { sub_items_.Clear(); }

int32_t MenuEntryCommand(const MenuItem& entry) {
  // Disabled entries, separators and parents of further entries have nothing to run, and 0 tells
  // the caller so.
  if ((entry.Flags() & (kMenuItemDisabled | kMenuItemSeparator | kMenuItemParent)) != 0) return 0;
  return entry.Command();
}

uint32_t DimMenuColour(uint32_t colour) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // Multiplying by 171 and shifting by 10 is close to dividing by 6. Channel 0 becomes 50 and
    // 255 becomes 42 + 50 = 92, so a result stays within its byte and does not spill into the next
    // channel. The top byte comes out as 0.
    const uint32_t c = (colour >> shift) & 0xFF;
    result |= (((c * 171) >> 10) + 50) << shift;
  }
  return result;
}

// ---- MenuWindowBase ----

MenuWindowBase::MenuWindowBase(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                               int32_t window_id, DibBitmap* template_bitmap)
    : QorGameWindow(module, x, y, width, height, parent, 0, 0, 0, window_id, kMenuStyle, 0, 0, 0),
      template_(template_bitmap) {}

MenuWindowBase::~MenuWindowBase() {
  for (const auto& [id, node] : entries_.GetItems()) {
    auto* entry = static_cast<MenuItemBase*>(node.get());
    MenuWindowBase* cascade = entry->Submenu();
    if (cascade == nullptr) continue;
    // The entry lets go of the cascade before it is destroyed, so nothing reached from here on can
    // follow a dead pointer.
    entry->SetSubmenu(nullptr);
    cascade->DestroyHandle();
    delete cascade;
  }
  if (Handle() != 0 && hover_timer_ != 0) minwin::KillTimer(Handle(), hover_timer_);
  hover_timer_ = 0;
  // Points into entries_, so it is cleared before they are deleted.
  hot_ = nullptr;
  entries_.Clear();
  // Detached first, so the background is not left with a table that the next line frees.
  if (DibBitmap* background = MenuBackground(); background != nullptr) background->SetRemapTable(nullptr);
  remap_.reset();
  if (memory_dc_ != 0) minwin::DeleteDC(memory_dc_);
  memory_dc_ = 0;
}

void MenuWindowBase::CreateControls() {
  minwin::SetWindowPos(Handle(), minwin::HWND_TOP, 0, 0, 0, 0, kRaiseFlags);
  const HDC window_dc = minwin::GetDC(Handle());
  memory_dc_ = minwin::CreateCompatibleDC(window_dc);
  auto background = DibBitmap::ConstructDibSectionLike(ClientWidth(), ClientHeight(), template_, window_dc);
  minwin::ReleaseDC(Handle(), window_dc);
  // The table is built while the background is still held here, because the next line gives the
  // bitmap away. PaintMenu relies on it to dim the picture.
  remap_ = DibBitmap::BuildColourRemap(background.get(), &DimMenuColour);
  ShowBackgroundBitmap(std::move(background), kMenuBackgroundId);
}

// The default answer, 0, lets the menu act on the click itself. An override that returns another
// value stops the choice from being posted.
int32_t MenuWindowBase::OnHookedMouse(MenuItemBase* entry, int32_t x, int32_t y, uint32_t message) {
  (void)entry;
  (void)x;
  (void)y;
  (void)message;
  return 0;
}

// Takes ownership whatever the outcome: an entry that is refused is deleted, so the caller must
// not touch it after false. Id 0 is exempt from the duplicate test.
bool MenuWindowBase::InsertItem(MenuItemBase* entry) {
  if (entry == nullptr) return false;
  if (entry->GetId() != 0 && entries_.Find(static_cast<uint32_t>(entry->GetId())) != nullptr) {
    delete entry;
    return false;
  }
  if (entries_.Insert(entry) == 0) {
    delete entry;
    return false;
  }
  return true;
}

bool MenuWindowBase::AddItem(HMODULE module, const TextRef* text, int32_t id, int32_t x, int32_t y, int32_t width,
                             int32_t height, uint16_t normal_id, uint16_t highlight_id, uint16_t disabled_id,
                             uint16_t check_id) {
  return InsertItem(new MenuItemBase(module, text, x, y, width, height, normal_id, highlight_id, disabled_id, check_id,
                                     id, this, true, false));
}

void MenuWindowBase::SetItemColours(uint32_t highlight, uint32_t normal, uint32_t disabled) {
  for (const auto& [id, node] : entries_.GetItems()) {
    static_cast<MenuItemBase*>(node.get())->SetColours(highlight, normal, disabled);
  }
}

// Places the cascade once, beside its entry, and from then on this menu deletes it. The entry must
// already be in the list; otherwise nothing is attached and the caller keeps the cascade.
void MenuWindowBase::AttachSubmenu(HMODULE module, int32_t entry_id, MenuWindowBase* cascade, uint16_t hot_arrow_id,
                                   uint16_t plain_arrow_id) {
  MenuItemBase* entry = FindItem(entry_id);
  if (entry == nullptr || cascade == nullptr) return;
  entry->SetSubmenu(cascade);
  cascade->parent_menu_ = this;
  const minwin::POINT here = PositionInParent(*this);
  const int32_t width = cascade->Width();
  const int32_t height = cascade->Height();
  // The left side is preferred, overlapping by 3 pixels. A 120-pixel cascade of a menu at x = 200
  // goes to 83; at x = 100 it would start at -17, so it moves to the right side.
  int32_t x = here.x - width + kCascadeOverlap;
  if (x < 0) x = here.x + Width() - kCascadeOverlap;
  const int32_t top = here.y + entry->Rect().top;
  // The cascade hangs down from the entry if it ends above the menu's bottom edge; otherwise it is
  // lined up with the entry's bottom and grows upwards.
  const int32_t y = top + height < here.y + Height() ? top - kCascadeOverlap
                                                     : here.y + entry->Rect().bottom - height + kCascadeOverlap;
  minwin::MoveWindow(cascade->Handle(), x, y, width, height, 0);
  // The arrows are shared by the whole menu, so the ids of the first call that loads them stay in
  // force.
  if (hot_arrow_ == nullptr) hot_arrow_ = DibBitmap::ConstructFromResourceId(module, hot_arrow_id, kMenuBitmapKind);
  if (plain_arrow_ == nullptr) {
    plain_arrow_ = DibBitmap::ConstructFromResourceId(module, plain_arrow_id, kMenuBitmapKind);
  }
}

void MenuWindowBase::Invalidate(const MenuItemBase& entry) const {
  minwin::InvalidateRect(Handle(), &entry.Rect(), 0);
}

void MenuWindowBase::PaintMenu() {

  minwin::PAINTSTRUCT paint{};
  const HDC dc = minwin::BeginPaint(Handle(), &paint);
  const HPALETTE previous_palette = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  SelectOwnFont(memory_dc_);
  DibBitmap* background = MenuBackground();
  if (background != nullptr) {
    const minwin::POINT here = PositionInParent(*this);
    // A menu partly left of or above its owner samples the owner's background from its edge.
    DibBitmap::CopyTo(template_, background, 0, 0, std::max(0, static_cast<int32_t>(here.x)),
                      std::max(0, static_cast<int32_t>(here.y)), background->Width(), background->AbsHeight());
    // Dims the fresh copy before any entry is drawn, so only the backdrop darkens. Because the
    // picture is copied anew each time, repeated paints do not darken it further.
    DibBitmap::ApplyColourRemap(background, 0, 0, static_cast<int16_t>(background->Width()),
                                static_cast<int16_t>(background->AbsHeight()));
    // From here on, drawing into the memory DC lands in the background bitmap, the same pixels the
    // arrow copies write to directly.
    const minwin::HGDIOBJ previous_bitmap = minwin::SelectObject(memory_dc_, background->DibSectionHandle());
    for (const auto& [id, node] : entries_.GetItems()) {
      auto* entry = static_cast<MenuItemBase*>(node.get());
      if (MenuWindowBase* cascade = entry->Submenu(); cascade != nullptr) {
        const RECT& rect = entry->Rect();
        if (entry == hot_) {
          DibBitmap::CopyTransparent(hot_arrow_.get(), background, rect.left + kArrowIndent, rect.top);
        } else {
          DibBitmap::CopyTransparent(plain_arrow_.get(), background, rect.left + kArrowIndent, rect.top);
          // Painting is what closes a cascade once the pointer has moved to another entry: every
          // entry that is not hot hides its own.
          cascade->Show(minwin::SW_HIDE);
        }
      }
      // Comes before the entry is drawn, since the check tile must be cut from the backdrop of
      // this paint.
      entry->RefreshComposedCheck(background);
      entry->Draw(memory_dc_, false);
    }
    // The hot entry is drawn a second time, over its plain version, in the highlight state.
    if (hot_ != nullptr) hot_->Draw(memory_dc_, true);
    minwin::SelectObject(memory_dc_, previous_bitmap);
    // The frame goes on last so that it covers entries reaching the border.
    if (FrameBitmap() != nullptr) DibBitmap::CopyTransparent(FrameBitmap(), background, 0, 0);
    DibBitmap::DrawToDc(background, dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
  }
  minwin::SelectPalette(dc, previous_palette, 0);
  RestoreFont(memory_dc_);
  minwin::EndPaint(Handle(), &paint);
}

void MenuWindowBase::OnPointerMove(int32_t x, int32_t y) {
  const minwin::POINT point{x, y};
  for (const auto& [id, node] : entries_.GetItems()) {
    auto* entry = static_cast<MenuItemBase*>(node.get());
    // Disabled entries are passed over, so they cannot become hot and a click on them does
    // nothing.
    if (!entry->Enabled()) continue;
    const bool inside = minwin::PtInRect(&entry->Rect(), point) != 0;
    entry->SetPointerInside(inside);
    if (inside && entry != hot_) {
      // Both the old and the new entry need repainting, one to lose the highlight and one to gain
      // it.
      if (hot_ != nullptr) Invalidate(*hot_);
      hot_ = entry;
      Invalidate(*entry);
      break;
    }
  }
  // Reached when the pointer has left the hot entry without entering another enabled one, for
  // example over a separator or a gap.
  if (hot_ != nullptr && minwin::PtInRect(&hot_->Rect(), point) == 0) {
    Invalidate(*hot_);
    hot_ = nullptr;
  }
}

void MenuWindowBase::PostChoice(MenuItemBase& entry) {
  // A cascade reports under its parent menu's id, so the receiver sees one menu. Entry 5 of menu
  // 300 arrives as 0x0005012C: the entry in the high word, the menu in the low.
  const int32_t top_id = parent_menu_ != nullptr ? parent_menu_->Id() : Id();
  const WPARAM wParam = (static_cast<WPARAM>(static_cast<uint32_t>(entry.GetId())) << 16) |
                        static_cast<WPARAM>(static_cast<uint16_t>(top_id));
  // Posted rather than sent, so the command runs after this menu's own message handling has
  // returned.
  minwin::PostMessageA(Parent() != nullptr ? Parent()->Handle() : 0, minwin::WM_COMMAND, wParam, 0);
  hot_ = nullptr;
}

LRESULT MenuWindowBase::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_PAINT:
      PaintMenu();
      return 0;
    case minwin::WM_MOUSEMOVE:
      OnPointerMove(static_cast<int32_t>(lParam & 0xFFFF), static_cast<int32_t>((lParam >> 16) & 0xFFFF));
      return QorGameWindow::WindowProc(message, wParam, lParam);
    case minwin::WM_SHOWWINDOW:
      if (wParam != 0) {
        minwin::SetWindowPos(Handle(), minwin::HWND_TOP, 0, 0, 0, 0, kRaiseFlags);
        // The timer runs only while the menu is shown. Its ticks open the hot entry's cascade.
        hover_timer_ = static_cast<uint32_t>(minwin::SetTimer(Handle(), kMenuHoverTimerId, kMenuHoverPeriodMs, nullptr));
      } else {
        if (hot_ != nullptr) {
          Invalidate(*hot_);
          // The cascade is a window of its own and has to be hidden separately; this must happen
          // before hot_ is cleared, as that is the way to reach it.
          if (hot_->Submenu() != nullptr) hot_->Submenu()->Show(minwin::SW_HIDE);
        }
        hot_ = nullptr;
        minwin::KillTimer(Handle(), kMenuHoverTimerId);
        hover_timer_ = 0;
      }
      return QorGameWindow::WindowProc(message, wParam, lParam);
    case minwin::WM_CLOSE:
      minwin::KillTimer(Handle(), kMenuHoverTimerId);
      hover_timer_ = 0;
      return 0;
    case minwin::WM_TIMER: {
      // Input still waiting means the pointer has not come to rest.
      minwin::MSG waiting{};
      if (minwin::PeekMessageA(&waiting, Handle(), 0, 0, minwin::PM_NOREMOVE) != 0) return 0;
      // A tick with no input waiting opens the cascade, so sweeping quickly across the entries
      // does not flash each one open.
      if (hot_ != nullptr && hot_->Submenu() != nullptr) hot_->Submenu()->Show(minwin::SW_SHOW);
      return 0;
    }
    case minwin::WM_LBUTTONUP: {
      if (hot_ == nullptr) return 0;
      if (OnHookedMouse(hot_, minwin::LowSigned(lParam), minwin::HighSigned(lParam), minwin::WM_LBUTTONUP) != 0) {
        return QorGameWindow::WindowProc(message, wParam, lParam);
      }
      // hot_ is tested again because the hook may have cleared it. An entry with a cascade is not
      // a choice and posts nothing.
      if (hot_ != nullptr && hot_->Submenu() == nullptr) PostChoice(*hot_);
      return 0;
    }
    case minwin::WM_KEYDOWN:
      if (static_cast<int32_t>(wParam) == minwin::VK_RETURN) {
        if (hot_ == nullptr) return 0;
        const RECT& rect = hot_->Rect();
        // Return is offered to the hook as a click in the middle of the entry: a row from (0, 40)
        // to (100, 64) reports (50, 52).
        const int32_t centre_x = rect.left + (rect.right - rect.left) / 2;
        const int32_t centre_y = rect.top + (rect.bottom - rect.top) / 2;
        if (OnHookedMouse(hot_, centre_x, centre_y, minwin::WM_LBUTTONUP) != 0) return 0;
        if (hot_ == nullptr) return 0;
        if (hot_->Submenu() == nullptr) {
          PostChoice(*hot_);
        } else {
          Invalidate(*hot_);
        }
        return 0;
      }
      if (static_cast<int32_t>(wParam) == minwin::VK_ESCAPE) {
        // From a cascade the focus goes back to the menu that opened it, otherwise to the parent
        // window, and it moves before this menu closes.
        QorWindow* focus = parent_menu_ != nullptr ? parent_menu_ : Parent();
        if (focus != nullptr) minwin::SetFocus(focus->Handle());
        Close();
        return 0;
      }
      // Other keys go straight to the parent's window procedure, so its keyboard handling goes on
      // working while the menu has the focus.
      if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
      return 0;
    default:
      return QorGameWindow::WindowProc(message, wParam, lParam);
  }
}

}  // namespace qor::ui
