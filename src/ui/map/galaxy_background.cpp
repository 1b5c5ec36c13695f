/*
 * Builds the strategic screen's backdrop on a bitmap the caller owns. Compose lays the galaxy
 * picture down first, then its mirrored margins, then the keyed frame over both, so the frame's
 * key-coloured pixels let the galaxy show through. Two band tables, one per side, cut the frame
 * into row ranges; StretchFrameRows splits each range into left, middle and right parts and fills
 * the gaps between them. The offset worked out in the constructor shifts the galaxy and the
 * frame's middle alike, which keeps them aligned.
 */
#include "ui/map/galaxy_background.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace qor::map {

namespace {

constexpr int32_t kMirroredColumns = 64;

// One run of frame rows with its two cut columns and the fill of each gap. A period of 0 leaves
// the gap to the galaxy and its margins. In side 1's last band, 55 with period 16 sweeps columns
// 55 to 70 and back.
struct Band {
  int32_t top, bottom, left, right, fill_left_from, fill_left_period, fill_right_from, fill_right_period;
};

constexpr int32_t kToFrameBottom = 0x7FFFFFFF;

constexpr Band kSide1Bands[] = {
    {0, 40, 78, 560, 78, 1, 560, 1},
    {40, 390, 75, 530, 0, 0, 0, 0},
    {390, kToFrameBottom, 75, 530, 55, 16, 506, 24},
};
constexpr Band kSide2Bands[] = {
    {0, 40, 128, 590, 128, 1, 590, 1},
    {40, 400, 120, 590, 0, 0, 0, 0},
    {400, 422, 140, 590, 140, 1, 590, 1},
};
// Side 2's rows from here down each move the left edge one column further left, down to column 71.
constexpr int32_t kSide2SlopeTop = 422;
// Row 422 starts at column 130 and row 481 reaches 71, where the edge then stays.
constexpr int32_t kSide2SlopeStart = 130;
constexpr int32_t kSide2SlopeEnd = 71;

}  // namespace

// The step must not be negative, or the remainder would be too. With 4 columns the period is 6, so
// steps 0 to 6 give 0, 1, 2, 3, 2, 1, 0. The early return also avoids a remainder by zero.
int32_t PingPongColumn(int32_t step, int32_t count) {
  if (count <= 1) return 0;
  const int32_t period = 2 * count - 2;
  const int32_t phase = step % period;
  return phase < count ? phase : period - phase;
}

GalaxyBackground::GalaxyBackground(ui::DibBitmap& background, const ui::DibBitmap& frame,
                                   const ui::DibBitmap* galaxy, int32_t side)
    : background_(background), frame_(frame), galaxy_(galaxy), side_index_(side == 2 ? 1 : 0) {
  // A background of 1024 with a frame of 640 gives 192. An odd difference leaves its spare column
  // to the right gap.
  offset_ = std::max(0, (background.Width() - frame.Width()) / 2);
}

void GalaxyBackground::Compose() {
  if (!background_.IsLoaded() || !frame_.IsLoaded()) return;
  CopyGalaxy();
  if (background_.Width() > frame_.Width()) FillGalaxyMargins();
  const int32_t frame_height = frame_.AbsHeight();
  for (const Band& band : side_index_ == 0 ? std::span<const Band>(kSide1Bands) : std::span<const Band>(kSide2Bands)) {
    StretchFrameRows(band.top, std::min(band.bottom, frame_height), band.left, band.right, band.fill_left_from,
                     band.fill_left_period, band.fill_right_from, band.fill_right_period);
  }
  if (side_index_ == 1) {
    const int32_t right = frame_.Width();
    for (int32_t row = kSide2SlopeTop; row < frame_height; ++row) {
      const int32_t left = std::max(kSide2SlopeEnd, kSide2SlopeStart - (row - kSide2SlopeTop));
      // With the right cut at the frame's full width there is no right part, so the frame's last
      // column repeats out to the background's edge.
      StretchFrameRows(row, row + 1, left, right, left, 1, right - 1, 1);
    }
  }
}

void GalaxyBackground::CopyGalaxy() {
  if (galaxy_ == nullptr || !galaxy_->IsLoaded()) return;
  ui::DibBitmap::CopyTo(galaxy_, &background_, offset_ + kGalaxyPictureX[side_index_], kGalaxyPictureY[side_index_],
                        0, 0, 0, 0);
}

