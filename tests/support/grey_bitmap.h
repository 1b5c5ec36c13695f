// 8-bit bitmaps over the grey ramp (index i is grey level i) for the bitmap tests, loaded from a .bmp image
// in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/toolkit/dib_bitmap.h"

namespace qor::test {

// Rows from the top; a negative height stores them top first. `colours` entries of the ramp (256: a table
// stated as full).
std::unique_ptr<ui::DibBitmap> GreyBitmap(int32_t width, int32_t height, std::vector<uint8_t> pixels,
                                          int32_t colours = 256);

}  // namespace qor::test
