// The display's DirectDraw sequence over the emulated DirectDraw: the exclusive full-screen level and
// display mode while the application is active, the normal level otherwise, the window fitted to a client
// size when windowed, and the surfaces restored after a switch. Failures are returned as HRESULT codes,
// which callers ignore. Main thread only.
#pragma once

#include <cstdint>

#include "minwin/direct_draw.h"
#include "minwin/win32_types.h"

namespace qor::ui {

class DirectDrawHost {
 public:
  DirectDrawHost() = default;
  virtual ~DirectDrawHost();
  DirectDrawHost(const DirectDrawHost&) = delete;
  DirectDrawHost& operator=(const DirectDrawHost&) = delete;

  // Stores the window and makes the DirectDraw objects (enumerating the drivers first unless skipped).
  minwin::HRESULT Initialize(minwin::HWND window, bool skip_enumeration);
  minwin::HRESULT SetExclusiveMode(uint32_t extra_flags);
  minwin::HRESULT SetNormalMode(uint32_t extra_flags);
  minwin::HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits, bool fit_window);
  minwin::HRESULT FitWindowToClientSize(uint32_t width, uint32_t height);
  minwin::HRESULT RestoreAllSurfaces();
  minwin::HRESULT RestoreDisplayMode();
  void ReleaseAll();

  static minwin::BOOL EnumDriverCallback(minwin::GUID* driver, char* description, char* name, void* host);
  static minwin::HRESULT RestoreSurfaceCallback(minwin::IDirectDrawSurface* surface, minwin::DDSURFACEDESC* desc,
                                                void* context);

  minwin::IDirectDraw* direct_draw() const { return direct_draw_; }
  minwin::IDirectDraw2* direct_draw2() const { return direct_draw2_; }
  minwin::HWND window() const { return window_; }
  const minwin::RECT& window_rect() const { return window_rect_; }
  uint32_t display_width() const { return display_width_; }
  uint32_t display_height() const { return display_height_; }
  uint32_t display_bits() const { return display_bits_; }
  bool exclusive() const { return exclusive_; }

 private:
  minwin::IDirectDraw* direct_draw_ = nullptr;
  minwin::IDirectDraw2* direct_draw2_ = nullptr;
  minwin::HWND window_ = 0;
  minwin::RECT window_rect_{};
  uint32_t display_width_ = 0;
  uint32_t display_height_ = 0;
  uint32_t display_bits_ = 0;
  bool exclusive_ = false;
};

}  // namespace qor::ui
