#include "install/strategy_screen_art.h"

#include <algorithm>
#include <string>
#include <vector>

#include "install/bmp_file_builder.h"

namespace qor::install {
namespace {

constexpr uint8_t kKey = 0;

// The side's frame: transparent over the map window and at its first pixel (the key), elsewhere bands whose
// grey names the column group, so a stretched gap shows which columns it repeats. Each row is a copy of the
// bands, its window cut out: the support compiles unoptimised, where a call per pixel adds up.
std::vector<uint8_t> Frame(int32_t side) {
  std::vector<uint8_t> pixels(640 * 480, kKey);
  const int32_t left = side == 1 ? 75 : 120;
  const int32_t right = side == 1 ? 530 : 590;
  std::vector<uint8_t> bands(640);
  for (int32_t x = 0; x < 640; ++x) bands[static_cast<size_t>(x)] = static_cast<uint8_t>((side == 1 ? 120 : 150) + (x / 32) % 4 * 20);
  for (int32_t y = 0; y < 480; ++y) {
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * 640;
    std::copy(bands.begin(), bands.end(), row);
    if (y >= 40 && y < (side == 1 ? 390 : 400)) std::fill(row + left, row + right, kKey);
  }
  pixels[0] = kKey;
  return GreyDib(640, 480, pixels);
}

// A dim or bright checkerboard, each row a copy of one of its two rows.
std::vector<uint8_t> Galaxy(uint8_t base) {
  std::vector<uint8_t> pixels(600 * 440);
  std::vector<uint8_t> rows[2] = {std::vector<uint8_t>(600), std::vector<uint8_t>(600)};
  for (int32_t x = 0; x < 600; ++x) {
    for (int32_t parity = 0; parity < 2; ++parity) {
      rows[parity][static_cast<size_t>(x)] = static_cast<uint8_t>(base + ((x / 20 + parity) % 2) * 12);
    }
  }
  for (int32_t y = 0; y < 440; ++y) {
    const std::vector<uint8_t>& row = rows[(y / 20) % 2];
    std::copy(row.begin(), row.end(), pixels.data() + static_cast<size_t>(y) * 600);
  }
  return GreyDib(600, 440, pixels);
}

// A 17 x 17 icon: a keyed border around a square of its own grey.
std::vector<uint8_t> Icon(uint8_t level) {
  std::vector<uint8_t> pixels(17 * 17, kKey);
  for (int32_t y = 3; y < 14; ++y) {
    for (int32_t x = 3; x < 14; ++x) pixels[static_cast<size_t>(y * 17 + x)] = level;
  }
  return GreyDib(17, 17, pixels);
}

// A face of one grey whose first pixel is the key, so only that corner is transparent.
std::vector<uint8_t> Face(int32_t width, int32_t height, uint8_t level) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  pixels[0] = kKey;
  return GreyDib(width, height, pixels);
}


void BuildStrategyScreenArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(900, Frame(1)).Bitmap(901, Frame(2)).Bitmap(902, Galaxy(40)).Bitmap(903, Galaxy(70));
  for (uint16_t id = 10001; id <= 10028; ++id) art.Bitmap(id, Face(27, 16, static_cast<uint8_t>(id % 2 == 0 ? 200 : 230)));
  for (uint16_t id = 10030; id <= 10068; ++id) art.Bitmap(id, Face(27, 22, static_cast<uint8_t>(id < 10050 ? 100 : 60)));
  for (uint16_t id = 10146; id <= 10166; ++id) art.Bitmap(id, Icon(StrategyIconLevel(id)));
  art.Bitmap(10168, Face(30, 30, 250));
  for (uint32_t id = 5392; id <= 5394; ++id) texts.String(id, "Counter " + std::to_string(id));
  texts.String(5395, "Day").String(5653, "Loyalty").String(5947, "Sector").String(4866, "Overflow");
}

}  // namespace

void AddStrategyScreenArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildStrategyScreenArt>(art, texts); }

}  // namespace qor::install
