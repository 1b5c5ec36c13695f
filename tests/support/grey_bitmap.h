// A bitmap of the interface over the grey palette, straight from one byte a pixel (rows from the top):
// the invented pictures the window tests compose and compare.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/toolkit/dib_bitmap.h"

namespace qor::test {

// Loaded as a .bmp file image; the test fails (and the bitmap is empty) when it does not load.
std::unique_ptr<ui::DibBitmap> GreyBitmap(int32_t width, int32_t height, const std::vector<uint8_t>& pixels);

}  // namespace qor::test
