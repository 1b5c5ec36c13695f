/*
 * Makes the grey pictures of objects, the fleet list and the fleet window, where a picture is told
 * apart by its grey level and by the region it fills. ObjectPictureLevel maps an id to its grey,
 * and the builders of object marks and unit pictures paint with that same answer, so a caller can
 * work out from an id which grey to expect. Picture fills the region, GreyDib wraps the pixels,
 * and the library stores them under the id. The fleet window's faces, backdrop and bars take their
 * greys from their own formulas instead.
 */
#include "install/object_picture_art.h"

#include <vector>

#include "install/bmp_file_builder.h"

namespace qor::install {

namespace {

// Apart from kSolid the regions share no pixel, so a mark drawn over a main picture leaves the
// main picture's grey visible.
enum class Region { kMain, kUnderway, kDamaged, kUnfinished, kCaptured, kSolid };

// Position in the table sets the grey, so inserting or reordering entries changes the level of
// every later id. The 28 entries take 20 to 74; one more would reach 76, the fleet list's first
// level.
struct StrategyPicture {
  uint16_t id;
  Region region;
};

// The strategy library's pictures, each with its grey 20 + 2 x its place here.
constexpr StrategyPicture kStrategyPictures[] = {
    {10400, Region::kMain},     {10425, Region::kMain},       {10450, Region::kMain},       {10475, Region::kMain},
    {10423, Region::kUnderway}, {10426, Region::kUnderway},   {10473, Region::kUnderway},   {10476, Region::kUnderway},
    {10424, Region::kDamaged},  {10427, Region::kDamaged},    {10474, Region::kDamaged},    {10477, Region::kDamaged},
    {11500, Region::kSolid},    {11513, Region::kSolid},      {11514, Region::kSolid},      {11501, Region::kUnderway},
    {11520, Region::kUnderway}, {11505, Region::kUnderway},   {11506, Region::kUnderway},   {11509, Region::kUnderway},
    {11510, Region::kUnderway}, {11515, Region::kUnderway},   {11516, Region::kUnderway},   {11502, Region::kDamaged},
    {11570, Region::kUnfinished}, {11571, Region::kUnfinished}, {11572, Region::kUnfinished},
    {11573, Region::kUnfinished}};

// The fleet list's art and its greys.
struct FleetListPicture {
  // The level is written out here, so these entries can be reordered freely. They run from 76 to
  // 89, between the strategy pictures' last 74 and the units' first 90.
  uint16_t id;
  uint8_t level;
};
constexpr FleetListPicture kFleetListPictures[] = {{10401, 76}, {10451, 78}, {10404, 80}, {10405, 81},
                                                   {10406, 82}, {10454, 83}, {10455, 84}, {10456, 85},
                                                   {10430, 86}, {10480, 87}, {10420, 88}, {10470, 89}};
constexpr int32_t kOverlayWidth = 91;
constexpr int32_t kOverlayHeight = 70;
constexpr int32_t kContentsFrameWidth = 123;
constexpr int32_t kContentsFrameHeight = 48;

// The caller's pictures of a number, in the order their greys step.
constexpr uint16_t kUnitOffsets[] = {0, 0x1000, 0x2000, 0x4000, 0x5000, 0x6000};

bool Inside(Region region, int32_t x, int32_t y) {
  switch (region) {
    case Region::kMain: return x >= 4 && x <= 11 && y >= 3 && y <= 8;
    case Region::kUnderway: return y <= 1;
    case Region::kDamaged: return x <= 1 && y >= 2 && y <= 9;
    case Region::kUnfinished: return y >= 10;
    case Region::kCaptured: return x >= 14 && y >= 2 && y <= 9;
    case Region::kSolid: return true;
  }
  return false;
}

// Pixels outside the region hold the key. A level equal to the key would make the region vanish
// into its surroundings.
std::vector<uint8_t> Picture(Region region, uint8_t level, uint8_t key = 0) {
  std::vector<uint8_t> pixels(kObjectPictureWidth * kObjectPictureHeight, key);
  for (int32_t y = 0; y < kObjectPictureHeight; ++y) {
    for (int32_t x = 0; x < kObjectPictureWidth; ++x) {
      if (Inside(region, x, y)) pixels[static_cast<size_t>(y * kObjectPictureWidth + x)] = level;
    }
  }
  // The key is the first pixel; a solid underlay is copied opaquely, so its corner may keep the key too.
  pixels[0] = key;
  return pixels;
}

}  // namespace

// Gives 0 for an id that belongs to no known picture. Both tables are searched before the id is
// split into number and offset, because their ids also have bits in the offset's place.
uint8_t ObjectPictureLevel(uint16_t id) {
  for (const FleetListPicture& picture : kFleetListPictures) {
    if (picture.id == id) return picture.level;
  }
  // Counts up in step with the table: 10400 gets 20, 10425 gets 22, and 10423, the fifth entry,
  // gets 28.
  uint8_t level = 20;
  for (const StrategyPicture& picture : kStrategyPictures) {
    if (picture.id == id) return level;
    level = static_cast<uint8_t>(level + 2);
  }
  const uint16_t n = id & 0xFFF;
  if (n < kFirstPictureNumber || n > kLastPictureNumber) return 0;
  // Each number owns ten greys, of which seven are used. The third number with offset 0x4000, the
  // fourth offset, gets 90 + 20 + 3 = 113. A number 15 past the first still fits a byte (240 to
  // 246); at 16 past it the captured grey would be 256 and wrap to 0.
  const uint8_t first = static_cast<uint8_t>(90 + (n - kFirstPictureNumber) * 10);
  // The captured picture has its own case since 0x7000 is not among kUnitOffsets.
  if ((id & 0x7000) == 0x7000) return static_cast<uint8_t>(first + 6);
  for (uint8_t step = 0; step < 6; ++step) {
    // An offset outside the list, such as 0x3000, matches no step and falls through to 0.
    if (id == n + kUnitOffsets[step]) return static_cast<uint8_t>(first + step);
  }
  return 0;
}

namespace {

void BuildObjectMarkArt(ResourceLibrary& strategy) {
  for (const StrategyPicture& picture : kStrategyPictures) {
    strategy.Bitmap(picture.id, GreyDib(kObjectPictureWidth, kObjectPictureHeight,
                                        Picture(picture.region, ObjectPictureLevel(picture.id))));
  }
}

void BuildFleetListArt(ResourceLibrary& strategy) {
  for (const FleetListPicture& picture : kFleetListPictures) {
    // Three kinds share the table: two contents frames, two overlays and eight status icons.
    // Contents count as overlays too, so they are drawn as outlines but keep their own size.
    const bool contents = picture.id == 10420 || picture.id == 10470;
    const bool overlay = contents || picture.id == 10401 || picture.id == 10451;
    const int32_t width = contents ? kContentsFrameWidth : overlay ? kOverlayWidth : kStatusIconWidth;
    const int32_t height = contents ? kContentsFrameHeight : overlay ? kOverlayHeight : kStatusIconHeight;
    // Overlays start at 0 and get only a one-pixel border, leaving the middle keyed; icons start
    // filled with their grey.
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height), overlay ? 0 : picture.level);
    if (overlay) {
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          if (x == 0 || y == 0 || x == width - 1 || y == height - 1) pixels[static_cast<size_t>(y * width + x)] = picture.level;
        }
      }
    }
    // The first pixel is the key. Without this reset it would hold the picture's own grey, and the
    // border or the whole icon would be keyed out.
    pixels[0] = 0;
    strategy.Bitmap(picture.id, GreyDib(width, height, pixels));
  }
}

}  // namespace

