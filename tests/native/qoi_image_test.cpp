// QOI decoding: files from libqoi decode to the pixels it was given, and the decoder's own limits refuse
// what they must, leaving the image empty.
#include "native/space_battle/qoi_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/qoi_file.h"

namespace qor::battle_sprites {
namespace {

using test::EncodeQoi;
using test::QoiChunks;

constexpr uint8_t kRgb = 0xFE;
constexpr uint8_t kRgba = 0xFF;

bool Decode(const std::vector<uint8_t>& file, QoiImage& image) { return DecodeQoi(file.data(), file.size(), image); }

// Four channels whatever the file's count: a three-channel pixel gains alpha 255.
std::vector<uint8_t> AsRgba(const std::vector<uint8_t>& pixels, uint8_t channels) {
  if (channels == 4) return pixels;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < pixels.size(); i += 3) out.insert(out.end(), {pixels[i], pixels[i + 1], pixels[i + 2], 255});
  return out;
}

TEST(QoiImageTest, RefusesWhatBreaksItsLimitsAndLeavesTheImageEmpty) {
  std::vector<uint8_t> magic = QoiChunks(1, 1, 4, {kRgb, 1, 2, 3});
  magic[3] = 'g';
  // Two pixels: the second chunk's tag, or a data byte of it, lies in the last 8 bytes.
  std::vector<uint8_t> tagInEnd = QoiChunks(2, 1, 4, {kRgb, 1, 2, 3});
  std::vector<uint8_t> lumaIntoEnd = QoiChunks(2, 1, 4, {kRgb, 1, 2, 3, 0x80 | 32});
  std::vector<uint8_t> short21 = QoiChunks(1, 1, 4, {});
  short21.pop_back();
  const struct {
    std::string name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"21 bytes", short21},
      {"not qoif", magic},
      {"width 0", QoiChunks(0, 1, 4, {kRgb, 1, 2, 3})},
      {"width 16385", QoiChunks(16385, 1, 4, std::vector<uint8_t>(300, 0xFD))},
      {"height 0", QoiChunks(1, 0, 4, {kRgb, 1, 2, 3})},
      {"height 16385", QoiChunks(1, 16385, 4, std::vector<uint8_t>(300, 0xFD))},
      {"channels 2", QoiChunks(1, 1, 2, {kRgb, 1, 2, 3})},
      {"channels 5", QoiChunks(1, 1, 5, {kRgb, 1, 2, 3})},
      {"64 x 64 in 22 bytes", QoiChunks(64, 64, 4, {})},
      {"1 x 1 with 7 trailing bytes", QoiChunks(1, 1, 4, {kRgb, 1, 2, 3}, 7)},
      {"a tag in the last 8 bytes while pixels remain", tagInEnd},
      {"a chunk's data byte in the last 8 bytes", lumaIntoEnd},
      {"an RGBA chunk cut by the end", QoiChunks(1, 1, 4, {kRgba, 1, 2, 3}, 8)},
  };
  for (const auto& c : cases) {
    QoiImage image{3, 3, std::vector<uint8_t>(36, 7)};
    EXPECT_FALSE(Decode(c.file, image)) << c.name;
    EXPECT_EQ(image.width, 0u) << c.name;
    EXPECT_EQ(image.height, 0u) << c.name;
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
}

TEST(QoiImageTest, TheSizeBoundAllowsSixtyTwoPixelsPerChunkByte) {
  // One run chunk of 62 pixels: exactly at the bound; 63 pixels are one too many for one chunk byte.
  QoiImage image;
  EXPECT_TRUE(Decode(QoiChunks(62, 1, 4, {0xFD}), image));
  EXPECT_FALSE(Decode(QoiChunks(63, 1, 4, {0xFD}), image));
}

TEST(QoiImageTest, ASinglePixelFollowedByAnyEightBytesDecodes) {
  for (const uint8_t fill : {uint8_t{0}, uint8_t{0xAB}, uint8_t{0xFF}}) {
    QoiImage image;
    ASSERT_TRUE(Decode(QoiChunks(1, 1, 3, {kRgb, 10, 20, 30}, 8, fill), image)) << int(fill);
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{10, 20, 30, 255}));
  }
  // Bytes after the marker are ignored as well.
  QoiImage image;
  EXPECT_TRUE(Decode(QoiChunks(1, 1, 4, {kRgb, 10, 20, 30}, 40, 0x55), image));
}

TEST(QoiImageTest, ARunPastTheLastPixelIsCutThere) {
  QoiImage image;
  ASSERT_TRUE(Decode(QoiChunks(2, 2, 4, {kRgba, 9, 8, 7, 6, 0xFD}), image));
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6}));
}

TEST(QoiImageTest, ThreeAndFourChannelImagesDecodeToLibqoisInput) {
  for (const uint8_t channels : {uint8_t{3}, uint8_t{4}}) {
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{1, 1}, {37, 23}, {64, 5}, {3, 90}}) {
      const std::vector<uint8_t> pixels = test::PatternPixels(width, height, channels);
      QoiImage image;
      ASSERT_TRUE(Decode(EncodeQoi(pixels, width, height, channels), image)) << width << "x" << height;
      EXPECT_EQ(image.width, width);
      EXPECT_EQ(image.height, height);
      EXPECT_EQ(image.pixels, AsRgba(pixels, channels)) << int(channels) << " channels, " << width << "x" << height;
    }
  }
}

TEST(QoiImageTest, EachChunkKindChangesTheRunningPixelAsTheFormatSays) {
  // RGB, DIFF (+1, -1, 0), LUMA (dg +4, dr dg-3, db dg+2), INDEX of the first colour, a run of 2, and an
  // RGBA chunk: in a three-channel file its alpha is kept by the chunks after it.
  const uint8_t diff = 0x40 | (3 << 4) | (1 << 2) | 2;
  const uint8_t luma0 = 0x80 | (32 + 4);
  const uint8_t luma1 = ((8 - 3) << 4) | (8 + 2);
  const uint8_t firstIndex = (100 * 3 + 50 * 5 + 20 * 7 + 255 * 11) % 64;
  QoiImage image;
  ASSERT_TRUE(Decode(QoiChunks(8, 1, 3,
                               {kRgb, 100, 50, 20, diff, luma0, luma1, firstIndex, 0xC1, kRgba, 1, 2, 3, 128, 0x40 | (3 << 4) | (2 << 2) | 2}),
                     image));
  const std::vector<uint8_t> expected = {
      100, 50, 20, 255,  // RGB
      101, 49, 20, 255,  // DIFF
      102, 53, 26, 255,  // LUMA: r + 4 - 3, g + 4, b + 4 + 2
      100, 50, 20, 255,  // INDEX
      100, 50, 20, 255, 100, 50, 20, 255,  // RUN of 2
      1,   2,  3,  128,  // RGBA
      2,   2,  3,  128,  // DIFF (+1, 0, 0) keeps the alpha
  };
  EXPECT_EQ(image.pixels, expected);
}

}  // namespace
}  // namespace qor::battle_sprites
