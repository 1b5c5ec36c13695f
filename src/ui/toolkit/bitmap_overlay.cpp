/*
 * Keeps a positioned bitmap for a window's background and saves nothing but its id, so position
 * and bitmap have to be set again after a load.
 */
#include "ui/toolkit/bitmap_overlay.h"

#include <utility>

namespace qor::ui {

BitmapOverlay::~BitmapOverlay() = default;

void BitmapOverlay::SetBitmap(std::unique_ptr<DibBitmap> bitmap) { bitmap_ = std::move(bitmap); }

io::istream& BitmapOverlay::Read(io::istream& in) {
  int32_t id = 0;
  IdLinkNode::ReadId(in, id);
  SetId(id);
  bitmap_.reset();  // the owner makes it again
  return in;
}

io::ostream& BitmapOverlay::Write(io::ostream& out) {
  const int32_t id = GetId();
  return IdLinkNode::WriteId(out, id);
}

int32_t BitmapOverlay::Bounds(minwin::RECT& rect) const {
  if (bitmap_ == nullptr) return 0;
  rect.left = x;
  rect.top = y;
  // Right and bottom lie one past the last pixel: x 10 and width 5 give 15.
  rect.right = x + bitmap_->Width();
  rect.bottom = y + bitmap_->AbsHeight();
  return rect.bottom;
}

}  // namespace qor::ui
