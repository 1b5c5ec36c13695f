#include "support/grey_bitmap.h"

#include <gtest/gtest.h>

#include "support/bmp_file_builder.h"

namespace qor::test {

std::unique_ptr<ui::DibBitmap> GreyBitmap(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
  BmpSpec spec;
  spec.width = width;
  spec.height = -height;
  spec.palette = GreyPalette();
  spec.pixels = pixels;
  const std::vector<uint8_t> file = BmpFile(spec);
  auto bitmap = std::make_unique<ui::DibBitmap>();
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  return bitmap;
}

}  // namespace qor::test
