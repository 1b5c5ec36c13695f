// What the emulated GDI holds for one window manager: the live set of object addresses, the stock objects,
// the default palette and bitmap, and the screen surface. Reached through the installed window manager, so
// every test has its own; everything still alive is freed with it. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "minwin/font_face.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"

namespace qor::minwin::mwgdi {

class GdiState {
 public:
  GdiState() = default;
  // Deletes every object still in the live set, stock ones included.
  ~GdiState();
  GdiState(const GdiState&) = delete;
  GdiState& operator=(const GdiState&) = delete;

  // Object addresses, as the handles that name them.
  std::unordered_set<HGDIOBJ> live;
  // Stock indexes 0 to 8 (brushes and pens) and 10 to 31 (fonts), made on first request.
  std::array<Object*, 9> stock_brushes_and_pens{};
  std::array<Object*, 22> stock_fonts{};
  Palette* default_palette = nullptr;
  Bitmap* default_bitmap = nullptr;
  ScreenSurface screen;
  // --- Palettes and blits ---
  SystemPalette system_palette;
  ColorTranslationCache translation;
  // The bitmaps made and set from DIB rows: one palette's art after another, apart from the blits between
  // tables that come in turn with them.
  ColorTranslationCache dib_translation;
  std::vector<uint8_t> blit_buffer;  // the source rectangle of a blit, reused between calls
  // Its high-resolution copy, kept for the same reason: a fresh one of megabytes a blit costs page faults.
  std::vector<uint8_t> high_res_blit_buffer;
  // --- Fonts --- (outlives every font: the live objects go first)
  FontCache fonts;
};

// The installed window manager's GDI, or null.
GdiState* CurrentGdi();

}  // namespace qor::minwin::mwgdi
