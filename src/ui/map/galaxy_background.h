// The strategic screen's picture at any window width: the side's frame bitmap (made for 640 pixels) keeps
// its left part at the left edge, its right part at the right edge and its middle over the centred galaxy
// picture, and the gaps are filled with repeated or mirrored columns of the two bitmaps. The galaxy window
// composes it at creation, on every resize and on every change of the map view. Main thread only.
#pragma once

#include <cstdint>

#include "ui/toolkit/dib_bitmap.h"

namespace qor::map {

// Where the galaxy picture sits for a side, before the centring offset.
inline constexpr int32_t kGalaxyPictureX[2] = {84 - 63, 84};
inline constexpr int32_t kGalaxyPictureY[2] = {25, 27};

struct MapPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The pixel of the galaxy picture that a map position (x low 16 bits, y high, both signed, in 1/1024 of the
// map) falls on: the picture maps 1024 units onto 607 columns and 437 rows. A system's icon has its corner
// there.
MapPoint GalaxyPicturePoint(int32_t position);
// A system's map icons and markers are this many pixels square.
inline constexpr int32_t kSystemIconSize = 17;

// Composes onto `background` (as wide as the window or the frame, whichever is wider, and as high as the
// frame): the galaxy picture (may be empty), its mirrored margins and the stretched frame of the side.
class GalaxyBackground {
 public:
  GalaxyBackground(ui::DibBitmap& background, const ui::DibBitmap& frame, const ui::DibBitmap* galaxy, int32_t side);

  void Compose();
  // Copies the frame's rows [top, bottom) onto the background, keyed: columns 0..left-1 at the left edge,
  // left..right-1 shifted by the centring offset, the rest at the right edge; each gap gets the column
  // `*_from` repeated (period 1), a ping-pong over `period` columns from it (period above 1), or nothing
  // (period 0).
  void StretchFrameRows(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t fill_left_from,
                        int32_t fill_left_period, int32_t fill_right_from, int32_t fill_right_period);

  // (background width - frame width) / 2.
  int32_t CentringOffset() const { return offset_; }

 private:
  void CopyGalaxy();
  void FillGalaxyMargins();
  void CopyFrameColumn(int32_t source_column, int32_t x, int32_t top, int32_t rows);

  ui::DibBitmap& background_;
  const ui::DibBitmap& frame_;
  const ui::DibBitmap* galaxy_;
  int32_t side_index_ = 0;
  int32_t offset_ = 0;
};

// The column of a ping-pong run over `count` columns at step `step` from its start: 0, 1, ..., count - 1,
// count - 2, ..., 1, 0, 1, ...; always 0 for a run of one column.
int32_t PingPongColumn(int32_t step, int32_t count);

}  // namespace qor::map
