/*
 * Composes, paints and palette-manages a child window that shows one picture, and keeps the sorted
 * rectangles used for hit tests. ComposeBackground merges a bitmap, over the base picture if there
 * is one, into background_, and WM_PAINT draws that before calling the Paint hook. Text drawn by
 * DrawStringIntoBackground goes into the stored bitmaps rather than onto the screen. Drawing uses
 * the toolkit's shared game palette, which each routine selects and then puts back.
 */
#include "ui/toolkit/game_window_object.h"

#include <tuple>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/message_delivery.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/toolkit_state.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kFixedStyle = 0x46000000;

}  // namespace

GameWindowObject::GameWindowObject(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                   QorWindow* parent, std::unique_ptr<DibBitmap> background, uint32_t extra_style)
    : QorWindow(module, "GAME_WINDOW_OBJECT", extra_style | kFixedStyle, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr, nullptr, 0, 0),
      background_(std::move(background)) {}

GameWindowObject::~GameWindowObject() {
  // A popup menu this window opened goes with it: it names this window as its owner, and nothing else would
  // delete it (a run ended by a signal with the order menu open left it behind).
  if (const PopupMenuState* menus = Toolkit().popup_menus.get();
      menus != nullptr && menus->open != nullptr && menus->open->Parent() == this) {
    ClosePopupMenu();
  }
  background_.reset();
  base_.reset();
}

void GameWindowObject::OnIdle() {}
void GameWindowObject::ReservedHook() {}
int32_t GameWindowObject::ReservedQuery() { return 0; }
void GameWindowObject::Paint(HDC dc) { (void)dc; }

// Maps the game palette onto the display and returns how many entries changed, 0 on failure. A
// change makes earlier pixels show wrong colours, so the whole window is then repainted.
LRESULT GameWindowObject::RealizeOwnPalette() {
  const HDC dc = minwin::GetDC(Handle());
  const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  const uint32_t realized = minwin::RealizePalette(dc);
  // GDI_ERROR is a huge unsigned value, so it is turned into 0 before the count is tested and
  // returned.
  const auto count = static_cast<int32_t>(realized == minwin::GDI_ERROR ? 0 : realized);
  minwin::SelectPalette(dc, previous, 0);
  if (count > 0) minwin::InvalidateRect(Handle(), nullptr, 1);
  minwin::ReleaseDC(Handle(), dc);
  return count;
}

LRESULT GameWindowObject::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      PaintBackground(dc);
      Paint(dc);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_DESTROY:
      return 0;
    // Reports the background as erased: WM_PAINT draws the picture itself, and an erase before it
    // would flicker.
    case minwin::WM_ERASEBKGND:
      return 1;
    case minwin::WM_CTLCOLORBTN:
      return static_cast<LRESULT>(minwin::GetStockObject(minwin::NULL_BRUSH));
    case minwin::WM_PALETTECHANGED:
      minwin::InvalidateRect(Handle(), nullptr, 1);
      // The system sends this message to top-level windows, so direct children hear of it only if
      // it is passed on by hand.
      for (HWND child = minwin::GetWindow(Handle(), minwin::GW_CHILD); child != 0;
           child = minwin::GetWindow(child, minwin::GW_HWNDNEXT)) {
        minwin::SendMessageA(child, minwin::WM_PALETTECHANGED, wParam, lParam);
      }
      // wParam names the window that caused the change. Realizing again in answer to its own
      // change could set off another round of the same message.
      if (static_cast<HWND>(wParam) == Handle()) return 0;
      return RealizeOwnPalette();
    case minwin::WM_QUERYNEWPALETTE:
      return RealizeOwnPalette();
    default:
      return QorWindow::WindowProc(message, wParam, lParam);
  }
}

