// Reading back what the interface self-test drew: the palette index of a pixel of an emulated screen view
// (the logical screen or its companion buffer at the render scale), rows counted from the top whatever
// the view's storage order. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "minwin/screen_surface.h"

namespace qor::smoke {

// 0 for a point outside the view or a view without pixels.
inline uint8_t SurfaceIndex(const minwin::mwgdi::Surface& surface, int32_t x, int32_t y) {
  if (surface.pixels == nullptr || x < 0 || y < 0 || x >= surface.width || y >= surface.height) return 0;
  const int32_t row = surface.bottom_up != 0 ? surface.height - 1 - y : y;
  return surface.pixels[static_cast<size_t>(row) * static_cast<size_t>(surface.pitch) + static_cast<size_t>(x)];
}

}  // namespace qor::smoke