// Adds seven pictures for one number: six at kUnitOffsets and the captured one. `n` must be a bare
// number within the first and last picture numbers, or ObjectPictureLevel returns 0 for the greys.
void AddUnitPictures(ResourceLibrary& units, uint16_t n, bool mission, uint8_t key) {
  for (uint16_t offset : kUnitOffsets) {
    Region region = Region::kMain;
    // A mission has no underway band: its pictures at 0x1000 and 0x5000 fill the main region and
    // differ from the plain one by grey alone.
    if (offset == 0x1000 || offset == 0x5000) region = mission ? Region::kMain : Region::kUnderway;
    if (offset == 0x2000 || offset == 0x6000) region = Region::kDamaged;
    const auto id = static_cast<uint16_t>(n + offset);
    units.Bitmap(id, GreyDib(kObjectPictureWidth, kObjectPictureHeight, Picture(region, ObjectPictureLevel(id), key)));
  }
  const auto captured = static_cast<uint16_t>(n | 0x7000);
  units.Bitmap(captured, GreyDib(kObjectPictureWidth, kObjectPictureHeight,
                                 Picture(Region::kCaptured, ObjectPictureLevel(captured), key)));
}

namespace {

// A face of one grey whose first pixel, its transparent key, is 0.
std::vector<uint8_t> FleetWindowFace(int32_t width, int32_t height, uint8_t level) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  pixels[0] = 0;
  return GreyDib(width, height, pixels);
}

