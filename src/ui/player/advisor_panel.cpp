// The legend panel: its layouts, its page and its picture over the map.
#include "ui/player/advisor_panel.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/base/text_ref.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/classic_resources.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::player {

namespace {

// Draws a page of pictures and labels over a dimmed piece of the map, in a small window that can
// be dragged. CreateControls turns the display kind into a layout id, has BuildPage draw that
// layout once onto page_, and then makes a composition bitmap of the window's final size. Paint
// starts from the owner's map: it copies the part under the panel into the composition, dims it
// through remap_ and lays the page and frame on top. Page and composition are modelled on the
// owner's map bitmap, so without a loaded one neither is made and Paint draws nothing.
constexpr int32_t kStrategyScreens = 7;
constexpr uint32_t kStyle = 0x56000000u;
constexpr uint32_t kVisible = 0x10000000u;
constexpr int32_t kCompositionId = 1;
constexpr uint16_t kCloseUp = 10108;
constexpr uint16_t kCloseDown = 10109;
constexpr uint16_t kTextItem = 3;

struct LayoutOfKind {
  int32_t kind;
  int32_t layout;
};
// Kind 0x11 is absent because its layout also depends on the side; PanelLayoutId answers it before
// searching here.
constexpr std::array<LayoutOfKind, 22> kLayouts{{
    {0x12, 11600}, {0x21, 11601}, {0x22, 11602}, {0x30, 10201}, {0x43, 11603}, {0x44, 11604}, {0x51, 10188},
    {0x52, 10189}, {0x53, 10190}, {0x54, 10191}, {0x61, 10192}, {0x62, 10193}, {0x63, 10194}, {0x64, 10195},
    {0x65, 11605}, {0x66, 11606}, {0x67, 11607}, {0x71, 10196}, {0x72, 10197}, {0x73, 10198}, {0x74, 10199},
    {0x75, 10200},
}};

// Each channel c becomes c / 6 + 50: the map stays recognisable but recedes behind the page.
uint32_t DimMapColour(uint32_t colour) {
  uint32_t result = 0;
  // A channel ends up between 50 and 92, so none spills into the next: white 0xFFFFFF becomes
  // 0x5C5C5C and black 0x323232. The top byte comes out as 0.
  for (int shift = 0; shift < 24; shift += 8) result |= (((colour >> shift) & 0xFF) / 6 + 50) << shift;
  return result;
}

// Low byte first, so the bytes 10 27 (hex) give 0x2710. Both bytes must lie inside the resource: a
// lone last byte also reads as 0.
uint16_t WordAt(std::span<const uint8_t> bytes, size_t offset) {
  if (offset + 1 >= bytes.size()) return 0;
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint8_t ByteAt(std::span<const uint8_t> bytes, size_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }

}  // namespace

// Red 255, green 128, blue 0 gives 0x020080FF. The 0x02 makes GDI look the colour up in the
// palette of the device context, which is why DrawItems selects the game palette before drawing
// text.
uint32_t PanelItem::Colour() const {
  return 0x02000000u | static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(green) << 8 | red;
}

// Four header words put the first item at byte 8. An item cut off by the resource's end is still
// kept, with 0 in the fields it lost.
PanelLayout ReadPanelLayout(std::span<const uint8_t> bytes) {
  PanelLayout layout;
  layout.width = WordAt(bytes, 0);
  layout.height = WordAt(bytes, 2);
  layout.bitmap_slot = WordAt(bytes, 4);
  layout.text_slot = WordAt(bytes, 6);
  // Every item takes at least two bytes, so the walk ends at the resource's end.
  for (size_t at = 8; at < bytes.size();) {
    PanelItem item;
    item.kind = WordAt(bytes, at);
    // WordAt also gives 0 when fewer than two bytes remain, so a layout without a closing 0 can
    // stop here too.
    if (item.kind == 0) break;
    if (item.kind == 1 || item.kind == 2 || item.kind == kTextItem) {
      item.x = WordAt(bytes, at + 2);
      item.y = WordAt(bytes, at + 4);
      item.id = WordAt(bytes, at + 6);
    }
    if (item.kind == kTextItem) {
      // A text item takes 16 bytes, its three colour values standing two bytes apart. One that
      // starts at byte 8 puts the next item at 24.
      item.font_slot = WordAt(bytes, at + 8);
      item.red = ByteAt(bytes, at + 10);
      item.green = static_cast<uint8_t>(WordAt(bytes, at + 12));
      item.blue = ByteAt(bytes, at + 14);
      at += 16;
    } else if (item.kind == 1 || item.kind == 2) {
      at += 8;
    } else {
      // The length of an unknown kind cannot be told, so the walk moves on one word and tries that
      // as a kind.
      at += 2;
      continue;
    }
    layout.items.push_back(item);
  }
  return layout;
}

// A side other than 2 takes 10183. On 0 CreateControls leaves out page, frame and close button.
int32_t PanelLayoutId(int32_t kind, int32_t side) {
  if (kind == 0x11) return side == 2 ? 10184 : 10183;
  for (const LayoutOfKind& entry : kLayouts) {
    if (entry.kind == kind) return entry.layout;
  }
  return 0;
}

AdvisorPanel::AdvisorPanel(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                           map::GalaxyWindow* owner, int32_t window_id, int32_t kind)
    : ui::QorGameWindow(module, x, y, width, height, owner, ui::kStrategyTextSlot, kStrategyScreens, 0, window_id,
                        kStyle & ~kVisible, ui::kDialogMovable, 0, 0),
      kind_(kind),
      owner_(owner) {
  if (owner != nullptr) SetDragArea(owner->MapRect(), owner->Handle());
}

AdvisorPanel::~AdvisorPanel() {
  // remap_ is freed as soon as this body ends, before the base class is destroyed, so the
  // composition must let go of the table first.
  if (composition_ != nullptr) composition_->SetRemapTable(nullptr);
}

ui::LRESULT AdvisorPanel::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  // A panel dragged to a new place samples the map beneath it again.
  if (message == minwin::WM_LBUTTONUP) minwin::InvalidateRect(Handle(), nullptr, 0);
  // Invalidating only marks the window. The repaint comes after the base class has handled the
  // release, and Paint then asks for the position afresh.
  return ui::QorGameWindow::WindowProc(message, wParam, lParam);
}

