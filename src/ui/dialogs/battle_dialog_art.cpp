/*
 * Builds the pictures and controls that battle dialogs share. Art and text are loaded by id; a
 * painter layers the art into a DIB section and draws text on it through one memory DC, and the
 * side pages reuse one frame and strip for each picture. The control helpers insert into the
 * owner's children before creating a window, so a refused control can simply be deleted. Missing
 * art mostly shows as a null picture, which the drawing steps skip.
 */
#include "ui/dialogs/battle_dialog_art.h"

#include <utility>

#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "minwin/window_paint.h"
#include "minwin/text_draw.h"
#include "minwin/window_lifetime.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::dialogs {

namespace {

constexpr TextRef kTextSlotBits = 0x20000;
constexpr int32_t kPageX = 12;
constexpr int32_t kPageY = 13;
constexpr int32_t kStripX = 412;
constexpr uint32_t kCentred = 1;
constexpr uint16_t kFrame[2] = {10335, 10336};
constexpr uint16_t kStrip[2] = {10820, 10821};

}  // namespace

// Any side other than 1 gets the second colour.
uint32_t BattleSideColour(int32_t side) { return side == 1 ? kSideOneText : kSideTwoText; }

// Turns a failed load into null, so callers have one case to test.
std::unique_ptr<ui::DibBitmap> LoadBattleArt(uint16_t id) {
  auto bitmap = ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), id,
                                                       ui::kBitmapFromResource | ui::kBitmapCallerFlag);
  return ui::IsLoaded(bitmap.get()) ? std::move(bitmap) : nullptr;
}

// Adds the slot to the id: 6450 is 0x1932 and becomes reference 0x21932.
std::string BattleText(uint16_t id) { return ui::LoadAppTextRef(kTextSlotBits | id); }

// Where the pressed art is transparent, the normal face shows through. Without normal art the
// button keeps what it has; without pressed art the plain normal face is used. The button takes
// over the finished bitmap.
void LayPressedOverNormal(ui::QorStrobeButton& button, uint16_t normal, uint16_t pressed) {
  auto face = LoadBattleArt(normal);
  const auto over = LoadBattleArt(pressed);
  if (face == nullptr) return;
  if (over != nullptr) ui::DibBitmap::CopyTransparent(over.get(), face.get(), 0, 0);
  button.SetStateBitmap(ui::kFacePressed, std::move(face));
}

// Returns null when the owner refuses the strip; otherwise the strip is among the owner's
// children. A refused tab is dropped and the rest are still added.
ui::QorTabControl* AddBattleTabStrip(ui::QorWindow& owner, int32_t x, int32_t y, int32_t strip_width,
                                     int32_t strip_height, int32_t id, const ui::DibBitmap* background,
                                     const std::vector<BattleTab>& tabs, int32_t width, int32_t height,
                                     uint16_t click_sound) {
  const ui::HMODULE art = ui::StrategyScreenLibrary();
  auto* strip = new ui::QorTabControl(art, x, y, strip_width, strip_height, id, &owner, background);
  if (!owner.Children().Insert(strip)) {
    delete strip;
    return nullptr;
  }
  strip->Create(false);
  for (const BattleTab& face : tabs) {
    auto* tab = new ui::QorStrobeButton(art, face.x, face.y, width, height, strip, face.id, face.normal, face.pressed,
                                        strip->BackgroundCopy(), 0, true);
    tab->Create(false);
    if (click_sound != 0) tab->SetClickSound(click_sound);
    // Comparing addresses marks the first entry of the list. If that tab is refused, no later one
    // receives the mark.
    if (strip->AddTab(tab, &face == &tabs.front(), false) == nullptr) {
      // A refused tab already has a window, so its handle goes before the object does.
      tab->DestroyHandle();
      delete tab;
      continue;
    }
    strip->AddTooltipFromTextRef(tab, kTextSlotBits | face.tooltip);
  }
  return strip;
}

