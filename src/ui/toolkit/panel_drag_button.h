// A picture button the player can drag to another place inside a rectangle of its parent, and that can
// report its command on a double click instead of a click (PanelDragButton): the galaxy window's stand-in
// for its hidden legend panel. Main thread only.
#pragma once

#include <cstdint>

#include "ui/toolkit/qor_strobe_button.h"

namespace qor::ui {

// Mode bits.
inline constexpr int32_t kPanelDraggable = 0x1;
inline constexpr int32_t kPanelDoubleClick = 0x2;

class PanelDragButton : public QorStrobeButton {
 public:
  // Bounds in the parent's client area; a left or top of 0 means none.
  PanelDragButton(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent, int32_t id,
                  uint16_t up_id, uint16_t down_id, DibBitmap* background, int32_t bounds_left, int32_t bounds_top,
                  int32_t bounds_right, int32_t bounds_bottom, int32_t mode);
  ~PanelDragButton() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  // Moves a drop point that would leave the bounds back inside them.
  void ClampToBounds(int32_t& x, int32_t& y) const;

  int32_t Mode() const { return mode_; }
  bool Dragging() const { return dragging_ != 0; }
  const RECT& Bounds() const { return bounds_; }
  // The owner moves the limits when its layout changes.
  void SetBounds(const RECT& bounds) { bounds_ = bounds; }
  const RECT& Frame() const { return frame_; }
  DibBitmap* BackgroundBitmap() const { return background_bitmap_; }

 private:
  void OnMouseMove(WPARAM wParam, int32_t x, int32_t y);
  void Drop();
  // The frame outline in the parent's window, XOR-ed so a second draw erases it.
  void DrawFrame(HDC dc, const RECT& frame) const;
  HDC BeginFrameDraw(minwin::HGDIOBJ& pen, minwin::HGDIOBJ& brush, int32_t& rop) const;
  void RestoreDragDc(HDC dc, minwin::HGDIOBJ pen, minwin::HGDIOBJ brush, int32_t rop) const;

  int32_t mode_ = 0;
  int32_t dragging_ = 0;
  RECT bounds_{};
  RECT frame_{};
  int32_t press_x_ = 0;
  int32_t press_y_ = 0;
  DibBitmap* background_bitmap_ = nullptr;
};

}  // namespace qor::ui
