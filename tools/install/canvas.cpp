/*
 * Paints indexed pictures into one byte per pixel, stored row by row from the top, and packs them
 * as bitmaps. Shapes, text and copies reach the pixels through Set or FillRect, which do the
 * clipping, so the shape code may run past the edges freely. Ramps get their levels from
 * DitheredLevel and turn them into palette indices with Shade. For output, Spec gathers the size,
 * palette and pixels, run through Rle8 if asked, and Dib and File wrap that same description
 * differently.
 */
#include "install/canvas.h"

#include <algorithm>
#include <cstdlib>

#include "install/bmp_file_builder.h"
#include "install/pixel_font.h"

namespace qor::install {

namespace {

// A 4 x 4 ordered dither: the threshold (0 .. 15) of each pixel of the tile.
constexpr int32_t kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The level at step `at` of `span` from `from` to `to`, dithered at (x, y).
int32_t DitheredLevel(int32_t from, int32_t to, int32_t at, int32_t span, int32_t x, int32_t y) {
  // A span of one step has no slope, and the division by span - 1 below would be by zero.
  if (span <= 1) return from;
  // Levels are counted in sixteenths. From 10 to 12 over 5 steps, step 1 gives 160 + 8 = 168: base
  // 10, fraction 8, so the eight thresholds below 8 in each tile show level 11 and the rest level
  // 10.
  const int32_t scaled = from * 16 + (to - from) * 16 * at / (span - 1);
  // Rounds down for negative values too, which keeps the fraction within 0 .. 15: -5 gives base -1
  // and fraction 11.
  const int32_t base = scaled >= 0 ? scaled / 16 : -((-scaled + 15) / 16);
  const int32_t fraction = scaled - base * 16;
  return base + (fraction > kDither[y & 3][x & 3] ? 1 : 0);
}

// RLE8 rows from the top: runs of one index as (count, index); three or more unlike pixels in absolute
// mode; each row ended by (0, 0), the picture by (0, 1).
std::vector<uint8_t> Rle8(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    int32_t x = 0;
    while (x < width) {
      int32_t run = 1;
      while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
      // The count is a single byte, hence the cap of 255 on a run; longer runs are split. Past
      // this test at least three pixels remain and the first three are not all equal, so the
      // literal scan below takes at least one pixel and the loop moves on.
      if (run >= 3 || width - x < 3) {
        // A short tail is written as runs too: absolute mode needs three pixels.
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(row[x]);
        x += run;
        continue;
      }
      // Unlike pixels up to the next run of three.
      int32_t literal = 0;
      while (x + literal < width && literal < 255) {
        // Stops where a run of three begins, since the next pass codes that in two bytes.
        if (x + literal + 2 < width && row[x + literal] == row[x + literal + 1] &&
            row[x + literal] == row[x + literal + 2]) {
          break;
        }
        ++literal;
      }
      // After a zero byte, the counts 1 and 2 would be read as the end of the picture and a
      // position jump, so absolute mode cannot carry them.
      if (literal < 3) {
        // Too few for absolute mode: runs of one.
        for (int32_t i = 0; i < literal; ++i) {
          out.push_back(1);
          out.push_back(row[x + i]);
        }
        x += literal;
        continue;
      }
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(literal));
      out.insert(out.end(), row + x, row + x + literal);
      // Absolute data is padded to an even length. The row 5 5 5 5 7 8 9 becomes 4 5, then 0 3 7 8
      // 9 and the padding 0.
      if (literal % 2 != 0) out.push_back(0);
      x += literal;
    }
    out.push_back(0);
    out.push_back(y + 1 < height ? 0 : 1);
  }
  return out;
}

}  // namespace

// Negative sizes become an empty picture. The pixel count reads width_ and height_, so those must
// stay declared before pixels_ in the class.
Canvas::Canvas(int32_t width, int32_t height, uint8_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

uint8_t Canvas::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kKeyIndex;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Canvas::Set(int32_t x, int32_t y, uint8_t index) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = index;
}

void Canvas::Fill(uint8_t index) { std::fill(pixels_.begin(), pixels_.end(), index); }

void Canvas::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t index) {
  const int32_t left = std::max(x, 0);
  const int32_t right = std::min(x + width, width_);
  // The left < right test skips rectangles that are empty or wholly off to one side.
  for (int32_t row = std::max(y, 0); row < std::min(y + height, height_) && left < right; ++row) {
    std::fill_n(pixels_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_) + left, right - left, index);
  }
}

void Canvas::Frame(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t index, int32_t thickness) {
  FillRect(x, y, width, thickness, index);
  FillRect(x, y + height - thickness, width, thickness, index);
  FillRect(x, y, thickness, height, index);
  FillRect(x + width - thickness, y, thickness, height, index);
}