void AdvisorPanel::CreateControls() {
  const int32_t layout = PanelLayoutId(kind_, owner_ != nullptr ? owner_->Side() : 1);
  // The page comes first: it may give the window its size, which the composition takes.
  if (layout != 0) BuildPage(layout);
  MakeComposition();
  if (layout == 0) return;
  const ui::HMODULE art = ui::QorApp::ResourceModuleIfRunning(kStrategyScreens);
  BuildBorderFrame(art, 10105, 10106, 10107, 10104, 10101, 10100, 10103, 10102);
  // In the corner of the window as the page sized it.
  const auto button = ui::DibBitmap::ConstructFromResourceId(art, kCloseUp, ui::kBitmapFromResource);
  // The bitmap above is loaded only to be measured: with a client width of 180 and a button 20
  // wide, x is 157.
  AddStrobeButton(ClientWidth() - button->Width() - 3, 3, kCloseUp, kCloseDown, kCloseButton, 0, 0, 0, 0, 0, 0, true);
}

void AdvisorPanel::MakeComposition() {
  ui::DibBitmap* map = owner_ != nullptr ? owner_->Background() : nullptr;
  if (map == nullptr || !map->IsLoaded() || Handle() == 0) return;
  const ui::HDC dc = minwin::GetDC(Handle());
  auto composition = ui::DibBitmap::ConstructDibSectionLike(ClientWidth(), ClientHeight(), map, dc);
  minwin::ReleaseDC(Handle(), dc);
  remap_ = ui::DibBitmap::BuildColourRemap(composition.get(), &DimMapColour);
  // Ownership moves away in the next call, so the plain pointer is taken first. It becomes
  // composition_ only if that call succeeds; otherwise composition_ stays null and Paint returns
  // at once.
  ui::DibBitmap* kept = composition.get();
  if (ShowBackgroundBitmap(std::move(composition), kCompositionId) == 0) {
    remap_.reset();
    return;
  }
  composition_ = kept;
}

