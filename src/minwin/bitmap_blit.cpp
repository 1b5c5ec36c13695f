// DIB sections, initialised bitmaps, the blit engine and SetDIBitsToDevice.
#include "minwin/bitmap_blit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "minwin/device_context.h"
#include "minwin/gdi_state.h"
#include "minwin/high_res_pixels.h"
#include "minwin/palette.h"

namespace qor::minwin {
namespace mwgdi {
namespace {

// The colour table that follows a DIB header: biClrUsed entries when 1 to 255, else 256. Answers the count.
int32_t ReadDibColors(const BITMAPINFO& info, std::array<uint32_t, 256>& colors) {
  const DWORD used = info.bmiHeader.biClrUsed;
  const int32_t count = used >= 1 && used <= 255 ? static_cast<int32_t>(used) : 256;
  // The table starts biSize bytes into the block, so a header longer than BITMAPINFOHEADER is
  // stepped over correctly.
  const auto* quads = reinterpret_cast<const uint8_t*>(&info) + info.bmiHeader.biSize;
  for (int32_t i = 0; i < count; ++i) {
    RGBQUAD quad;
    // Copied out bytewise, so the table needs no particular alignment. Entries past the count keep
    // what the caller had in them.
    std::memcpy(&quad, quads + static_cast<size_t>(i) * sizeof quad, sizeof quad);
    colors[static_cast<size_t>(i)] = (uint32_t{quad.rgbRed} << 16) | (uint32_t{quad.rgbGreen} << 8) | quad.rgbBlue;
  }
  return count;
}

// Width and height a DIB header may have: both set, the height not INT_MIN, and the pixels bounded.
bool DibSizeAccepted(LONG width, LONG height) {
  // INT32_MIN has no positive counterpart in 32 bits, and the callers negate an accepted height as
  // an int32_t.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  return int64_t{width} * (height < 0 ? -int64_t{height} : int64_t{height}) <= kMaxBitmapPixels;
}

// The translation of DIB rows of these colours into the DC's, or null for none: a cached one while a GDI is
// installed (the art of a screen shares a few palettes, and each search of the nearest colours costs 256
// look-ups), else built into `own`.
const uint8_t* DibTranslation(const std::array<uint32_t, 256>& colors, int32_t count, const Dc& dc,
                              std::array<uint8_t, 256>& own) {
  // The answer may point into the GDI's cache or into `own`, so the caller has to keep `own` alive
  // for as long as it uses the table.
  if (GdiState* gdi = CurrentGdi()) return CachedColorTranslation(colors.data(), count, dc, gdi->dib_translation);
  return BuildColorTranslation(colors.data(), count, dc, own) ? own.data() : nullptr;
}

}  // namespace

// Draws in stages: decide which operands the raster operation reads, cut the rectangle to the
// source, copy the source into a buffer in the destination's colours, then apply the operation to
// each clip piece. False means a missing surface or GDI; a blit that has nothing to draw succeeds.
bool BlitCore(Dc& destination, int32_t x, int32_t y, int32_t width, int32_t height, const Dc* source,
              int32_t source_x, int32_t source_y, DWORD rop) {
  // The operation's truth table is the third byte of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
  const auto index = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // An operand matters if flipping its bit in the truth table's index changes a result. Source
  // entries lie 2 apart and pattern entries 4 apart: 0xCC differs under 0x33 and so reads the
  // source, while 0xF0 differs only under 0x0F and so reads just the pattern.
  const bool uses_source = (((index >> 2) ^ index) & 0x33) != 0;
  const bool uses_pattern = (((index >> 4) ^ index) & 0x0F) != 0;
  RefreshDcBitmap(destination);
  if (uses_source && (source == nullptr || source->pixels == nullptr)) return false;
  if (destination.pixels == nullptr) return false;
  uint8_t pattern = 0;
  if (uses_pattern) {
    // A missing or hollow brush draws nothing but counts as success, even for an operation that
    // also reads the source.
    if (destination.brush == nullptr || destination.brush->style == BS_HOLLOW) return true;
    pattern = destination.MatchColor(destination.brush->color);
  }
  // Tested after the surfaces, so an empty blit with an unusable source still fails.
  if (width < 1 || height < 1) return true;

  int64_t left = x;
  int64_t top = y;
  int64_t columns = width;
  int64_t rows = height;
  int64_t from_x = 0;
  int64_t from_y = 0;
  const uint8_t* translation = nullptr;
  std::vector<uint8_t>* buffer = nullptr;
  if (uses_source) {
    from_x = int64_t{source_x} + source->origin_x;
    from_y = int64_t{source_y} + source->origin_y;
    // Cut to the source surface; the destination loses as much on each side.
    if (from_x < 0) {
      // from_x is negative here, so this moves the left edge right and narrows the width: from_x
      // -3 with left 10 and 20 columns gives left 13 and 17 columns.
      left -= from_x;
      columns += from_x;
      from_x = 0;
    }
    if (from_y < 0) {
      top -= from_y;
      rows += from_y;
      from_y = 0;
    }
    columns = std::min(columns, int64_t{source->width} - from_x);
    rows = std::min(rows, int64_t{source->height} - from_y);
    if (columns <= 0 || rows <= 0) return true;
    const int32_t source_count = source->color_table != nullptr ? source->color_count : 256;
    translation = CachedColorTranslation(source->ColorTable(), source_count, destination);
    // Read the whole source first, so a blit within one surface sees none of its own writes.
    GdiState* gdi = CurrentGdi();
    if (gdi == nullptr) return false;
    buffer = &gdi->blit_buffer;
    // Sized after the cut, so it holds no more than the source surface does. Its rows are packed
    // with `columns` as their pitch, which the drawing loop below relies on.
    buffer->resize(static_cast<size_t>(columns * rows));
    for (int64_t r = 0; r < rows; ++r) {
      const uint8_t* from = SurfaceRow(*source, static_cast<int32_t>(from_y + r)) + from_x;
      uint8_t* to = buffer->data() + r * columns;
      // Without a translation the colour indices are copied as they are.
      if (translation == nullptr) {
        std::memcpy(to, from, static_cast<size_t>(columns));
      } else {
        TranslateRow(from, to, static_cast<size_t>(columns), translation);
      }
    }
  }
  HighResBlit high_res;
  GdiState* const gdi = CurrentGdi();
  // Borrows the GDI's buffer so its allocation is reused. It is swapped back at the end, so a
  // return added in between would lose it.
  if (gdi != nullptr) high_res.source.swap(gdi->high_res_blit_buffer);
  PrepareHighResBlit(destination, uses_source ? source : nullptr, from_x, from_y, columns, rows, index, translation,
                     buffer != nullptr ? buffer->data() : nullptr, high_res);
  // The destination rectangle in DC coordinates, bounded to what a LONG holds.
  const auto clamp = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const RECT dc_rect{clamp(left), clamp(top), clamp(left + columns), clamp(top + rows)};
  // Clip pieces come in surface coordinates, so the unclipped corner is needed in them too, to
  // find a piece's place in the buffer.
  const int64_t surface_left = left + destination.origin_x;
  const int64_t surface_top = top + destination.origin_y;
  const Rop3 apply(index, pattern);
  const bool plain_copy = index == 0xCC && uses_source;
  ForEachClipPiece(destination, dc_rect, [&](const RECT& piece) {
    const auto span = static_cast<size_t>(piece.right - piece.left);
    for (int32_t row = piece.top; row < piece.bottom; ++row) {
      uint8_t* out = SurfaceRow(destination, row) + piece.left;
      const uint8_t* in = nullptr;
      // A piece that starts 2 rows down and 5 columns in, with 20 columns, reads from byte 2 * 20
      // + 5 = 45.
      if (buffer != nullptr) in = buffer->data() + (row - surface_top) * columns + (piece.left - surface_left);
      if (plain_copy) {
        // The input is the separate buffer, never the surface itself, so the ranges cannot overlap
        // as memcpy requires.
        std::memcpy(out, in, span);
      } else {
        apply.ApplyRow(in, out, span);
      }
    }
  });
  FinishHighResBlit(destination, dc_rect, columns, index, pattern, high_res);
  if (gdi != nullptr) gdi->high_res_blit_buffer.swap(high_res.source);
  return true;
}

// Draws part of a DIB of which `rows` holds only the scan lines from first_scan on. The result
// counts scan lines by arithmetic, not by what clipping let through.
INT SetDIBitsCore(Dc& dc, INT x, INT y, INT width, INT height, INT source_x, INT source_y, UINT first_scan,
                  UINT scan_count, const void* rows, const BITMAPINFO* info, UINT color_use) {
  (void)color_use;
  RefreshDcBitmap(dc);
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (dc.pixels == nullptr || header.biBitCount != 8 || width < 1 || height < 1 || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight == INT32_MIN) {
    return 0;
  }
  std::array<uint32_t, 256> colors{};
  const int32_t count = ReadDibColors(*info, colors);
  std::array<uint8_t, 256> own{};
  const uint8_t* table = DibTranslation(colors, count, dc, own);
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 takes 8.
  const int64_t stride = (int64_t{header.biWidth} + 3) & ~int64_t{3};
  const int64_t dib_rows = header.biHeight < 0 ? -int64_t{header.biHeight} : int64_t{header.biHeight};
  const bool top_down = header.biHeight <= 0;
  const auto* bytes = static_cast<const uint8_t*>(rows);
  // The far edges are added in 64 bits and capped, as x + width may exceed a LONG.
  const RECT dc_rect{x, y, static_cast<LONG>(std::min<int64_t>(int64_t{x} + width, INT32_MAX)),
                     static_cast<LONG>(std::min<int64_t>(int64_t{y} + height, INT32_MAX))};
  const int64_t surface_x = int64_t{x} + dc.origin_x;
  const int64_t surface_y = int64_t{y} + dc.origin_y;
  ForEachClipPiece(dc, dc_rect, [&](const RECT& piece) {
    for (int32_t row = piece.top; row < piece.bottom; ++row) {
      const int64_t j = row - surface_y;
      // v is the row in storage order. A bottom-up DIB stores its lowest row first, so with height
      // 10 and source_y 0 the top destination row takes v = 9.
      const int64_t v = int64_t{source_y} + (top_down ? j : height - 1 - j);
      // Rows outside the DIB or outside the supplied scan lines are skipped, which leaves the
      // destination as it was and keeps the read below inside `rows`.
      if (v < first_scan || v >= int64_t{first_scan} + scan_count || v < 0 || v >= dib_rows) continue;
      // `rows` begins at first_scan: with first_scan 3, v = 4 is the second line held.
      const uint8_t* line = bytes + (v - first_scan) * stride;
      uint8_t* out = SurfaceRow(dc, row);
      for (int32_t column = piece.left; column < piece.right; ++column) {
        const int64_t from = column - surface_x + source_x;
        if (from < 0 || from >= header.biWidth) continue;
        out[column] = table != nullptr ? table[line[from]] : line[from];
      }
    }
  });
  MirrorToHighRes(dc, dc_rect);
  // With source_y 0, height 10, 8 DIB rows, first_scan 2 and 4 lines supplied, the end is min(10,
  // 8, 6) = 6 and the result 4.
  const int64_t end = std::min({int64_t{source_y} + height, dib_rows, int64_t{first_scan} + scan_count});
  return static_cast<INT>(std::clamp<int64_t>(end - first_scan, 0, INT32_MAX));
}

}  // namespace mwgdi

using mwgdi::Bitmap;
using mwgdi::CheckDc;
using mwgdi::Dc;

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset) {
  (void)hdc;
  (void)section;
  (void)offset;
  // Cleared before the checks, so each failure below leaves the caller with a null pointer.
  if (bits != nullptr) *bits = nullptr;
  if (usage != DIB_RGB_COLORS || info == nullptr) return 0;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // Every bitmap here is 8 bits a pixel; deeper sections are refused and their callers keep their own pixels.
  if (header.biBitCount != 8 || header.biCompression != BI_RGB ||
      !mwgdi::DibSizeAccepted(header.biWidth, header.biHeight)) {
    return 0;
  }
  const int32_t height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  std::unique_ptr<Bitmap> bitmap = mwgdi::NewBitmap(header.biWidth, height);
  if (bitmap == nullptr) return 0;
  bitmap->has_color_table = 1;
  // The bitmap keeps only a positive height, so the row order given by the sign is recorded here.
  bitmap->bottom_up = header.biHeight > 0 ? 1 : 0;
  bitmap->color_count = mwgdi::ReadDibColors(*info, bitmap->color_table);
  // Taken before the move, which leaves `bitmap` empty.
  uint8_t* pixels = bitmap->pixels.get();
  Bitmap* adopted = mwgdi::Adopt(std::move(bitmap));
  if (adopted == nullptr) return 0;
  if (bits != nullptr) *bits = pixels;
  return mwgdi::HandleOf(adopted);
}

