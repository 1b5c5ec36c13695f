// The galaxy screen's legend of a map display mode (AdvisorPanel): a movable child window over the map that
// shows a page composed from an RCDATA layout of the strategy-screens library on a dimmed copy of the map
// beneath, inside a bitmap frame, with a close button. Layouts are outside data: they are read only up to
// the resource's end, a word past it counting as 0. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ui/toolkit/qor_game_window.h"

namespace qor::map {
class GalaxyWindow;
}

namespace qor::player {

// One item of a panel layout: kinds 1 and 2 a bitmap (x, y, id), 3 a text (x, y, id, font, colour).
struct PanelItem {
  uint16_t kind = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t id = 0;
  uint16_t font_slot = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  // 0x02000000 | blue << 16 | green << 8 | red: a palette-relative colour.
  uint32_t Colour() const;
};

struct PanelLayout {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t bitmap_slot = 0;
  uint16_t text_slot = 0;
  // Up to kind 0 or the resource's end; items of other kinds are skipped, not kept.
  std::vector<PanelItem> items;
};

PanelLayout ReadPanelLayout(std::span<const uint8_t> bytes);
// The layout of a display mode (kind 0x11 by side: 1 gives 10183, 2 gives 10184); 0 for a kind without one.
int32_t PanelLayoutId(int32_t kind, int32_t side);

class AdvisorPanel : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWindowId = 67;
  static constexpr int32_t kWidth = 180;
  static constexpr int32_t kHeight = 240;
  static constexpr int32_t kCloseButton = 1;

  // Created hidden; it may be dragged within the owner's map.
  AdvisorPanel(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, map::GalaxyWindow* owner,
               int32_t window_id, int32_t kind);
  ~AdvisorPanel() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void CreateControls() override;
  // The map under the panel, dimmed, then the page and the frame over it.
  void Paint(ui::HDC dc) override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  // Reads the layout from the strategy-screens library; a window wider or taller than its page takes the
  // page's size. Without the layout there is no page. Answers whether the page was made.
  bool BuildPage(int32_t layout_id);

  int32_t Kind() const { return kind_; }
  ui::DibBitmap* Page() const { return page_.get(); }
  ui::DibBitmap* Composition() const { return composition_; }

 private:
  void MakeComposition();
  void DrawItems(const PanelLayout& layout);

  int32_t kind_ = 0;
  map::GalaxyWindow* owner_ = nullptr;
  std::unique_ptr<uint8_t[]> remap_;
  std::unique_ptr<ui::DibBitmap> page_;
  ui::DibBitmap* composition_ = nullptr;  // the window's background
};

}  // namespace qor::player
