#include "install/sector_window_art.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "install/art_palette.h"
#include "install/bmp_file_builder.h"
#include "install/canvas.h"
#include "ui/map/sector_indicator_icons.h"

namespace qor::install {

namespace {

// A face of one grey whose first pixel, its transparent key, is 0.
std::vector<uint8_t> KeyedFace(int32_t width, int32_t height, uint8_t level) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  pixels[0] = 0;
  return GreyDib(width, height, pixels);
}

// The overlay pictures: a keyed 20 x 16 frame with a solid 4 x 4 block near its top-left corner.
std::vector<uint8_t> CornerMark(uint8_t level) {
  std::vector<uint8_t> pixels(20 * 16, 0);
  for (int32_t y = 1; y < 5; ++y) {
    for (int32_t x = 1; x < 5; ++x) pixels[static_cast<size_t>(y * 20 + x)] = level;
  }
  return GreyDib(20, 16, pixels);
}

// System picture `n` (1 .. 26): a planet of one of eight hues and three sizes in the picture's open middle,
// where the four indicators round its centre leave room, ringed or mooned by turns (a second moon for the
// pictures past the first 24), keyed round it. Every picture is 56 x 36: the indicators (cells of 28 x 19)
// meet at its centre, and the status bars two pixels under it clear the lower two.
constexpr int32_t kPictureWidth = 56;
constexpr int32_t kPictureHeight = 36;

Canvas SystemPicture(int32_t n) {
  constexpr Hue kHues[] = {Hue::kTeal, Hue::kAmber, Hue::kGreen, Hue::kCrimson,
                           Hue::kSteel, Hue::kGold, Hue::kViolet, Hue::kGrey};
  constexpr int32_t cx = kPictureWidth / 2;
  constexpr int32_t cy = kPictureHeight / 2;
  Canvas picture(kPictureWidth, kPictureHeight);
  const Hue hue = kHues[n % 8];
  const int32_t radius = 7 + 2 * (n % 3);
  picture.Sphere(cx, cy, radius, hue);
  if (n % 4 == 1) {
    // A ring tilted across the planet, hidden where it passes behind.
    for (int32_t x = cx - radius - 8; x <= cx + radius + 8; ++x) {
      const int32_t y = cy + (x - cx) / 5;
      if (x < cx - radius + 1 || x > cx + radius - 1 || y > cy) picture.Set(x, y, Shade(Hue::kGold, 24));
    }
  } else if (n % 4 == 3) {
    picture.Disc(cx + radius + 5, cy - radius + 1, 2, Shade(Hue::kGrey, 24));
  }
  if (n > 24) picture.Disc(cx - radius - 4, cy + radius - 2, 1, Shade(Hue::kSteel, 26));
  return picture;
}

// The indicator icons' size, one of the two the window draws them anew at four times.
constexpr int32_t kIndicatorWidth = 27;
constexpr int32_t kIndicatorHeight = 18;

// An indicator icon, 27 x 18: the shape the window draws it by at four times the size, here as the pixels
// whose middles it covers, lit from a band across it as the larger one is; a selected icon (an even id)
// has a pale outline round the shape.
Canvas IndicatorIcon(uint16_t id) {
  const int32_t shape = ((id - 3) / 2) % 4;
  const bool alternate = id >= 10779 && id <= 10786;
  const bool selected = id % 2 == 0;
  const Hue hue = id <= 10778 ? Hue::kCrimson : id <= 10786 ? Hue::kGreen : Hue::kTeal;
  const double light_middle = shape < 2 ? 4.8 : 10.0;
  const auto inside = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < kIndicatorWidth && y < kIndicatorHeight &&
           map::IndicatorShapeContains(shape, alternate, x + 0.5, y + 0.5);
  };
  Canvas icon(kIndicatorWidth, kIndicatorHeight);
  for (int32_t y = 0; y < kIndicatorHeight; ++y) {
    for (int32_t x = 0; x < kIndicatorWidth; ++x) {
      if (inside(x, y)) {
        const double lit = std::cos((y + 0.5 - light_middle) * 1.1) * 0.4 + 0.6;
        icon.Set(x, y, Shade(hue, 12 + static_cast<int32_t>(lit * 18.0)));
      } else if (selected && (inside(x - 1, y) || inside(x + 1, y) || inside(x, y - 1) || inside(x, y + 1))) {
        icon.Set(x, y, Shade(Hue::kGrey, 30));
      }
    }
  }
  // The key is the first pixel, which no shape reaches.
  icon.Set(0, 0, kKeyIndex);
  return icon;
}

void BuildSectorWindowArt(ResourceLibrary& art, ResourceLibrary& texts) {
  // Pictures 1 .. 23 are 10212 .. 10234; 24, 25 and 26 are 10239, 10237 and 10238.
  for (int32_t n = 1; n <= 26; ++n) {
    const int32_t id = n <= 23 ? 10211 + n : n == 24 ? 10239 : n == 25 ? 10237 : 10238;
    art.Bitmap(static_cast<uint16_t>(id), SystemPicture(n).Dib());
  }
  art.Bitmap(10240, KeyedFace(kPictureWidth, kPictureHeight, 60));
  for (uint16_t id = map::kFirstIndicatorIcon; id <= map::kLastIndicatorIcon; ++id) {
    art.Bitmap(id, IndicatorIcon(id).Dib());
  }
  art.Bitmap(904, CornerMark(250)).Bitmap(905, CornerMark(205)).Bitmap(906, CornerMark(215));
  art.Bitmap(10108, KeyedFace(14, 14, 190)).Bitmap(10109, KeyedFace(14, 14, 195));
  art.Bitmap(10210, KeyedFace(14, 14, 170)).Bitmap(10211, KeyedFace(14, 14, 175));
  texts.String(0x1822, "Energy").String(0x1823, "Raw").String(0x1824, ": ").String(0x1825, " of ");
  texts.String(0x1821, "Loyalty");
}

}  // namespace

void AddSectorWindowArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildSectorWindowArt>(art, texts); }

}  // namespace qor::install