void Canvas::Bevel(int32_t x, int32_t y, int32_t width, int32_t height, Hue hue, int32_t level, Relief relief) {
  FillRect(x, y, width, height, Shade(hue, level));
  if (relief == Relief::kFlat) {
    Frame(x, y, width, height, Shade(hue, level - 6));
    return;
  }
  const bool raised = relief == Relief::kRaised;
  const uint8_t light = Shade(hue, level + 8);
  const uint8_t lighter = Shade(hue, level + 4);
  const uint8_t dark = Shade(hue, level - 10);
  const uint8_t darker = Shade(hue, level - 5);
  // The outer ring, then the inner one, each top and left in one tone, bottom and right in the other.
  FillRect(x, y, width, 1, raised ? light : dark);
  FillRect(x, y, 1, height, raised ? light : dark);
  // Drawn after the top and left edges, so the top right and bottom left corners take this side's
  // tone.
  FillRect(x, y + height - 1, width, 1, raised ? dark : light);
  FillRect(x + width - 1, y, 1, height, raised ? dark : light);
  FillRect(x + 1, y + 1, width - 2, 1, raised ? lighter : darker);
  FillRect(x + 1, y + 1, 1, height - 2, raised ? lighter : darker);
  FillRect(x + 1, y + height - 2, width - 2, 1, raised ? darker : lighter);
  FillRect(x + width - 2, y + 1, 1, height - 2, raised ? darker : lighter);
}

void Canvas::VerticalRamp(int32_t x, int32_t y, int32_t width, int32_t height, Hue hue, int32_t top, int32_t bottom) {
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      // The first row is exactly `top` and the last exactly `bottom`. The dither uses picture
      // coordinates, not box ones, so the pattern runs on unbroken between adjoining ramps.
      Set(x + column, y + row, Shade(hue, DitheredLevel(top, bottom, row, height, x + column, y + row)));
    }
  }
}

void Canvas::HorizontalRamp(int32_t x, int32_t y, int32_t width, int32_t height, Hue hue, int32_t left,
                            int32_t right) {
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      Set(x + column, y + row, Shade(hue, DitheredLevel(left, right, column, width, x + column, y + row)));
    }
  }
}

// Bresenham's algorithm for every direction, both ends included; dy is kept negative so one error
// term serves both axes. From (0, 0) to (3, 1) it sets (0, 0), (1, 0), (2, 1) and (3, 1).
void Canvas::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index) {
  const int32_t dx = std::abs(x1 - x0);
  const int32_t dy = -std::abs(y1 - y0);
  const int32_t step_x = x0 < x1 ? 1 : -1;
  const int32_t step_y = y0 < y1 ? 1 : -1;
  int32_t error = dx + dy;
  while (true) {
    Set(x0, y0, index);
    if (x0 == x1 && y0 == y1) break;
    // Taken once, before either branch changes the error: both tests must see the same value, and
    // both may pass for a diagonal step.
    const int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y0 += step_y;
    }
  }
}

// Fills one strip per row, as wide as the limit radius * radius + radius allows, which is close to
// (radius + 1/2) squared and rounds the outline. Radius 2 gives rows 3, 5, 5, 5 and 3 wide; radius
// 0 gives one pixel.
void Canvas::Disc(int32_t cx, int32_t cy, int32_t radius, uint8_t index) {
  for (int32_t dy = -radius; dy <= radius; ++dy) {
    int32_t span = 0;
    while ((span + 1) * (span + 1) + dy * dy <= radius * radius + radius) ++span;
    FillRect(cx - span, cy + dy, 2 * span + 1, 1, index);
  }
}

void Canvas::Ring(int32_t cx, int32_t cy, int32_t radius, int32_t thickness, uint8_t index) {
  const int32_t outer = radius * radius + radius;
  const int32_t inner_radius = radius - thickness;
  // The hole is exactly the Disc of the inner radius, so the two meet without gap or overlap. With
  // a thickness beyond the radius, -1 lets even the middle pixel (d = 0) pass.
  const int32_t inner = inner_radius < 0 ? -1 : inner_radius * inner_radius + inner_radius;
  for (int32_t dy = -radius; dy <= radius; ++dy) {
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      const int32_t d = dx * dx + dy * dy;
      if (d <= outer && d > inner) Set(cx + dx, cy + dy, index);
    }
  }
}

