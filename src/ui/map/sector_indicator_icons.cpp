/*
 * Draws the indicator icons at four times their size from geometric shapes instead of enlarging
 * the bitmap. WorkOutIconMask sorts each fine pixel into clear, shape or outline by testing its
 * centre with IndicatorShapeContains, and IndicatorIconMasks keeps the result by id and size.
 * IndicatorIconPixels then turns a mask into palette indexes of the given bitmap, so the costly
 * geometry is shared while the colours follow each bitmap's palette. Shape, side colour and
 * outline are worked out from the image id alone, which ties this code to the numbering used by
 * the sector window.
 */
#include "ui/map/sector_indicator_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "ui/toolkit/dib_bitmap.h"

namespace qor::map {
namespace {

using Vertex = std::pair<double, double>;

struct Rgb {
  int32_t red;
  int32_t green;
  int32_t blue;
};

// A polygon with the band of heights it spans: a point above or below the band crosses no edge, so the
// even-odd walk is skipped for the many outline probes that land there.
template <size_t N>
struct Outline {
  // The bounds start from the first vertex and widen here, so the band is exact for whatever
  // points are given.
  constexpr explicit Outline(const std::array<Vertex, N>& points) : vertices(points) {
    for (const Vertex& v : points) {
      low_y = std::min(low_y, v.second);
      high_y = std::max(high_y, v.second);
    }
  }
  // Must stay declared before the bounds: members are initialised in declaration order and both
  // bounds start by reading vertices[0].
  std::array<Vertex, N> vertices;
  double low_y = vertices[0].second;
  double high_y = vertices[0].second;
};

// The band is half open like the polygon test itself. At y equal to high_y no edge has one end
// above and one not, so leaving that height out changes no answer.
template <size_t N>
bool Inside(double x, double y, const Outline<N>& outline) {
  return y >= outline.low_y && y < outline.high_y && PointInPolygonEvenOdd(x, y, outline.vertices);
}

// The factor 0.25 in WorkOutIconMask and IndicatorIconPixels is one over this scale and has to
// change with it.
constexpr int32_t kScale = 4;
// In icon pixels, so the outline reaches 2.8 fine pixels beyond the shape.
constexpr double kOutlineDistance = 0.7;

constexpr Outline kTrooperLegs{
    std::array<Vertex, 6>{{{3.4, 11}, {6.5, 11}, {6.2, 16.4}, {8, 17.5}, {2, 17.5}, {3.7, 16.4}}}};
constexpr Outline kShipHull{
    std::array<Vertex, 8>{{{13, 3}, {15.8, 3}, {15.8, 8.8}, {13, 8.8}, {14.4, 7.5}, {13, 6.2}, {14.4, 5}, {13, 4.5}}}};
constexpr Outline kCruiser{std::array<Vertex, 11>{{{7, 5.6},
                                                    {12.2, 6.7},
                                                    {21.8, 7},
                                                    {21.8, 8},
                                                    {23, 8},
                                                    {23, 7},
                                                    {27, 6.4},
                                                    {25.2, 4.2},
                                                    {21.2, 1},
                                                    {20, 1},
                                                    {20.8, 4.4}}}};
constexpr Outline kTorch{
    std::array<Vertex, 7>{{{21, 10}, {20.5, 15.8}, {22.5, 15.8}, {22, 10}, {22.9, 9.3}, {21.5, 7.1}, {20.1, 9.3}}}};

bool Within(double v, double low, double high) { return v >= low && v <= high; }

// The value is below 1 inside the ellipse, 1 on its edge and above 1 outside, so one comparison
// fills it or cuts it out.
double EllipseTerm(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx;
  const double dy = (y - cy) / ry;
  return dx * dx + dy * dy;
}

// Three bars stand on a block from which four slots are cut between heights 6 and 8.2. The point
// (3.5, 7) falls in the first slot and is outside; (3.5, 5) is above the slots and inside.
bool Factory(double x, double y) {
  if (Within(y, 1, 4.5) && (Within(x, 5, 6) || Within(x, 7, 8) || Within(x, 9, 10))) return true;
  if (!Within(y, 4, 9) || !Within(x, 1, 12)) return false;
  if (y <= 6 || y >= 8.2) return true;
  return !(Within(x, 3, 4) || Within(x, 5, 6) || Within(x, 7, 8) || Within(x, 9, 10));
}

bool Trooper(double x, double y) {
  return EllipseTerm(x, y, 5, 10.5, 3.5, 1.5) <= 1 || (Within(x, 5, 11) && Within(y, 10, 10.8)) ||
         Inside(x, y, kTrooperLegs);
}

bool FleetIcon(bool alternate, double x, double y) {
  if (alternate) return Inside(x, y, kCruiser);
  return EllipseTerm(x, y, 14.2, 2.5, 3.5, 1.5) <= 1 || (Within(x, 14, 15) && Within(y, 0.3, 1.5)) ||
         (Within(x, 17, 26.5) && Within(y, 2, 2.8)) || (Within(x, 25, 26.8) && Within(y, 1, 4)) ||
         Inside(x, y, kShipHull);
}

// The alternate form is a wheel, the plain form a broken crescent with a torch polygon.
bool Missions(bool alternate, double x, double y) {
  if (alternate) {
    const double dx = x - 21.5;
    const double dy = y - 12.5;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Outside the wheel before any angle is worked out.
    if (d > 5.4) return false;
    // The remainder folds the angle to within 30 degrees of the nearest multiple of 60, which
    // makes six spokes. d times the sine is then the distance from the spoke's middle line: at d =
    // 3 a point on a spoke gives 0 and is drawn, one halfway between two spokes gives 1.5 and is
    // not.
    const double a = std::remainder(std::atan2(dy, dx), std::numbers::pi / 3);
    return d >= 4.2 || d <= 1.3 || std::fabs(d * std::sin(a)) < 0.65;
  }
  // A circle less a higher, narrower ellipse leaves a crescent open at the top; the last condition
  // also clears the middle, x 18.5 to 24.5, down to y 10.
  const bool ring = EllipseTerm(x, y, 21.5, 12.4, 5.4, 5.4) <= 1 && EllipseTerm(x, y, 21.5, 10.6, 3.8, 4.4) > 1 &&
                    (x > 24.5 || x < 18.5 || y > 10);
  return ring || Inside(x, y, kTorch);
}

// The ids run in blocks: 10771 to 10778, 10779 to 10786, then 10787 to 10790. The caller has
// already refused ids outside them.
Rgb BaseColour(uint16_t id) {
  if (id <= 10778) return {250, 65, 45};
  if (id <= 10786) return {85, 250, 45};
  return {110, 210, 225};
}

}  // namespace

bool PointInPolygonEvenOdd(double x, double y, std::span<const std::pair<double, double>> vertices) {
  if (vertices.empty()) return false;
  bool inside = false;
  Vertex previous = vertices.back();
  for (const Vertex& current : vertices) {
    const auto [x1, y1] = previous;
    const auto [x2, y2] = current;
    // An edge counts only when exactly one of its ends lies above the point's height, so a corner
    // shared by two edges is not counted twice and y1 - y2 is never zero here. In the square (0,0)
    // (4,0) (4,4) (0,4), the point (1,2) lies left of the edge at x = 4 only: one crossing,
    // inside.
    if ((y < y1) != (y < y2) && x < (y - y2) * (x1 - x2) / (y1 - y2) + x2) inside = !inside;
    previous = current;
  }
  return inside;
}

bool IndicatorShapeContains(int32_t shape, bool alternate, double x, double y) {
  switch (shape) {
    case 0:
      return Factory(x, y);
    case 1:
      return Trooper(x, y);
    case 2: return FleetIcon(alternate, x, y);
    case 3:
      return Missions(alternate, x, y);
    default:
      return false;
  }
}

namespace {

// What each 4x pixel of an icon shows, whatever the palette: the key, the shape or its outline.
enum : uint8_t { kIconClear, kIconShape, kIconOutline };

std::vector<uint8_t> WorkOutIconMask(uint16_t id, int32_t columns, int32_t rows) {
  // Ids come in normal and selected pairs, four shapes to a block: 10771 gives 10768 / 2 = 5384,
  // remainder 0, and 10776 gives 5386, remainder 2. The selected image of a pair has the even id
  // and is the outlined one.
  const int32_t shape = ((id - 3) / 2) % 4;
  const bool alternate = id >= 10779 && id <= 10786;
  const bool outlined = id % 2 == 0;
  // The outline's sixteen probe offsets, worked out once for every pixel.
  std::array<Vertex, 16> probes{};
  for (int32_t k = 0; k < 16; ++k) {
    const double angle = k * 22.5 * std::numbers::pi / 180;
    probes[static_cast<size_t>(k)] = {kOutlineDistance * std::cos(angle), kOutlineDistance * std::sin(angle)};
  }
  std::vector<uint8_t> mask(static_cast<size_t>(columns) * rows, kIconClear);
  for (int32_t r = 0; r < rows; ++r) {
    // Samples the centre of the fine pixel: row 0 lies at 0.125 icon pixels.
    const double y = (r + 0.5) * 0.25;
    for (int32_t c = 0; c < columns; ++c) {
      const double x = (c + 0.5) * 0.25;
      uint8_t& kind = mask[static_cast<size_t>(r) * columns + c];
      // The shape is tested before the outline, so an outline never covers a pixel of the shape.
      if (IndicatorShapeContains(shape, alternate, x, y)) {
        kind = kIconShape;
        continue;
      }
      if (!outlined) continue;
      for (const Vertex& probe : probes) {
        if (IndicatorShapeContains(shape, alternate, x + probe.first, y + probe.second)) {
          kind = kIconOutline;
          break;
        }
      }
    }
  }
  return mask;
}

}  // namespace

// The mask holds no colours, so one entry serves bitmaps with different palettes. The reference
// stays good while later masks are added, since a std::map does not move its elements.
const std::vector<uint8_t>& IndicatorIconMasks::Mask(uint16_t id, int32_t columns, int32_t rows) {
  const auto key = std::make_tuple(id, columns, rows);
  auto found = masks_.find(key);
  if (found == masks_.end()) found = masks_.emplace(key, WorkOutIconMask(id, columns, rows)).first;
  return found->second;
}

std::vector<uint8_t> IndicatorIconPixels(const ui::DibBitmap& bitmap, uint16_t id, IndicatorIconMasks& masks) {
  if (id < kFirstIndicatorIcon || id > kLastIndicatorIcon || !bitmap.IsLoaded() || bitmap.BitCount() != 8) return {};
  const int32_t width = bitmap.Width();
  const int32_t height = bitmap.AbsHeight();
  if ((width != 27 && width != 28) || (height != 18 && height != 19)) return {};
  const int32_t shape = ((id - 3) / 2) % 4;
  const double centre = shape < 2 ? 4.8 : 10.0;
  const Rgb base = BaseColour(id);
  std::array<uint8_t, 32> ramp{};
  for (int32_t i = 0; i < 32; ++i) {
    // The brightness runs from 0.45 at entry 0 to 1.0 at entry 31; a channel of 250 goes from 112
    // to 250.
    const double h = i * 0.55 / 31 + 0.45;
    ramp[static_cast<size_t>(i)] =
        bitmap.NearestColourIndex(static_cast<int32_t>(base.red * h), static_cast<int32_t>(base.green * h),
                                  static_cast<int32_t>(base.blue * h));
  }
  const uint8_t outline = bitmap.NearestColourIndex(235, 240, 220);
  const int32_t columns = width * kScale;
  const int32_t rows = height * kScale;
  const std::vector<uint8_t>& mask = masks.Mask(id, columns, rows);
  // Pixels that are neither shape nor outline keep the bitmap's key index.
  std::vector<uint8_t> pixels(static_cast<size_t>(columns) * rows, bitmap.KeyIndex());
  for (int32_t r = 0; r < rows; ++r) {
    const double y = (r + 0.5) * 0.25;
    // The cosine term stays between 0.2 and 1.0, so the index stays between 6 and 31 and inside
    // the ramp. The row at the centre height gets the brightest shade.
    const uint8_t shaded = ramp[static_cast<size_t>((std::cos((y - centre) * 1.1) * 0.4 + 0.6) * 31)];
    for (size_t at = static_cast<size_t>(r) * columns, end = at + columns; at < end; ++at) {
      if (mask[at] == kIconShape) pixels[at] = shaded;
      if (mask[at] == kIconOutline) pixels[at] = outline;
    }
  }
  return pixels;
}

void GenerateIndicatorIconHighRes(ui::DibBitmap* bitmap, uint16_t id, IndicatorIconMasks& masks) {
  if (bitmap == nullptr) return;
  std::vector<uint8_t> pixels = IndicatorIconPixels(*bitmap, id, masks);
  // An empty result means the id or bitmap does not qualify, and the bitmap is left as it was.
  if (pixels.empty()) return;
  // The drawn edges are finer than the base pixels' key, so the high-resolution pixels carry their own.
  bitmap->SetHighResPixels(kScale, std::move(pixels), 1);
}

}  // namespace qor::map
