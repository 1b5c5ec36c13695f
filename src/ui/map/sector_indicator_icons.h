// The sector window's four indicator icons drawn anew at four times their size: each kind (facilities,
// forces, fleets, missions) is a shape of circles, ellipses, rectangles and polygons in icon pixels, shaded
// by a vertical cosine in a ramp of the side's colour taken from the bitmap's own palette, with a pale
// outline on the selected images. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace qor::ui {
class DibBitmap;
}

namespace qor::map {

inline constexpr uint16_t kFirstIndicatorIcon = 10771;
inline constexpr uint16_t kLastIndicatorIcon = 10790;

// Even-odd rule over the closed polygon (the last vertex joins the first); horizontal edges never count.
bool PointInPolygonEvenOdd(double x, double y, std::span<const std::pair<double, double>> vertices);
// Whether the point (icon pixels, y downwards) lies inside shape 0-3 (facilities, forces, fleets,
// missions), in its alternate form where the shape has one.
bool IndicatorShapeContains(int32_t shape, bool alternate, double x, double y);
// Which 4x pixels of each icon, at each size, are its shape and which its outline, each worked out on
// first use: every sector window's indicators are drawn anew whenever a system's state changes, and the
// shapes' sixteen outline probes were most of that. The map screen keeps one for its sector windows.
class IndicatorIconMasks {
 public:
  const std::vector<uint8_t>& Mask(uint16_t id, int32_t columns, int32_t rows);

 private:
  std::map<std::tuple<uint16_t, int32_t, int32_t>, std::vector<uint8_t>> masks_;
};

// The 4x pixel indexes of an indicator icon's bitmap, rows from the top; empty unless the id is an
// indicator icon and the bitmap a loaded 8-bit one of 27 or 28 x 18 or 19 pixels.
std::vector<uint8_t> IndicatorIconPixels(const ui::DibBitmap& bitmap, uint16_t id, IndicatorIconMasks& masks);
// Installs those pixels as the bitmap's scale-4 pixels; nothing for any other bitmap or id.
void GenerateIndicatorIconHighRes(ui::DibBitmap* bitmap, uint16_t id, IndicatorIconMasks& masks);
// The review harness's name for the same.
inline void GenerateMarkerDetail(ui::DibBitmap* bitmap, uint16_t id, IndicatorIconMasks& masks) {
  GenerateIndicatorIconHighRes(bitmap, id, masks);
}

}  // namespace qor::map
