// Grey 8-bit bitmaps for the bitmap tests.
#include "support/grey_bitmap.h"

#include <gtest/gtest.h>

#include "install/bmp_file_builder.h"

namespace qor::test {

std::unique_ptr<ui::DibBitmap> GreyBitmap(int32_t width, int32_t height, std::vector<uint8_t> pixels,
                                          int32_t colours) {
  install::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.palette = install::GreyPalette(colours);
  // A .bmp header states a full 256-colour palette as 0; smaller palettes give their count, so 16
  // stays 16.
  spec.colours_used = colours == 256 ? 0 : static_cast<uint32_t>(colours);
  spec.pixels = std::move(pixels);
  const std::vector<uint8_t> file = install::BmpFile(spec);
  auto bitmap = std::make_unique<ui::DibBitmap>();
  // A failed load is reported without ending the function, so the caller still gets a non-null
  // bitmap.
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  return bitmap;
}

}  // namespace qor::test
