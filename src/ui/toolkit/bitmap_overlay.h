// A bitmap registered under an id at a position in a window's background (BitmapOverlay); the overlay
// owns its bitmap. Only the id is saved: the owner makes the bitmap again after a load.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/base_node.h"
#include "minwin/win32_types.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::ui {

class BitmapOverlay : public IdNode {
 public:
  BitmapOverlay() = default;
  ~BitmapOverlay() override;

  virtual DibBitmap* Bitmap() const { return bitmap_.get(); }
  virtual void SetBitmap(std::unique_ptr<DibBitmap> bitmap);
  // Reads the id and forgets the bitmap.
  virtual io::istream& Read(io::istream& in);
  virtual io::ostream& Write(io::ostream& out);
  // With a bitmap: fills x, y, x + width, y + height and answers y + height; without one 0, rect untouched.
  virtual int32_t Bounds(minwin::RECT& rect) const;

  int32_t x = 0;
  int32_t y = 0;

 private:
  std::unique_ptr<DibBitmap> bitmap_;
};

}  // namespace qor::ui