// `header` gives the size of the new bitmap and `info` describes the rows to fill it from; the two
// may differ in size. The colours are translated for the given DC.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* rows,
                       const BITMAPINFO* info, UINT usage) {
  const Dc* dc = CheckDc(hdc);
  if (dc == nullptr || header == nullptr || header->biBitCount != 8 ||
      !mwgdi::DibSizeAccepted(header->biWidth, header->biHeight)) {
    return 0;
  }
  const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  std::unique_ptr<Bitmap> bitmap = mwgdi::NewBitmap(header->biWidth, height);
  if (bitmap == nullptr) return 0;
  // If the initial rows are not asked for, or are in a form not handled here, the bitmap is still
  // made and returned, just not filled from them.
  if (usage == DIB_RGB_COLORS && (init & CBM_INIT) != 0 && rows != nullptr && info != nullptr &&
      info->bmiHeader.biBitCount == 8 && info->bmiHeader.biWidth > 0 && info->bmiHeader.biHeight != INT32_MIN) {
    std::array<uint32_t, 256> colors{};
    const int32_t count = mwgdi::ReadDibColors(*info, colors);
    std::array<uint8_t, 256> own{};
    const uint8_t* table = mwgdi::DibTranslation(colors, count, *dc, own);
    const LONG info_height = info->bmiHeader.biHeight;
    const int64_t info_rows = info_height < 0 ? -int64_t{info_height} : int64_t{info_height};
    // Only the overlap of both sizes is copied; the rest of a larger bitmap stays as NewBitmap
    // made it.
    const int64_t copy_rows = std::min<int64_t>(bitmap->height, info_rows);
    const int64_t copy_columns = std::min<int64_t>(bitmap->width, info->bmiHeader.biWidth);
    const int64_t stride = (int64_t{info->bmiHeader.biWidth} + 3) & ~int64_t{3};
    const auto* bytes = static_cast<const uint8_t*>(rows);
    for (int64_t i = 0; i < copy_rows; ++i) {
      // The bitmap is filled from its first row down with the image's top row first, so a
      // bottom-up source is read from its last stored row: with 10 rows, i = 0 reads row 9.
      const uint8_t* from = bytes + (info_height <= 0 ? i : info_rows - 1 - i) * stride;
      uint8_t* to = bitmap->pixels.get() + i * bitmap->pitch;
      if (copy_columns <= 0) continue;
      if (table != nullptr) {
        mwgdi::TranslateRow(from, to, static_cast<size_t>(copy_columns), table);
      } else {
        std::memcpy(to, from, static_cast<size_t>(copy_columns));
      }
    }
  }
  return mwgdi::HandleOf(mwgdi::Adopt(std::move(bitmap)));
}

