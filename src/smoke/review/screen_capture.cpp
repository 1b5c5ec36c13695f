/*
 * Repaints a window tree on demand and saves the emulated screen as a BMP at render scale 4. Write
 * fetches the palette and the scaled surface, converts the palette indices to 32-bit rows, shows
 * that frame in the host window and then saves the same pixels. The frame buffer and the file
 * scratch live in the ScreenCapture object, so a series of shots should share one object.
 */
#include "smoke/review/screen_capture.h"

#include <SDL3/SDL_surface.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "minwin/palette.h"
#include "minwin/screen_presentation.h"
#include "minwin/screen_surface.h"
#include "minwin/window_paint.h"
#include "ui/toolkit/qor_window.h"

namespace qor::smoke {

void RepaintWindowTree(ui::QorWindow& window) {
  minwin::InvalidateRect(window.Handle(), nullptr, 1);
  // Invalidating only marks the window; UpdateWindow has the paint handled at once, so a parent is
  // painted before its children.
  minwin::UpdateWindow(window.Handle());
  window.Children().ForEach([](ui::QorWindow& child) { RepaintWindowTree(child); });
}

namespace {

// The screen's indices through the palette (0x00RRGGBB colours) into XRGB rows, by SDL's blitter: many
// times faster than a loop of the sanitized build. False when SDL cannot make the surfaces.
bool ConvertScreen(const minwin::mwgdi::Surface& view, const uint32_t* palette, uint32_t* frame) {
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    // Colour 0x00FF8040 gives red 255, green 128 and blue 64; the casts cut off the higher bits.
    colours[i] = {static_cast<Uint8>(palette[i] >> 16), static_cast<Uint8>(palette[i] >> 8),
                  static_cast<Uint8>(palette[i]), 255};
  }
  // Both surfaces only borrow their pixels, so destroying them below leaves the screen and the
  // frame in place. The palette belongs to the indexed surface and goes with it.
  SDL_Surface* indexed = SDL_CreateSurfaceFrom(view.width, view.height, SDL_PIXELFORMAT_INDEX8, view.pixels, view.pitch);
  SDL_Surface* rows = SDL_CreateSurfaceFrom(view.width, view.height, SDL_PIXELFORMAT_XRGB8888, frame, view.width * 4);
  SDL_Palette* table = indexed != nullptr ? SDL_CreateSurfacePalette(indexed) : nullptr;
  const bool converted = table != nullptr && rows != nullptr && SDL_SetPaletteColors(table, colours, 0, 256) &&
                         SDL_SetSurfaceBlendMode(indexed, SDL_BLENDMODE_NONE) &&
                         SDL_BlitSurface(indexed, nullptr, rows, nullptr);
  // SDL accepts null here, so a surface that could not be made needs no test.
  SDL_DestroySurface(rows);
  SDL_DestroySurface(indexed);
  return converted;
}

}  // namespace

void WriteScreenCapture(const std::filesystem::path& path) { ScreenCapture().Write(path); }

void ScreenCapture::Write(const std::filesystem::path& path) {
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  const minwin::mwgdi::Surface view = minwin::mwgdi::SetScreenScale(4);
  const std::string narrow = path.string();
  bool saved = false;
  if (view.pixels != nullptr && view.width > 0 && view.height > 0) {
    // Grown only, and left unset: every pixel of the shot's part is written below.
    const size_t pixels = static_cast<size_t>(view.width) * static_cast<size_t>(view.height);
    if (frame_pixels_ < pixels) {
      frame_ = std::make_unique_for_overwrite<uint32_t[]>(pixels);
      frame_pixels_ = pixels;
    }
    if (ConvertScreen(view, palette, frame_.get())) {
      minwin::PresentFrame(frame_.get(), view.width, view.height);
      saved = minwin::SavePixelsBmp(frame_.get(), view.width, view.height, narrow.c_str(), &scratch_);
    }
  }
  // An empty surface, a failed conversion and a failed file write all end in this one error.
  if (!saved) throw std::runtime_error("Native HD review: failed to write " + narrow);
}

}  // namespace qor::smoke
