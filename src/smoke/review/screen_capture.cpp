#include "smoke/review/screen_capture.h"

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
  minwin::UpdateWindow(window.Handle());
  window.Children().ForEach([](ui::QorWindow& child) { RepaintWindowTree(child); });
}

void WriteScreenCapture(const std::filesystem::path& path) {
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  const minwin::mwgdi::Surface view = minwin::mwgdi::SetScreenScale(4);
  const std::string narrow = path.string();
  bool saved = false;
  if (view.pixels != nullptr && view.width > 0 && view.height > 0) {
    std::vector<uint32_t> frame(static_cast<size_t>(view.width) * static_cast<size_t>(view.height));
    for (int32_t y = 0; y < view.height; ++y) {
      const uint8_t* row = view.pixels + static_cast<size_t>(y) * static_cast<size_t>(view.pitch);
      uint32_t* out = frame.data() + static_cast<size_t>(y) * static_cast<size_t>(view.width);
      for (int32_t x = 0; x < view.width; ++x) out[x] = palette[row[x]];
    }
    minwin::PresentFrame(frame.data(), view.width, view.height);
    saved = minwin::SavePixelsBmp(frame.data(), view.width, view.height, narrow.c_str());
  }
  if (!saved) throw std::runtime_error("Native HD review: failed to write " + narrow);
}

}  // namespace qor::smoke