void Canvas::Sphere(int32_t cx, int32_t cy, int32_t radius, Hue hue, int32_t light) {
  // Also keeps `reach`, the divisor below, from being zero.
  if (radius <= 0) {
    Set(cx, cy, Shade(hue, light));
    return;
  }
  const int32_t limit = radius * radius + radius;
  // The light's spot a third of the radius up and left of the middle.
  const int32_t lx = cx - radius / 3;
  const int32_t ly = cy - radius / 3;
  const int32_t reach = 2 * radius;
  for (int32_t dy = -radius; dy <= radius; ++dy) {
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy > limit) continue;
      const int32_t ex = cx + dx - lx;
      const int32_t ey = cy + dy - ly;
      // Counts up to the whole part of the square root, staying in integers.
      int32_t distance = 0;
      while ((distance + 1) * (distance + 1) <= ex * ex + ey * ey) ++distance;
      // Falls evenly from `light` at the spot towards 3 at a distance of two radii. With light 28
      // and radius 5, distance 4 gives 28 - 25 * 4 / 10 = 18.
      const int32_t level = light - (light - 3) * std::min(distance, reach) / reach;
      Set(cx + dx, cy + dy, Shade(hue, DitheredLevel(level, level + 1, 0, 2, cx + dx, cy + dy)));
    }
  }
}

void Canvas::Stars(ArtRandom& random, int32_t x, int32_t y, int32_t width, int32_t height, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // The draws are separate statements because their order decides the picture: reordering,
    // adding or dropping one changes the stars that follow.
    const int32_t sx = x + random.Below(width);
    const int32_t sy = y + random.Below(height);
    const int32_t kind = random.Below(100);
    // Multiples of 3 are tested first, so 21 is teal, not gold. Of the bright kinds, 97 is grey,
    // 98 gold and 99 teal.
    const Hue hue = kind % 3 == 0 ? Hue::kTeal : (kind % 7 == 0 ? Hue::kGold : Hue::kGrey);
    const int32_t level = 12 + random.Below(16);
    Set(sx, sy, Shade(hue, level));
    if (kind >= 97) {
      // A bright star: a small cross.
      Set(sx, sy, kWhiteIndex);
      Set(sx - 1, sy, Shade(hue, level - 4));
      Set(sx + 1, sy, Shade(hue, level - 4));
      Set(sx, sy - 1, Shade(hue, level - 4));
      Set(sx, sy + 1, Shade(hue, level - 4));
    }
  }
}

void Canvas::Text(int32_t x, int32_t y, std::string_view text, uint8_t index, int32_t scale) {
  for (const char c : text) {
    const std::array<uint8_t, kGlyphHeight>& glyph = Glyph(c);
    for (int32_t row = 0; row < kGlyphHeight; ++row) {
      for (int32_t column = 0; column < kGlyphWidth; ++column) {
        // The highest of the kGlyphWidth bits is the leftmost column.
        if ((glyph[static_cast<size_t>(row)] >> (kGlyphWidth - 1 - column) & 1) == 0) continue;
        FillRect(x + column * scale, y + row * scale, scale, scale, index);
      }
    }
    x += kGlyphAdvance * scale;
  }
}

void Canvas::CentredText(int32_t x, int32_t y, int32_t width, int32_t height, std::string_view text, uint8_t index,
                         uint8_t shadow, int32_t scale) {
  // Text wider than the box gives a negative margin and spills over both sides.
  const int32_t left = x + (width - TextWidth(text, scale)) / 2;
  const int32_t top = y + (height - kGlyphHeight * scale) / 2;
  // The shadow goes first so that the letters cover it; its offset is one pixel at any scale.
  if (shadow != kKeyIndex) Text(left + 1, top + 1, text, shadow, scale);
  Text(left, top, text, index, scale);
}

void Canvas::Blit(const Canvas& from, int32_t x, int32_t y) {
  for (int32_t row = 0; row < from.height(); ++row) {
    for (int32_t column = 0; column < from.width(); ++column) {
      const uint8_t index = from.At(column, row);
      if (index != kKeyIndex) Set(x + column, y + row, index);
    }
  }
}

BmpSpec Canvas::Spec(bool compressed) const {
  BmpSpec spec;
  spec.width = width_;
  // A negative height marks the rows as stored from the top, the order of pixels_.
  spec.height = -height_;
  spec.palette = ArtPalette();
  if (compressed) {
    // Compression 1 is RLE8; the encoded bytes go in raw_pixels, and `pixels` is left unset.
    spec.compression = 1;
    spec.raw_pixels = Rle8(pixels_, width_, height_);
  } else {
    spec.pixels = pixels_;
  }
  return spec;
}

std::vector<uint8_t> Canvas::Dib(bool compressed) const { return PackedDib(Spec(compressed)); }

std::vector<uint8_t> Canvas::File(bool compressed) const { return BmpFile(Spec(compressed)); }

}  // namespace qor::install
