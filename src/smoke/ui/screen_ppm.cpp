/*
 * Turns the palette indices of the emulated screen into RGB bytes and streams them out one row at
 * a time, so one row is held in memory and not a whole frame. Palette and surface are both fetched
 * at the call, and the check comes after the file has been opened and written to.
 */
#include "smoke/ui/screen_ppm.h"

#include <cstdint>
#include <fstream>

#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "smoke/ui/smoke_check.h"

namespace qor::smoke {

void WriteScreenPpm(const std::string& path, std::string_view failure_label) {
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  // Asking for the scale it has changes nothing and answers the pixels presented at it.
  const minwin::mwgdi::Surface screen = minwin::mwgdi::SetScreenScale(minwin::mwgdi::GetScreenScale());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P6\n" << screen.width << ' ' << screen.height << "\n255\n";
  std::string row(static_cast<size_t>(screen.width > 0 ? screen.width : 0) * 3, '\0');
  for (int32_t y = 0; y < screen.height && screen.pixels != nullptr; ++y) {
    // PPM rows run from the top: in a bottom-up view 480 high, y 0 reads stored row 479.
    const int32_t stored = screen.bottom_up != 0 ? screen.height - 1 - y : y;
    const uint8_t* pixels = screen.pixels + static_cast<size_t>(stored) * static_cast<size_t>(screen.pitch);
    for (int32_t x = 0; x < screen.width; ++x) {
      const uint32_t colour = palette[pixels[x]];
      // A colour is 0x00RRGGBB here: 0x102030 gives the bytes 10, 20, 30.
      row[static_cast<size_t>(x) * 3] = static_cast<char>((colour >> 16) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>((colour >> 8) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(colour & 0xFF);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  RequireSmokeCheck(out.good() && screen.pixels != nullptr, failure_label);
}

}  // namespace qor::smoke
