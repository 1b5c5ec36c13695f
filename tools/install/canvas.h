// An 8-bit picture over the installation's palette (art_palette.h) that the invented art is painted on:
// fills, frames, bevels, ramps, lines, discs, the built-in letters (pixel_font.h) and keyed copies, and the
// packed DIB a library stores it as. Every drawing clips to the picture.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "install/art_palette.h"
#include "install/bmp_file_builder.h"

namespace qor::install {

// The art's own seeded generator (a Lehmer generator, specified to the bit): the same pictures every run
// and on every machine, and nothing drawn from the game's generators.
class ArtRandom {
 public:
  explicit ArtRandom(uint32_t seed) : state_(seed % 2147483646u + 1u) {}
  uint32_t Next() {
    state_ = static_cast<uint32_t>(uint64_t{state_} * 48271u % 2147483647u);
    return state_;
  }
  // 0 .. bound - 1 (0 for a bound of 1 or less).
  int32_t Below(int32_t bound) { return bound <= 1 ? 0 : static_cast<int32_t>(Next() % static_cast<uint32_t>(bound)); }

 private:
  uint32_t state_;
};

// How a box's edges are lit: raised (light top and left), sunken (dark top and left) or flat.
enum class Relief : uint8_t { kRaised, kSunken, kFlat };

class Canvas {
 public:
  Canvas(int32_t width, int32_t height, uint8_t fill = kKeyIndex);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // The index at the point; the key outside the picture.
  uint8_t At(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y, uint8_t index);

  void Fill(uint8_t index);
  void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t index);
  void Frame(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t index, int32_t thickness = 1);
  // A box of the hue at `level`, its edges two pixels wide lit as the relief says.
  void Bevel(int32_t x, int32_t y, int32_t width, int32_t height, Hue hue, int32_t level, Relief relief);
  // Rows shading from `top` to `bottom` level of the hue, the steps between levels dithered.
  void VerticalRamp(int32_t x, int32_t y, int32_t width, int32_t height, Hue hue, int32_t top, int32_t bottom);
  void HorizontalRamp(int32_t x, int32_t y, int32_t width, int32_t height, Hue hue, int32_t left, int32_t right);
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index);
  void Disc(int32_t cx, int32_t cy, int32_t radius, uint8_t index);
  void Ring(int32_t cx, int32_t cy, int32_t radius, int32_t thickness, uint8_t index);
  // A ball of the hue lit from the upper left: a planet, a star, a knob.
  void Sphere(int32_t cx, int32_t cy, int32_t radius, Hue hue, int32_t light = kTopLevel);
  // `count` stars of the hues grey and teal scattered over the rectangle, a few of them bright crosses.
  void Stars(ArtRandom& random, int32_t x, int32_t y, int32_t width, int32_t height, int32_t count);

  // The text in the built-in letters with its top left at (x, y), each font pixel a scale x scale block.
  void Text(int32_t x, int32_t y, std::string_view text, uint8_t index, int32_t scale = 1);
  // The text centred in the rectangle, with a shadow one step down and right unless `shadow` is the key.
  void CentredText(int32_t x, int32_t y, int32_t width, int32_t height, std::string_view text, uint8_t index,
                   uint8_t shadow = kKeyIndex, int32_t scale = 1);

  // The other picture copied in with its top left at (x, y), its key pixels left out.
  void Blit(const Canvas& from, int32_t x, int32_t y);

  // The packed DIB over the installation's palette, rows stored from the top; RLE8 when `compressed`.
  std::vector<uint8_t> Dib(bool compressed = false) const;
  // The same as a whole .bmp file.
  std::vector<uint8_t> File(bool compressed = false) const;

 private:
  BmpSpec Spec(bool compressed) const;

  int32_t width_;
  int32_t height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace qor::install
