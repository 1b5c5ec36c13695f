// The one 8-bit screen surface the host window presents: 640 to 1280 pixels wide, 480 high, in a buffer
// that is never moved, with a scaled copy for presentation at 2 to 4 times the size. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin::mwgdi {

// Pixels handed between the drawing operations: a DC's surface carries its colour table too (none means the
// system palette).
struct Surface {
  uint8_t* pixels = nullptr;  // null: nothing can be drawn
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint8_t bottom_up = 0;  // surface row r at memory row height - 1 - r
  const uint32_t* color_table = nullptr;
  int32_t color_count = 256;
};

class ScreenSurface {
 public:
  static constexpr int32_t kMinWidth = 640;
  static constexpr int32_t kMaxWidth = 1280;
  static constexpr int32_t kHeight = 480;
  static constexpr int32_t kMaxScale = 4;
  static constexpr size_t kBytes = static_cast<size_t>(kMaxWidth) * kHeight;  // 614,400

  ScreenSurface();

  // The logical screen: packed rows, top first, pitch = width.
  Surface Logical() const;
  int32_t width() const { return width_; }
  int32_t scale() const { return scale_; }
  // Raised each time the effective scale changes.
  uint64_t generation() const { return generation_; }
  const std::vector<uint8_t>& scaled() const { return scaled_; }
  // The scaled copy to draw into at high resolution; empty at scale 1. Drawing through it that is not the
  // logical pixels enlarged notes its rows with NoteDetail, or the presented picture may not show it.
  std::vector<uint8_t>& scaled_pixels() { return scaled_; }

  // Which logical rows' scaled copy may hold more than their logical pixels enlarged (lines, text and artwork
  // drawn at high resolution, or logical drawing not yet replicated): each row keeps the columns [left, right)
  // that may. Presentation converts the other rows at the logical size. Rectangles are logical coordinates,
  // cut to the screen; a rebuild of the scaled copy clears every row.
  void NoteDetail(const RECT& logical);
  // The rectangle is its logical pixels enlarged again: a row keeps only the detail outside it.
  void NoteReplicated(const RECT& logical);
  bool RowHasDetail(int32_t row) const;

  // Below 2 means 1, above 4 means 4. Answers what to present: the scaled copy above scale 1, else the
  // logical screen. An unchanged scale with a copy in place rebuilds nothing: drawing keeps it current.
  Surface SetScale(int32_t requested);
  // Re-lays the rows for a width of 640 to 1280 (height 480 only), keeping every pixel at its place and
  // padding new columns with zeros; false, with nothing changed, for any other size or the current width.
  bool SetWidth(int32_t width, int32_t height);

 private:
  std::unique_ptr<uint8_t[]> pixels_;
  int32_t width_ = kMinWidth;
  int32_t scale_ = 1;
  std::vector<uint8_t> scaled_;
  uint64_t generation_ = 0;
  // Per row, the columns that may hold detail; empty when left >= right.
  std::array<int16_t, kHeight> detail_left_{};
  std::array<int16_t, kHeight> detail_right_{};
};

// Through the installed GDI; an empty surface, scale 1 or false without one.
Surface GetScreenSurface();
int32_t GetScreenScale();
Surface SetScreenScale(int32_t requested);
bool SetScreenWidth(int32_t width, int32_t height);
uint64_t ScreenGeneration();

}  // namespace qor::minwin::mwgdi