void GameWindowObject::PaintBackground(HDC dc) {
  const HPALETTE palette = Toolkit().game_palette;
  if (background_ == nullptr || !background_->IsLoaded() || palette == 0) return;
  const HPALETTE previous = minwin::SelectPalette(dc, palette, 0);
  DibBitmap::DrawToDc(background_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
  minwin::SelectPalette(dc, previous, 0);
}

void GameWindowObject::PaintBackgroundRect(HDC dc, const RECT& rect) {
  if (background_ == nullptr || !background_->IsLoaded()) return;
  // Without a realized game palette the picture goes down in its own colours: left out, whatever the part
  // showed before (old text among it) would stay under what is drawn next.
  const HPALETTE palette = Toolkit().game_palette;
  const HPALETTE previous = palette != 0 ? minwin::SelectPalette(dc, palette, 0) : 0;
  DibBitmap::DrawToDc(background_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, rect.left, rect.top, rect.left,
                      rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (palette != 0) minwin::SelectPalette(dc, previous, 0);
}

void GameWindowObject::ComposeBackground(std::unique_ptr<DibBitmap> bitmap, int32_t source_x, int32_t source_y) {
  const HDC dc = minwin::GetDC(Handle());
  if (background_ == nullptr) {
    // With neither a background nor a bitmap there is nothing to make, and the window stays
    // without a picture.
    if (bitmap != nullptr) {
      // The new section takes its format from the base picture when there is one, because that is
      // what gets copied into it first.
      const DibBitmap* model = base_ != nullptr ? base_.get() : bitmap.get();
      auto made = DibBitmap::ConstructDibSectionLike(ClientWidth(), ClientHeight(), model, dc);
      // A background that cannot be made leaves the window without one rather than failing the screen.
      if (made->IsLoaded()) background_ = std::move(made);
    }
  } else if (bitmap == nullptr) {
    background_.reset();
  }
  // Without a base the bitmap is copied as it is. With one, the base is laid down afresh from the
  // source point and the bitmap goes over it with its transparent pixels left out, so what an
  // earlier call composed is covered.
  if (background_ != nullptr && bitmap != nullptr) {
    if (base_ == nullptr) {
      DibBitmap::CopyTo(bitmap.get(), background_.get(), 0, 0, 0, 0, 0, 0);
    } else {
      DibBitmap::CopyTo(base_.get(), background_.get(), 0, 0, source_x, source_y, 0, 0);
      DibBitmap::CopyTransparent(bitmap.get(), background_.get(), 0, 0);
    }
  }
  minwin::ReleaseDC(Handle(), dc);
}

void GameWindowObject::ComposeBackgroundFitted(std::unique_ptr<DibBitmap> bitmap, int32_t source_x,
                                               int32_t source_y) {
  // A null bitmap skips the remake, since ComposeBackground is about to drop the background
  // anyway.
  if (bitmap != nullptr && background_ != nullptr &&
      (background_->Width() != ClientWidth() || background_->AbsHeight() != ClientHeight())) {
    const DibBitmap* model = base_ != nullptr && base_.get() != background_.get() ? base_.get() : bitmap.get();
    const HDC dc = minwin::GetDC(Handle());
    auto made = DibBitmap::ConstructDibSectionLike(ClientWidth(), ClientHeight(), model, dc);
    minwin::ReleaseDC(Handle(), dc);
    // Only the contents are exchanged, so a pointer obtained from Background() still names the
    // live object. If the new section cannot be made, the old background stays in use at its old
    // size.
    if (made->IsLoaded()) background_->Swap(*made);
  }
  ComposeBackground(std::move(bitmap), source_x, source_y);
}

bool GameWindowObject::DrawStringIntoBackground(uint32_t string_id, RECT rect, int32_t font_slot, uint32_t colour,
                                                uint32_t format) {
  char text[255] = {};
  LoadDialogString(string_id, text, sizeof text);
  if (text[0] == '\0') return false;
  // Text drawn into the base picture appears only once a later ComposeBackground copies the base
  // into the background; without a base it goes straight into the background. Nothing is
  // invalidated here, so the caller has to cause the repaint.
  DibBitmap* target = base_ != nullptr ? base_.get() : background_.get();
  if (target == nullptr) return false;
  const HDC window_dc = minwin::GetDC(Handle());
  const HDC memory = minwin::CreateCompatibleDC(window_dc);
  // The window's DC serves only as the model for the memory DC and can go back at once.
  minwin::ReleaseDC(Handle(), window_dc);
  if (memory == 0) return false;
  const minwin::HGDIOBJ old_bitmap = minwin::SelectObject(memory, target->DibSectionHandle());
  const HPALETTE old_palette = minwin::SelectPalette(memory, Toolkit().game_palette, 0);
  const minwin::HGDIOBJ old_font = minwin::SelectObject(memory, QorApp::GetFont(font_slot));
  minwin::SetTextColor(memory, colour);
  minwin::SetBkMode(memory, minwin::TRANSPARENT);
  minwin::DrawTextA(memory, text, -1, &rect, format);
  // The earlier objects go back in before the DC is deleted, so the target's bitmap and the shared
  // font are no longer selected anywhere.
  minwin::SelectObject(memory, old_font);
  minwin::SelectPalette(memory, old_palette, 0);
  minwin::SelectObject(memory, old_bitmap);
  minwin::DeleteDC(memory);
  return true;
}

void HotSpotList::Insert(std::unique_ptr<IndexedRectNode> node) {
  if (node == nullptr) return;
  // The new node is placed before the first one that sorts after it, which puts it behind its
  // equals. With the same left edge, a rectangle ending at 50 comes before one ending at 90, so
  // HitTest prefers the narrower where both hold the point.
  const auto order = [](const IndexedRectNode& n) { return std::make_tuple(n.left, n.right, n.top, n.bottom); };
  auto at = nodes_.begin();
  while (at != nodes_.end() && !(order(*node) < order(**at))) ++at;
  nodes_.insert(at, std::move(node));
}

const IndexedRectNode* HotSpotList::HitTest(int32_t x, int32_t y) const {
  for (const auto& node : nodes_) {
    // All four edges count as inside: left 10 and right 19 cover ten columns, unlike PtInRect,
    // which leaves out the right and bottom edges.
    if (node->left <= x && x <= node->right && node->top <= y && y <= node->bottom) return node.get();
  }
  return nullptr;
}

}  // namespace qor::ui