bool AdvisorPanel::BuildPage(int32_t layout_id) {
  const std::span<const uint8_t> bytes = FindRcData(kStrategyScreens, layout_id);
  ui::DibBitmap* map = owner_ != nullptr ? owner_->Background() : nullptr;
  if (bytes.empty() || map == nullptr || !map->IsLoaded()) return false;
  const PanelLayout layout = ReadPanelLayout(bytes);
  // One side too large is enough for the window to take both page sizes: 180 by 240 with a page of
  // 170 by 300 becomes 170 by 300.
  if (layout.width < ClientWidth() || layout.height < ClientHeight()) {
    minwin::SetWindowPos(Handle(), 0, 0, 0, layout.width, layout.height,
                         minwin::SWP_NOMOVE | minwin::SWP_NOZORDER | minwin::SWP_NOACTIVATE);
  }
  if (layout.width == 0 || layout.height == 0) return false;
  const ui::HDC dc = minwin::GetDC(Handle());
  page_ = ui::DibBitmap::ConstructDibSectionLike(layout.width, layout.height, map, dc);
  minwin::ReleaseDC(Handle(), dc);
  if (!page_->IsLoaded()) {
    page_.reset();
    return false;
  }
  // Whatever the items leave at the key index is transparent when Paint copies the page, so the
  // dimmed map shows through.
  ui::DibBitmap::FillRect(page_.get(), 0, 0, layout.width, layout.height, page_->KeyIndex());
  DrawItems(layout);
  return true;
}

void AdvisorPanel::DrawItems(const PanelLayout& layout) {
  const ui::HMODULE art = ui::QorApp::ResourceModuleIfRunning(layout.bitmap_slot);
  const ui::HDC dc = minwin::CreateCompatibleDC(0);
  // Labels draw through this device context, while bitmaps are copied straight into page_; both
  // reach the same pixels. Items go on in layout order, so later ones cover earlier ones.
  const minwin::HGDIOBJ previous = minwin::SelectObject(dc, static_cast<minwin::HGDIOBJ>(page_->DibSectionHandle()));
  const ui::HPALETTE palette = ui::Toolkit().game_palette;
  const ui::HPALETTE previous_palette = palette != 0 ? minwin::SelectPalette(dc, palette, 0) : 0;
  for (const PanelItem& item : layout.items) {
    if (item.id == 0) continue;
    if (item.kind != kTextItem) {
      const auto bitmap = ui::DibBitmap::ConstructFromResourceId(art, item.id, ui::kBitmapFromResource);
      ui::DibBitmap::CopyTransparent(bitmap.get(), page_.get(), item.x, item.y);
      continue;
    }
    const TextRef text = static_cast<TextRef>(static_cast<uint32_t>(layout.text_slot) << 16 | item.id);
    // A label at y 1 is a heading: as wide as the page and centred on it.
    const bool heading = item.y == 1;
    auto label = ui::TextLabel::ConstructFromTextRef(text, heading ? 0 : item.x, item.y, heading ? layout.width : 0,
                                                     0, heading ? minwin::DT_CENTER : 0,
                                                     heading ? ui::kLabelFixedWidth : 0);
    label->SetFont(item.font_slot);
    label->SetColour(item.Colour(), 0);
    label->Draw(dc);
  }
  if (palette != 0) minwin::SelectPalette(dc, previous_palette, 0);
  // GDI wants the page's bitmap out of the device context before the context is deleted.
  minwin::SelectObject(dc, previous);
  minwin::DeleteDC(dc);
}

void AdvisorPanel::Paint(ui::HDC dc) {
  if (composition_ == nullptr) return;
  const minwin::POINT here = ui::PositionInParent(*this);
  const int32_t width = composition_->Width();
  const int32_t height = composition_->AbsHeight();
  // A panel at (40, 60) takes the map from (40, 60) on. A negative position is raised to 0, so
  // copying never starts outside the map's left or top edge.
  ui::DibBitmap::CopyTo(owner_->Background(), composition_, 0, 0, std::max(0, static_cast<int32_t>(here.x)),
                        std::max(0, static_cast<int32_t>(here.y)), width, height);
  // Dimming must come before the page and frame are copied, or they would be dimmed as well.
  ui::DibBitmap::ApplyColourRemap(composition_, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  if (page_ != nullptr) ui::DibBitmap::CopyTransparent(page_.get(), composition_, 0, 0);
  if (FrameBitmap() != nullptr) ui::DibBitmap::CopyTransparent(FrameBitmap(), composition_, 0, 0);
  ui::DibBitmap::DrawToDc(composition_, dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
}

void AdvisorPanel::OnCommand(ui::WPARAM wParam, ui::LPARAM /*lParam*/) {
  // The low word of wParam carries the control's id.
  if ((wParam & 0xFFFF) == kCloseButton) Close();
}

}  // namespace qor::player
