// Device-independent bitmaps and blits: DIB sections and initialised bitmaps, the blit engine behind BitBlt
// and PatBlt with its source clipping, colour translation and all 256 ternary raster operations, and
// SetDIBitsToDevice. Every bitmap is 8 bits a pixel. Failures are Win32 results only. UI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "minwin/gdi_object.h"

namespace qor::minwin {

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD CBM_INIT = 4;

// Raster operations: the index byte (bits 16 to 23) is the truth table over pattern, source and destination.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

namespace mwgdi {

// The bits of (4p + 2s + d) of the index byte, bit by bit, as four masks over s and d for a fixed pattern.
struct Rop3 {
  Rop3(uint8_t index, uint8_t pattern) {
    for (int sd = 0; sd < 4; ++sd) {
      const uint8_t with_p = ((index >> (4 + sd)) & 1) != 0 ? pattern : 0;
      const uint8_t without_p = ((index >> sd) & 1) != 0 ? static_cast<uint8_t>(~pattern) : 0;
      mask[static_cast<size_t>(sd)] = static_cast<uint8_t>(with_p | without_p);
    }
  }
  uint8_t operator()(uint8_t s, uint8_t d) const {
    const auto ns = static_cast<uint8_t>(~s);
    const auto nd = static_cast<uint8_t>(~d);
    return static_cast<uint8_t>((ns & nd & mask[0]) | (ns & d & mask[1]) | (s & nd & mask[2]) | (s & d & mask[3]));
  }
  // `count` destination values through the operation, the sources from `in` (null: all 0), `in` apart from
  // `out`. Eight values a load and a store, the operation being bit by bit: a loop of single bytes pays the
  // sanitized build's check on every read and write.
  void ApplyRow(const uint8_t* in, uint8_t* out, size_t count) const {
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    const uint64_t m0 = mask[0] * kEveryByte;
    const uint64_t m1 = mask[1] * kEveryByte;
    const uint64_t m2 = mask[2] * kEveryByte;
    const uint64_t m3 = mask[3] * kEveryByte;
    size_t c = 0;
    for (; c + 8 <= count; c += 8) {
      uint64_t s = 0;
      uint64_t d = 0;
      if (in != nullptr) std::memcpy(&s, in + c, sizeof s);
      std::memcpy(&d, out + c, sizeof d);
      d = (~s & ~d & m0) | (~s & d & m1) | (s & ~d & m2) | (s & d & m3);
      std::memcpy(out + c, &d, sizeof d);
    }
    for (; c < count; ++c) out[c] = (*this)(in != nullptr ? in[c] : 0, out[c]);
  }
  std::array<uint8_t, 4> mask{};
};

// The blit of a width x height rectangle from the source DC (null for none) to the destination; false
// when the operation needs a source or pixels that are missing.
bool BlitCore(Dc& destination, int32_t x, int32_t y, int32_t width, int32_t height, const Dc* source,
              int32_t source_x, int32_t source_y, DWORD rop);
// SetDIBitsToDevice after its handle check.
INT SetDIBitsCore(Dc& dc, INT x, INT y, INT width, INT height, INT source_x, INT source_y, UINT first_scan,
                  UINT scan_count, const void* rows, const BITMAPINFO* info, UINT color_use);

}  // namespace mwgdi

// Win32 entry points. Only 8-bit uncompressed DIBs are taken; any other depth gives null or 0.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* rows,
                       const BITMAPINFO* info, UINT usage);
BOOL BitBlt(HDC destination, INT x, INT y, INT width, INT height, HDC source, INT source_x, INT source_y,
            DWORD rop);
BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop);
INT SetDIBitsToDevice(HDC hdc, INT x, INT y, INT width, INT height, INT source_x, INT source_y, UINT first_scan,
                      UINT scan_count, const void* rows, const BITMAPINFO* info, UINT color_use);

}  // namespace qor::minwin
