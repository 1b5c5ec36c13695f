// Fuzz target: a .bmp file loaded from memory; a bitmap that loads must hold every row it claims inside
// its own bytes, every 8-bit pixel below its colour count, and copy and draw within its bounds.
#include <cstddef>
#include <cstdint>

#include "support/fuzz_targets.h"
#include "ui/toolkit/dib_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::ui::DibBitmap bitmap;
  if (!bitmap.LoadFileImage(size > 0 ? data : nullptr, size)) return 0;
  qor::test::NoteFuzzInputAccepted();
  if (bitmap.Compression() != 0 || bitmap.Width() < 1 || bitmap.RowStride() < 1) __builtin_trap();
  const int32_t rows = bitmap.AbsHeight();
  if (bitmap.BitCount() == 8) {
    // Reads every pixel: the address sanitizer sees any row outside the packed DIB.
    for (int32_t y = 0; y < rows; ++y) {
      for (int32_t x = 0; x < bitmap.Width(); ++x) {
        if (bitmap.PixelAt(x, y) >= bitmap.ColourCount()) __builtin_trap();
      }
    }
  }
  auto copy = qor::ui::DibBitmap::ConstructBlankLike(bitmap.Width() % 64 + 1, 7, &bitmap);
  qor::ui::DibBitmap::CopyTo(&bitmap, copy.get(), -3, 2, 1, 0, 0, 0);
  qor::ui::DibBitmap::CopyTransparent(&bitmap, copy.get(), 2, -1);
  qor::ui::DibBitmap::FillRect(copy.get(), -1, -1, 3, 3, 0);
  return 0;
}
