// Cursors and icons: standard-cursor markers and images decoded from a module's group resources.
#pragma once

#include <cstdint>
#include <vector>

#include "minwin/win32_types.h"
#include "os/win32_resources.h"

namespace qor::minwin {

// The record an HCURSOR or HICON points to.
struct CursorImage {
  int32_t system_cursor_id = 0;  // the Win32 id of a standard cursor (32512 the arrow); 0 for an image
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t hot_spot_x = 0;
  int32_t hot_spot_y = 0;
  std::vector<uint8_t> pixels;  // width x height x (R, G, B, A), rows from the top; empty for a standard cursor
};

// Decodes a device-independent bitmap of 1 to 4096 pixels square (an icon or cursor image: its stored
// height counts the AND mask too when `use_mask` is set) into 32-bit RGBA. False, with `out` untouched,
// for a malformed or unsupported bitmap.
bool DecodeIconBitmap(const uint8_t* data, uint64_t size, bool use_mask, CursorImage* out);

// The standard cursor `name` with a null module, else the module's (null: the default module) cursor or
// icon; null when none can be decoded. Records live as long as the installed module cache.
HCURSOR LoadCursorA(HINSTANCE module, const char* name);
HICON LoadIconA(HINSTANCE module, const char* name);
// The arrow's standard-cursor name (Win32's MAKEINTRESOURCE(32512)), for LoadCursorA.
inline const char* const IDC_ARROW = os::MakeIntResource(0x7F00);

}  // namespace qor::minwin