ui::QorDragList* AddBattleForceList(ui::QorWindow& owner, int32_t x, int32_t y, int32_t width, int32_t height,
                                    const ui::DibBitmap* background, int32_t id, int32_t cell_width,
                                    int32_t cell_height, uint32_t flags, uint16_t scroll_bar,
                                    ui::QorListItemList& items) {
  auto* list =
      new ui::QorDragList(nullptr, x, y, width, height, &owner, background, id, cell_width, cell_height, 10, 1, nullptr);
  if (!owner.Children().Insert(list)) {
    delete list;
    return nullptr;
  }
  // Set before Create, and added to the flags the constructor left.
  list->flags |= ui::kDragSingleSelection | ui::kDragDisabled | flags;
  list->Create(false);
  list->AttachVerticalScrollBar(ui::StrategyScreenLibrary(), list, ui::kStrategyScreenSlot, scroll_bar, height, 0,
                                height, 0, nullptr);
  // Called once the scroll bar is attached, so the list and its bar both start hidden.
  ShowForceList(list, false);
  list->SetCaptionFormat(minwin::DT_VCENTER);
  // The list receives the address of the caller's items, so they must stay alive while it uses
  // them.
  list->UseExternalList(&items);
  list->SetItemTextColour(ui::kPaletteWhite);
  return list;
}

// Shows or hides the list together with its scroll bar. Null is accepted, so a failed
// AddBattleForceList result can be passed straight in.
void ShowForceList(ui::QorDragList* list, bool on) {
  if (list == nullptr) return;
  list->Show(on ? minwin::SW_SHOW : 0);
  if (on) {
    list->ShowVerticalScrollBar();
  } else {
    list->HideVerticalScrollBar();
  }
}

// The window's DC serves only as a model for the memory DC and is released at once.
BattleBackgroundPainter::BattleBackgroundPainter(ui::HWND window) {
  const ui::HDC window_dc = minwin::GetDC(window);
  dc_ = minwin::CreateCompatibleDC(window_dc);
  minwin::ReleaseDC(window, window_dc);
}

BattleBackgroundPainter::~BattleBackgroundPainter() {
  if (dc_ != 0) minwin::DeleteDC(dc_);
}

// Layers from the bottom up: the page, the frame over it with its transparent parts open, then the
// strip. Without a frame there is no result; a missing page or strip is left out.
std::unique_ptr<ui::DibBitmap> BattleBackgroundPainter::Compose(const ui::DibBitmap* frame, const ui::DibBitmap* page,
                                                                const ui::DibBitmap* strip) {
  if (!ui::IsLoaded(frame)) return nullptr;
  // A DIB section has a handle that can be selected into a DC, which Text needs in order to draw
  // on the result.
  auto background = ui::DibBitmap::ConstructDibSectionLike(frame->Width(), frame->AbsHeight(), frame, dc_);
  if (!ui::IsLoaded(background.get())) return nullptr;
  if (ui::IsLoaded(page)) ui::DibBitmap::CopyTo(page, background.get(), kPageX, kPageY, 0, 0, 0, 0);
  ui::DibBitmap::CopyTransparent(frame, background.get(), 0, 0);
  if (ui::IsLoaded(strip)) ui::DibBitmap::CopyTransparent(strip, background.get(), kStripX, 0);
  return background;
}

void BattleBackgroundPainter::Text(ui::DibBitmap* target, const std::string& text, int32_t x, int32_t y, int32_t width,
                                   int32_t font, uint32_t format, uint32_t colour) {
  // An unloaded target is skipped, so a failed Compose can be passed on unchecked.
  if (!ui::IsLoaded(target) || dc_ == 0 || text.empty()) return;
  ui::TextLabel label(text.c_str(), x, y, width, 0, format, ui::kLabelFixedWidth);
  label.SetFont(font);
  label.SetColour(colour, 0);
  const minwin::HGDIOBJ previous = minwin::SelectObject(dc_, target->DibSectionHandle());
  const minwin::HPALETTE previous_palette = minwin::SelectPalette(dc_, ui::Toolkit().game_palette, 0);
  label.Draw(dc_);
  minwin::SelectPalette(dc_, previous_palette, 0);
  // The bitmap must leave the DC after drawing: GDI allows a bitmap in one DC at a time and does
  // not delete it while selected.
  minwin::SelectObject(dc_, previous);
}

