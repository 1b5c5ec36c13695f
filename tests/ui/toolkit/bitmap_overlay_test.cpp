// A background overlay: its bounds follow its bitmap and position, and only its id is saved.
#include "ui/toolkit/bitmap_overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/save_stream.h"
#include "support/grey_bitmap.h"

namespace qor::ui {
namespace {

// Takes one overlay through its states in order: without a bitmap, with one, and read back from
// its own bytes, which drops the bitmap and makes Bounds return 0 again.
TEST(BitmapOverlayTest, BoundsSpanItsBitmapAtItsPlaceAndOnlyTheIdIsSaved) {
  BitmapOverlay overlay;
  minwin::RECT rect{1, 2, 3, 4};
  EXPECT_EQ(overlay.Bounds(rect), 0) << "no bitmap";
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.bottom, 4) << "the rectangle is left as it was";
  overlay.SetId(31);
  overlay.x = 10;
  overlay.y = 20;
  overlay.SetBitmap(test::GreyBitmap(5, 3, std::vector<uint8_t>(15, 7)));
  // The result equals the bottom edge, 20 + 3 = 23; the right edge is 10 + 5 = 15.
  EXPECT_EQ(overlay.Bounds(rect), 23);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 15);
  EXPECT_EQ(rect.bottom, 23);
  io::MemoryWriter writer(64);
  overlay.Write(writer);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{31, 0, 0, 0}));
  io::MemoryReader reader(bytes);
  EXPECT_NE(overlay.Bitmap(), nullptr);
  // Cleared so that the 31 found after Read can only come from the stream.
  overlay.SetId(0);
  overlay.Read(reader);
  EXPECT_EQ(io::IsStreamGood(reader), 1);
  EXPECT_EQ(overlay.GetId(), 31);
  EXPECT_EQ(overlay.Bitmap(), nullptr) << "its owner makes the bitmap again";
  EXPECT_EQ(overlay.Bounds(rect), 0);
}

}  // namespace
}  // namespace qor::ui
