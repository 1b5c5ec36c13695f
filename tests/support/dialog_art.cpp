#include "support/dialog_art.h"

#include <cstdint>
#include <vector>

#include "support/finder_art.h"

namespace qor::test {

namespace {

// Bands of two greys, so a picture shows which of two look-alike pieces it came from.
std::vector<uint8_t> Banded(int32_t width, int32_t height, uint8_t level, int32_t band) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(level + ((y / band) % 2) * 8);
    }
  }
  return GreyDib(width, height, pixels);
}

}  // namespace

void AddDialogArt(ArtLibrary& art, ArtLibrary& texts) {
  // The order confirmation: the sides' backgrounds, accept and decline, and two order pictures.
  art.Bitmap(11125, Banded(424, 331, 40, 16)).Bitmap(11126, Banded(424, 331, 70, 24));
  art.Bitmap(10926, KeyedFace(51, 35, 150)).Bitmap(10927, KeyedFace(51, 35, 160));
  art.Bitmap(10929, KeyedFace(51, 35, 180)).Bitmap(10930, KeyedFace(51, 35, 190));
  art.Bitmap(1032, Banded(120, 90, 200, 5)).Bitmap(1033, Banded(120, 90, 210, 7));
  texts.String(4864, "Send the order").String(4865, "Cancel the order");
  // The battle-in-progress panel.
  art.Bitmap(10769, Banded(380, 200, 100, 20));
  texts.String(6656, "A battle is being fought");
}

}  // namespace qor::test