void GalaxyBackground::FillGalaxyMargins() {
  // A galaxy bitmap that failed to load has no columns to mirror.
  if (galaxy_ == nullptr || !galaxy_->IsLoaded() || galaxy_->Width() <= 0) return;
  const int32_t width = galaxy_->Width();
  const int32_t height = galaxy_->AbsHeight();
  const int32_t mirrored = std::min(width, kMirroredColumns);
  const int32_t left_edge = offset_ + kGalaxyPictureX[side_index_];
  const int32_t top = kGalaxyPictureY[side_index_];
  // Column 0 is doubled at the seam so the margin reads as a reflection. For side 1 with offset
  // 192 the picture starts at 213: x 212 takes column 0, x 149 column 63, and x 148 turns back to
  // 62.
  for (int32_t x = left_edge - 1, step = 0; x >= 0; --x, ++step) {
    ui::DibBitmap::CopyTo(galaxy_, &background_, x, top, PingPongColumn(step, mirrored), 0, 1, height);
  }
  for (int32_t x = left_edge + width, step = 0; x < background_.Width(); ++x, ++step) {
    ui::DibBitmap::CopyTo(galaxy_, &background_, x, top, width - 1 - PingPongColumn(step, mirrored), 0, 1, height);
  }
}

void GalaxyBackground::CopyFrameColumn(int32_t source_column, int32_t x, int32_t top, int32_t rows) {
  ui::DibBitmap::CopyTransparentRect(&frame_, &background_, x, top, frame_.KeyIndex(), source_column, top, 1, rows);
}

void GalaxyBackground::StretchFrameRows(int32_t top, int32_t bottom, int32_t left, int32_t right,
                                        int32_t fill_left_from, int32_t fill_left_period, int32_t fill_right_from,
                                        int32_t fill_right_period) {
  const int32_t frame_width = frame_.Width();
  top = std::clamp(top, 0, frame_.AbsHeight());
  bottom = std::clamp(bottom, 0, frame_.AbsHeight());
  const int32_t rows = bottom - top;
  if (rows <= 0) return;
  const uint8_t key = frame_.KeyIndex();
  // On a background of 1024 with a cut at 560, the right part starts at 944 and the shifted middle
  // ends at 752, leaving columns 752 to 943 to fill.
  const int32_t right_part_x = background_.Width() - (frame_width - right);
  // A width of 0 would mean the whole frame to the copy: an empty part copies nothing.
  if (left > 0) ui::DibBitmap::CopyTransparentRect(&frame_, &background_, 0, top, key, 0, top, left, rows);
  if (right > left) {
    ui::DibBitmap::CopyTransparentRect(&frame_, &background_, left + offset_, top, key, left, top, right - left, rows);
  }
  if (frame_width > right) {
    ui::DibBitmap::CopyTransparentRect(&frame_, &background_, right_part_x, top, key, right, top, frame_width - right,
                                       rows);
  }
  if (fill_left_period > 0) {
    for (int32_t x = left, step = 0; x < left + offset_; ++x, ++step) {
      CopyFrameColumn(fill_left_from + PingPongColumn(step, fill_left_period), x, top, rows);
    }
  }
  if (fill_right_period > 0) {
    for (int32_t x = right + offset_, step = 0; x < right_part_x; ++x, ++step) {
      CopyFrameColumn(fill_right_from + PingPongColumn(step, fill_right_period), x, top, rows);
    }
  }
}

MapPoint GalaxyPicturePoint(int32_t position) {
  // The casts through int16_t bring back the sign of each half. An x of 512 gives 303.5, cut to
  // 303.
  const auto px = static_cast<int16_t>(position & 0xFFFF);
  const auto py = static_cast<int16_t>((static_cast<uint32_t>(position) >> 16) & 0xFFFF);
  // Both products stay far inside an int32 for 16-bit coordinates.
  return MapPoint{static_cast<int32_t>(std::trunc(px * 607.0 / 1024.0)),
                  static_cast<int32_t>(std::trunc(py * 437.0 / 1024.0))};
}

}  // namespace qor::map