BOOL BitBlt(HDC destination, INT x, INT y, INT width, INT height, HDC source, INT source_x, INT source_y,
            DWORD rop) {
  Dc* to = CheckDc(destination);
  // A zero source is allowed and fails in BlitCore only if the operation reads a source; a nonzero
  // handle that CheckDc refuses fails for any operation.
  const Dc* from = source != 0 ? CheckDc(source) : nullptr;
  if (to == nullptr || (source != 0 && from == nullptr)) return FALSE;
  return mwgdi::BlitCore(*to, x, y, width, height, from, source_x, source_y, rop) ? TRUE : FALSE;
}

BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop) {
  Dc* dc = CheckDc(hdc);
  if (dc == nullptr) return FALSE;
  // A negative extent counts back from x (or y) itself: x + w + 1 to x.
  int64_t left = x;
  int64_t columns = width;
  int64_t top = y;
  int64_t rows = height;
  if (columns < 0) {
    // With x 10 and width -4 the left edge becomes 7 and the width 4, covering 7 to 10.
    left += columns + 1;
    columns = -columns;
  }
  if (rows < 0) {
    top += rows + 1;
    rows = -rows;
  }
  // Negating the smallest INT gives 2147483648, one more than an int32_t holds, so the 64-bit
  // results are capped before the call.
  const auto fit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // No source is passed, so an operation that reads one returns FALSE.
  return mwgdi::BlitCore(*dc, fit(left), fit(top), fit(columns), fit(rows), nullptr, 0, 0, rop) ? TRUE : FALSE;
}

INT SetDIBitsToDevice(HDC hdc, INT x, INT y, INT width, INT height, INT source_x, INT source_y, UINT first_scan,
                      UINT scan_count, const void* rows, const BITMAPINFO* info, UINT color_use) {
  Dc* dc = CheckDc(hdc);
  // `info` and `rows` have to be checked here, since SetDIBitsCore uses both without testing them.
  if (dc == nullptr || color_use != DIB_RGB_COLORS || rows == nullptr || info == nullptr) return 0;
  return mwgdi::SetDIBitsCore(*dc, x, y, width, height, source_x, source_y, first_scan, scan_count, rows, info,
                              color_use);
}

}  // namespace qor::minwin
