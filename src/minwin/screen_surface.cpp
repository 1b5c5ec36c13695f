// The screen surface's rows, width and scaled copy.
#include "minwin/screen_surface.h"

#include <algorithm>
#include <cstring>

#include "minwin/gdi_state.h"

namespace qor::minwin::mwgdi {

// The buffer has room for the widest screen from the start, so SetWidth can re-lay rows in place
// and the pixel pointer stays the same. make_unique zeroes it.
ScreenSurface::ScreenSurface() : pixels_(std::make_unique<uint8_t[]>(kBytes)) {}

Surface ScreenSurface::Logical() const { return {pixels_.get(), width_, kHeight, width_}; }

Surface ScreenSurface::SetScale(int32_t requested) {
  const int32_t scale = std::clamp(requested, 1, kMaxScale);
  if (scale == 1) {
    // Asking for 1 again at scale 1 is no change, so the count stays.
    if (scale_ != 1) ++generation_;
    scale_ = 1;
    scaled_.clear();
    detail_left_.fill(0);
    detail_right_.fill(0);
    return Logical();
  }
  const int32_t scaled_width = scale * width_;
  const int32_t scaled_height = scale * kHeight;
  if (scale != scale_) ++generation_;
  // SetWidth leaves the copy empty at an unchanged scale: that forces a rebuild here without
  // raising the generation.
  if (scale != scale_ || scaled_.empty()) {
    scale_ = scale;
    detail_left_.fill(0);
    detail_right_.fill(0);
    scaled_.resize(static_cast<size_t>(scaled_width) * static_cast<size_t>(scaled_height));
    for (int32_t y = 0; y < kHeight; ++y) {
      const uint8_t* source = pixels_.get() + static_cast<size_t>(y) * static_cast<size_t>(width_);
      // Logical row y fills `scale` output rows. At width 640 and scale 2, row 3 starts at byte 3
      // * 2 * 1280 = 7680.
      uint8_t* first = scaled_.data() + static_cast<size_t>(y) * static_cast<size_t>(scale) * scaled_width;
      // Only the first output row is widened pixel by pixel; the others are copies of it.
      for (int32_t x = 0; x < width_; ++x) std::memset(first + x * scale, source[x], static_cast<size_t>(scale));
      for (int32_t copy = 1; copy < scale; ++copy) {
        std::memcpy(first + static_cast<size_t>(copy) * scaled_width, first, static_cast<size_t>(scaled_width));
      }
    }
  }
  return {scaled_.data(), scaled_width, scaled_height, scaled_width};
}

bool ScreenSurface::SetWidth(int32_t width, int32_t height) {
  if (width < kMinWidth || width > kMaxWidth || height != kHeight || width == width_) return false;
  uint8_t* pixels = pixels_.get();
  const size_t old_width = static_cast<size_t>(width_);
  const size_t new_width = static_cast<size_t>(width);
  if (new_width > old_width) {
    // Each row moves to a later place, so the bottom row goes first and no row is overwritten unread.
    for (size_t row = kHeight; row-- > 0;) {
      std::memmove(pixels + row * new_width, pixels + row * old_width, old_width);
      // Widening 640 to 800 zeroes bytes 640 to 799 for row 0, where old row 1 began, so this must
      // follow that row's move.
      std::memset(pixels + row * new_width + old_width, 0, new_width - old_width);
    }
  } else {
    // Narrowing moves rows to earlier places, so the top row goes first. From 800 to 640, row 1
    // moves from byte 800 to 640 and overlaps itself, hence memmove; columns past the new width
    // are lost.
    for (size_t row = 0; row < kHeight; ++row) {
      std::memmove(pixels + row * new_width, pixels + row * old_width, new_width);
    }
  }
  width_ = width;
  // The copy has the old width. Emptying it makes SetScale rebuild it, or at scale 1 just clear
  // the detail spans.
  scaled_.clear();
  SetScale(scale_);
  return true;
}

// A row holds one span, so separate rectangles merge with the gap between them: 10..20 and then
// 50..60 gives 10..60.
void ScreenSurface::NoteDetail(const RECT& logical) {
  const int32_t left = std::max<int32_t>(logical.left, 0);
  const int32_t right = std::min<int32_t>(logical.right, width_);
  if (left >= right) return;
  for (int32_t row = std::max<int32_t>(logical.top, 0); row < std::min<int32_t>(logical.bottom, kHeight); ++row) {
    const auto at = static_cast<size_t>(row);
    // An empty span is replaced, not merged: its leftover ends, such as 0 and 0, would stretch the
    // new one.
    if (detail_left_[at] >= detail_right_[at]) {
      detail_left_[at] = static_cast<int16_t>(left);
      detail_right_[at] = static_cast<int16_t>(right);
    } else {
      detail_left_[at] = static_cast<int16_t>(std::min<int32_t>(detail_left_[at], left));
      detail_right_[at] = static_cast<int16_t>(std::max<int32_t>(detail_right_[at], right));
    }
  }
}

// With detail at 100..300, a rectangle 50..200 leaves 200..300, and 150..200 changes nothing. One
// of 0..400 gives left 400 and right 0, which reads as empty.
void ScreenSurface::NoteReplicated(const RECT& logical) {
  for (int32_t row = std::max<int32_t>(logical.top, 0); row < std::min<int32_t>(logical.bottom, kHeight); ++row) {
    const auto at = static_cast<size_t>(row);
    // Only an end of the span can be cut off: detail on both sides of the rectangle keeps the whole span.
    if (logical.left <= detail_left_[at]) {
      detail_left_[at] = static_cast<int16_t>(std::max<int32_t>(detail_left_[at], std::min<int32_t>(logical.right, width_)));
    }
    if (logical.right >= detail_right_[at]) {
      detail_right_[at] = static_cast<int16_t>(std::min<int32_t>(detail_right_[at], std::max<int32_t>(logical.left, 0)));
    }
  }
}

bool ScreenSurface::RowHasDetail(int32_t row) const {
  if (row < 0 || row >= kHeight) return false;
  return detail_left_[static_cast<size_t>(row)] < detail_right_[static_cast<size_t>(row)];
}

Surface GetScreenSurface() {
  const GdiState* gdi = CurrentGdi();
  return gdi != nullptr ? gdi->screen.Logical() : Surface{};
}

int32_t GetScreenScale() {
  const GdiState* gdi = CurrentGdi();
  return gdi != nullptr ? gdi->screen.scale() : 1;
}

Surface SetScreenScale(int32_t requested) {
  GdiState* gdi = CurrentGdi();
  return gdi != nullptr ? gdi->screen.SetScale(requested) : Surface{};
}

bool SetScreenWidth(int32_t width, int32_t height) {
  GdiState* gdi = CurrentGdi();
  return gdi != nullptr && gdi->screen.SetWidth(width, height);
}

uint64_t ScreenGeneration() {
  const GdiState* gdi = CurrentGdi();
  // A new screen also starts at 0, so this value alone does not show that no GDI is installed.
  return gdi != nullptr ? gdi->screen.generation() : 0;
}

}  // namespace qor::minwin::mwgdi
