// Status bars: a small child window showing a value against a maximum as a filled rectangle over a back
// rectangle, with optional tick lines at a fixed step. QorwinStatusBar paints straight into its window;
// BitmapStatusBar paints through an off-screen bitmap in the game palette, horizontally or vertically and
// from either end. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "minwin/win32_types.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

// The style a BitmapStatusBar is made with: a visible child clipped by its siblings.
inline constexpr uint32_t kBitmapStatusBarStyle = 0x54000000;

class QorwinStatusBar : public QorWindow {
 public:
  QorwinStatusBar(int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent, minwin::COLORREF fill,
                  minwin::COLORREF back, uint32_t style);
  ~QorwinStatusBar() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  // Each stores and repaints the whole bar.
  void SetRange(uint32_t maximum, uint32_t tick_step);
  void SetValue(uint32_t value);
  // A new colour replaces the tick pen (black until one is set).
  void SetTickColour(minwin::COLORREF colour);

  uint32_t Maximum() const { return maximum_; }
  uint32_t Value() const { return value_; }
  uint32_t TickStep() const { return tick_step_; }
  minwin::COLORREF FillColour() const { return fill_colour_; }
  minwin::COLORREF BackColour() const { return back_colour_; }
  minwin::COLORREF TickColour() const { return tick_colour_; }

 protected:
  // The back rectangle, the fill from the left and the vertical ticks, for a client of width x height.
  void DrawHorizontal(HDC dc, int32_t width, int32_t height) const;
  void DrawBack(HDC dc, int32_t width, int32_t height) const;
  // Lines at t x extent / maximum for t = 0, step, ... below the maximum: vertical ones for a bar that
  // fills across, horizontal ones for one that fills down.
  void DrawTicks(HDC dc, int32_t width, int32_t height, bool across) const;
  void FillRectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) const;

 private:
  // With the null pen: a right and bottom edge of one past the last pixel filled.
  static void PaintRectangle(HDC dc, minwin::HBRUSH brush, int32_t left, int32_t top, int32_t right, int32_t bottom);
  void Invalidate();

  uint32_t maximum_ = 100;
  uint32_t value_ = 0;
  uint32_t tick_step_ = 0;
  minwin::COLORREF fill_colour_ = 0;
  minwin::COLORREF back_colour_ = 0;
  minwin::COLORREF tick_colour_ = 0;
  minwin::HBRUSH fill_brush_ = 0;
  minwin::HBRUSH back_brush_ = 0;
  minwin::HPEN tick_pen_ = 0;
};

class BitmapStatusBar : public QorwinStatusBar {
 public:
  static constexpr int32_t kHorizontal = 0;
  static constexpr int32_t kVertical = 1;
  // Directions: from the left or top, from the right or bottom.
  static constexpr int32_t kFromStart = 0;
  static constexpr int32_t kFromEnd = 1;

  // With an overlay the bar keeps a copy of it, takes its width and its height - 1 and lays the copy over
  // every paint.
  BitmapStatusBar(int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent, minwin::COLORREF fill,
                  minwin::COLORREF back, const DibBitmap* overlay, int32_t orientation, int32_t direction);
  ~BitmapStatusBar() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  int32_t Orientation() const { return orientation_; }
  int32_t Direction() const { return direction_; }
  const DibBitmap* Overlay() const { return overlay_.get(); }

 private:
  void Paint();
  void Compose(HDC dc, int32_t width, int32_t height) const;
  // Takes the overlay on once the window exists.
  void AdoptOverlay();
  int32_t RealiseInWindow();

  const DibBitmap* overlay_source_ = nullptr;
  std::unique_ptr<DibBitmap> overlay_;
  std::unique_ptr<DibBitmap> overlay_section_;
  int32_t orientation_ = kHorizontal;
  int32_t direction_ = kFromStart;
};

}  // namespace qor::ui