// Centres the picture in a cell filled with its key colour, so the margin is transparent. A height
// of 51 with a picture of 30 gives top 10. When the cell cannot be made, top is not written.
std::unique_ptr<ui::DibBitmap> CentredPictureCell(const ui::DibBitmap& picture, int32_t width, int32_t height,
                                                  int32_t* top) {
  auto cell = ui::DibBitmap::ConstructBlankLike(width, height, &picture);
  if (!ui::IsLoaded(cell.get())) return nullptr;
  ui::DibBitmap::FillRect(cell.get(), 0, 0, width, height, picture.KeyIndex());
  *top = (height - picture.AbsHeight()) / 2;
  ui::DibBitmap::CopyTransparent(&picture, cell.get(), (width - picture.Width()) / 2, *top);
  cell->SetKeyIndex(picture.KeyIndex());
  return cell;
}

// Art 0 picks the first frame and strip, any other value the second. They are loaded once and
// reused by each Page call.
BattleSidePages::BattleSidePages(ui::HWND window, int32_t art, std::string title, int32_t title_y, uint32_t colour)
    : painter_(window),
      frame_(LoadBattleArt(kFrame[art == 0 ? 0 : 1])),
      strip_(LoadBattleArt(kStrip[art == 0 ? 0 : 1])),
      title_(std::move(title)),
      title_y_(title_y),
      colour_(colour) {}

std::unique_ptr<ui::DibBitmap> BattleSidePages::Page(uint16_t picture) {
  // The loaded picture is a temporary that lasts until Compose returns, which is enough because
  // its pixels are copied.
  auto page = painter_.Compose(frame_.get(), LoadBattleArt(picture).get(), strip_.get());
  painter_.Text(page.get(), title_, 12, title_y_, 400, 11, kCentred, colour_);
  return page;
}

// Strings 6450 and 6451 head the two-column page, 6452 to 6454 the three-column one. The widths
// add up to 330 in both cases, 2 * 165 and 3 * 110.
void WriteForceHeadings(BattleBackgroundPainter& painter, ui::DibBitmap* two, ui::DibBitmap* three, int32_t y,
                        const std::array<int32_t, 2>& two_x, const std::array<int32_t, 3>& three_x) {
  for (size_t i = 0; i < two_x.size(); ++i) {
    painter.Text(two, BattleText(static_cast<uint16_t>(6450 + i)), two_x[i], y, 165, 4, kCentred, kWhiteText);
  }
  for (size_t i = 0; i < three_x.size(); ++i) {
    painter.Text(three, BattleText(static_cast<uint16_t>(6452 + i)), three_x[i], y, 110, 4, kCentred, kWhiteText);
  }
}

// Replaces the caller's label and draws it. With no tab or no tooltip text, the old label stays
// and nothing is drawn.
void DrawTabTooltip(ui::TextLabel& label, ui::HDC dc, const ui::QorStrobeButton* tab, int32_t x, int32_t y,
                    int32_t width, uint32_t format, int32_t font, uint32_t colour) {
  const char* text = tab != nullptr ? tab->TooltipText() : nullptr;
  if (text == nullptr) return;
  label = ui::TextLabel(text, x, y, width, 0, format, ui::kLabelFixedWidth);
  label.SetFont(font);
  label.SetColour(colour, 0);
  label.Draw(dc);
}

// Unlike LoadBattleArt, this can return a bitmap that failed to load, so the caller must test it.
// The key index is set explicitly after the pixels are copied.
std::unique_ptr<ui::DibBitmap> CopyOfPicture(const ui::DibBitmap& bitmap) {
  auto copy = ui::DibBitmap::ConstructBlankLike(bitmap.Width(), bitmap.AbsHeight(), &bitmap);
  if (ui::IsLoaded(copy.get())) {
    ui::DibBitmap::CopyTo(&bitmap, copy.get(), 0, 0, 0, 0, 0, 0);
    copy->SetKeyIndex(bitmap.KeyIndex());
  }
  return copy;
}

}  // namespace qor::dialogs