// The fleet window's own art beside the object pictures and the fleet list's art, in one strategy library.
void BuildFleetWindowArt(ResourceLibrary& art) {
  std::vector<uint8_t> backdrop(235 * 304);
  for (int32_t y = 0; y < 304; ++y) {
    // Diagonal stripes of greys 20 to 27, so a part copied from the wrong place shows as a shift
    // in the pattern, except where x + y moves by a multiple of 8.
    for (int32_t x = 0; x < 235; ++x) backdrop[static_cast<size_t>(y * 235 + x)] = static_cast<uint8_t>(20 + (x + y) % 8);
  }
  art.Bitmap(10770, GreyDib(235, 304, backdrop));
  art.Bitmap(10407, SolidGreyDib(138, 275, 90)).Bitmap(10457, SolidGreyDib(138, 275, 110));
  // The second side's ids lie 50 above the first's. The runs end at 10419 and 10469, just short of
  // the fleet list's contents frames 10420 and 10470, which go in the same library.
  for (uint16_t side : {0, 50}) {
    for (uint16_t i = 0; i < 4; ++i) {
      art.Bitmap(static_cast<uint16_t>(10409 + side + i), FleetWindowFace(31, 28, static_cast<uint8_t>(140 + 10 * i)));
      art.Bitmap(static_cast<uint16_t>(10416 + side + i), FleetWindowFace(31, 28, static_cast<uint8_t>(200 + 10 * i)));
    }
    for (uint16_t i = 0; i < 3; ++i) {
      art.Bitmap(static_cast<uint16_t>(10413 + side + i), FleetWindowFace(31, 28, 70));
    }
  }
  art.Bitmap(10209, SolidGreyDib(14, 14, 180)).Bitmap(10208, SolidGreyDib(14, 14, 185));
  art.Bitmap(10108, SolidGreyDib(14, 14, 190)).Bitmap(10109, SolidGreyDib(14, 14, 195));
  art.Bitmap(10253, SolidGreyDib(14, 14, 170)).Bitmap(10254, SolidGreyDib(14, 14, 175));
  const uint16_t bars[] = {10200, 10201, 10299, 10302, 10303, 10304};
  // The remainder keeps the level within 30 to 126 and gives these six ids different greys: 10200
  // gets 45 and 10304 gets 52.
  for (const uint16_t id : bars) art.Bitmap(id, SolidGreyDib(231, 18, static_cast<uint8_t>(id % 97 + 30)));
}

}  // namespace

void AddObjectMarkArt(ResourceLibrary& art) { AddBuiltOnce<&BuildObjectMarkArt>(art); }

void AddFleetListArt(ResourceLibrary& art) { AddBuiltOnce<&BuildFleetListArt>(art); }

void AddFleetWindowArt(ResourceLibrary& art) { AddBuiltOnce<&BuildFleetWindowArt>(art); }

}  // namespace qor::install
