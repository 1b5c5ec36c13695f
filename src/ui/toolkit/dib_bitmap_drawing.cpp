// DibBitmap's drawing: to device contexts, opaque and keyed copies between bitmaps, fills, hit tests and
// palette-index remaps. Every write that changes the pixels of a DIB section tells the GDI, so a
// high-resolution copy it keeps is rebuilt from them.
#include <algorithm>
#include <cstring>

#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/high_res_pixels.h"
#include "minwin/screen_surface.h"
#include "minwin/palette.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/pixel_rows.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

// A rectangle both bitmaps agree on: destination point, source point, extents.
struct Span {
  // Offsets and extents are 64-bit so that negating or adding extreme 32-bit arguments during
  // clipping cannot overflow; a span that passed clipping fits back into int32_t when it is cast
  // for the GDI calls.
  int64_t x = 0;
  int64_t y = 0;
  int64_t source_x = 0;
  int64_t source_y = 0;
  int64_t width = 0;
  int64_t height = 0;
};

// Clipping that follows the source: negative points move both points forward, a zero extent means the
// rest of the source. Without a destination (device contexts) only the source limits the extents.
bool ClipToSource(const DibBitmap& source, const DibBitmap* destination, int32_t x, int32_t y, int32_t source_x,
                  int32_t source_y, int32_t width, int32_t height, Span& out) {
  int64_t dx = x;
  int64_t dy = y;
  int64_t sx = source_x;
  int64_t sy = source_y;
  // Counts how far the points have moved in total, because a requested width must shrink by the
  // same amount. With x = -5, source_x = -8 and width 20, the first step gives dx = 0, sx = -3,
  // moved_x = 5 and the second dx = 3, sx = 0, moved_x = 8, leaving 12 columns.
  int64_t moved_x = 0;
  int64_t moved_y = 0;
  if (dx < 0) {
    sx -= dx;
    moved_x -= dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    moved_y -= dy;
    dy = 0;
  }
  // Runs after the destination step because that step may already have lifted a negative source
  // point to zero or above; what is left of it pushes the destination point forward.
  if (sx < 0) {
    dx -= sx;
    moved_x -= sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    moved_y -= sy;
    sy = 0;
  }
  const int64_t source_width = source.Width();
  const int64_t source_height = source.AbsHeight();
  // An empty bitmap has width and height 0, so it is turned away here as well.
  if (sx >= source_width || sy >= source_height) return false;
  if (destination != nullptr && (dx >= destination->Width() || dy >= destination->AbsHeight())) return false;
  // A zero extent needs no correction by moved_x, since the rest of the source is measured from
  // the point already moved: 30 columns with x = -5 give sx = 5 and 25 columns. A negative extent
  // stays negative and is refused below.
  int64_t w = width != 0 ? int64_t{width} - moved_x : source_width - sx;
  int64_t h = height != 0 ? int64_t{height} - moved_y : source_height - sy;
  w = std::min(w, source_width - sx);
  h = std::min(h, source_height - sy);
  if (destination != nullptr) {
    w = std::min<int64_t>(w, destination->Width() - dx);
    h = std::min<int64_t>(h, destination->AbsHeight() - dy);
  }
  if (w <= 0 || h <= 0) return false;
  out = Span{dx, dy, sx, sy, w, h};
  return true;
}

// One axis of the destination-relative clip: a zero extent starts at max(point, 0) and runs to the
// destination's edge without moving the source point.
bool ClipAxisToDestination(int64_t point, int64_t source_point, int64_t extent, int64_t destination_size,
                           int64_t source_size, int64_t& out_point, int64_t& out_source, int64_t& out_extent) {
  // With a nonzero extent, a negative point drags the source along: point -5, extent 20 gives
  // start 0, source point 5, span 15. With a zero extent the start is raised to 0 first, so the
  // step for negative starts does not run and the source point stays at 0.
  int64_t start = point;
  int64_t from = source_point;
  int64_t span = extent;
  if (extent == 0) {
    start = std::max<int64_t>(point, 0);
    span = destination_size - start;
  }
  if (start < 0) {
    from -= start;
    span += start;
    start = 0;
  }
  // Skips the columns that lie before the source: point 10, source point -4, extent 20 become 14,
  // 0 and 16.
  if (from < 0) {
    start -= from;
    span += from;
    from = 0;
  }
  // A start beyond the destination or a source point beyond the source makes its term zero or
  // negative, so this one test also rejects rectangles wholly outside. The outputs are written
  // only on success.
  span = std::min({span, destination_size - start, source_size - from});
  if (span <= 0) return false;
  out_point = start;
  out_source = from;
  out_extent = span;
  return true;
}

// Clips each axis by itself, so a zero width and a nonzero height can be mixed. When the vertical
// axis fails, the horizontal fields of `out` are already written; callers must drop the span on
// false.
bool ClipToDestination(const DibBitmap& source, const DibBitmap& destination, int32_t x, int32_t y,
                       int32_t source_x, int32_t source_y, int32_t width, int32_t height, Span& out) {
  if (source_x > source.Width() || source_y > source.AbsHeight()) return false;
  return ClipAxisToDestination(x, source_x, width, destination.Width(), source.Width(), out.x, out.source_x,
                               out.width) &&
         ClipAxisToDestination(y, source_y, height, destination.AbsHeight(), source.AbsHeight(), out.y,
                               out.source_y, out.height);
}

// Does no range check, so rows must come from a clipped span. The offset is multiplied as
// ptrdiff_t because row times stride of a large bitmap could exceed 32 bits.
uint8_t* RowAt(const DibBitmap& bitmap, int64_t row_from_top) {
  return bitmap.Pixels() +
         static_cast<ptrdiff_t>(bitmap.StorageRow(static_cast<int32_t>(row_from_top))) * bitmap.RowStride();
}

// Pulling only refreshes the bitmap's copy of what the section's GDI drawing did: the pixels stay the same.
void Pull(const DibBitmap* bitmap) { DibBitmap::PullHighResFromSection(const_cast<DibBitmap*>(bitmap)); }

// Blue is the lowest byte: the entry 0x00102030 becomes red 0x10, green 0x20, blue 0x30. The
// reserved byte is dropped, so it plays no part in key comparisons.
RgbTriple EntryColour(uint32_t entry) {
  return RgbTriple{static_cast<uint8_t>(entry >> 16), static_cast<uint8_t>(entry >> 8), static_cast<uint8_t>(entry)};
}

}  // namespace

int32_t DibBitmap::DrawToDc(DibBitmap* bitmap, minwin::HDC dc, int32_t mode, uint32_t rop, int32_t x, int32_t y,
                            int32_t source_x, int32_t source_y, int32_t width, int32_t height) {
  // Comes before anything is read, so that what GDI drew into the section since the last operation
  // is part of the high-resolution pixels tested and pushed below.
  PullHighResFromSection(bitmap);
  if (bitmap == nullptr || !bitmap->IsLoaded()) return 0;
  Span span;
  if (!ClipToSource(*bitmap, nullptr, x, y, source_x, source_y, width, height, span)) return 0;
  const auto* info = reinterpret_cast<const minwin::BITMAPINFO*>(bitmap->header_);
  // Every other mode ignores the caller's raster operation. A bitmap with high-resolution pixels
  // still goes on to the memory DC, now with SRCCOPY, because the direct call passes only the base
  // pixels.
  if (mode != kDrawThroughMemoryDc) {
    rop = minwin::SRCCOPY;
    if (bitmap->high_res_.empty()) {
      minwin::SetStretchBltMode(dc, 3);
      minwin::SetDIBitsToDevice(dc, static_cast<int32_t>(span.x), static_cast<int32_t>(span.y),
                                static_cast<int32_t>(span.width), static_cast<int32_t>(span.height),
                                static_cast<int32_t>(span.source_x), static_cast<int32_t>(span.source_y), 0,
                                static_cast<uint32_t>(bitmap->AbsHeight()), bitmap->pixels_, info,
                                minwin::DIB_RGB_COLORS);
      return 1;
    }
  }
  const minwin::HDC memory = minwin::CreateCompatibleDC(dc);
  if (memory == 0) return 0;
  // Made on the first draw that needs it and kept in the bitmap, so later draws select the same
  // palette. It stays null for bitmaps that are not 8-bit.
  if (bitmap->BitCount() == 8 && bitmap->gdi_palette_ == 0) bitmap->gdi_palette_ = bitmap->CreateGdiPalette();
  int32_t result = 1;
  const int32_t dx = static_cast<int32_t>(span.x);
  const int32_t dy = static_cast<int32_t>(span.y);
  const int32_t w = static_cast<int32_t>(span.width);
  const int32_t h = static_cast<int32_t>(span.height);
  const int32_t sx = static_cast<int32_t>(span.source_x);
  const int32_t sy = static_cast<int32_t>(span.source_y);
  if (bitmap->kind_ == kBitmapDibSection) {
    const int32_t screen_scale = minwin::mwgdi::GetScreenScale();
    // The section needs the high-resolution pixels again when none have been accepted yet (version
    // 0) or when the screen scale differs from the one at the last push.
    if (!bitmap->high_res_.empty() &&
        (bitmap->synced_version_ == 0 || screen_scale != bitmap->synced_screen_scale_)) {
      const uint64_t version =
          minwin::mwgdi::SetBitmapHighRes(bitmap->dib_section_, bitmap->high_res_scale_, bitmap->high_res_.data(),
                                          bitmap->high_res_.size(), 0, 0, 0, 0);
      // A refused push (0) keeps the earlier version. If that was 0 too, the next draw tries
      // again.
      if (version != 0) bitmap->synced_version_ = version;
      bitmap->synced_screen_scale_ = screen_scale;
    }
    const minwin::HGDIOBJ old_bitmap = minwin::SelectObject(memory, bitmap->dib_section_);
    const minwin::HPALETTE old_palette = minwin::SelectPalette(memory, bitmap->gdi_palette_, 0);
    minwin::BitBlt(dc, dx, dy, w, h, memory, sx, sy, rop);
    // The old objects go back before the memory DC is deleted, so the section and the cached
    // palette are not left selected in it.
    minwin::SelectPalette(memory, old_palette, 0);
    minwin::SelectObject(memory, old_bitmap);
  } else {
    minwin::HBITMAP temporary = 0;
    // High-resolution pixels can only be attached to a GDI bitmap, so a bitmap held as a packed
    // DIB gets a temporary section for this one draw.
    if (!bitmap->high_res_.empty()) {
      void* bits = nullptr;
      temporary = minwin::CreateDIBSection(dc, info, minwin::DIB_RGB_COLORS, &bits, nullptr, 0);
      if (temporary != 0 && bits != nullptr) {
        // The section is created from the same header, so its rows have the same stride and order
        // and the pixels can be copied as one block.
        std::memcpy(bits, bitmap->pixels_,
                    static_cast<size_t>(bitmap->RowStride()) * static_cast<size_t>(bitmap->AbsHeight()));
        minwin::mwgdi::SetBitmapHighRes(temporary, bitmap->high_res_scale_, bitmap->high_res_.data(),
                                        bitmap->high_res_.size(), 0, 0, 0, 0);
      } else if (temporary != 0) {
        // Clearing the handle after deleting it leads into the fallback below, which draws the
        // base pixels alone.
        minwin::DeleteObject(temporary);
        temporary = 0;
      }
    }
    if (temporary == 0) {
      temporary = minwin::CreateDIBitmap(dc, bitmap->header_, minwin::CBM_INIT, bitmap->pixels_, info,
                                         minwin::DIB_RGB_COLORS);
    }
    if (temporary == 0) {
      // Nothing reached the target: a depth the GDI cannot hold.
      result = 0;
    } else {
      const minwin::HGDIOBJ old_bitmap = minwin::SelectObject(memory, temporary);
      const minwin::HPALETTE old_palette = minwin::SelectPalette(memory, bitmap->gdi_palette_, 0);
      // The palette last realized by the interface is selected into the target for the length of
      // the blit, so that colours are matched against it, and the target's own palette is put back
      // afterwards.
      const minwin::HPALETTE realized = Toolkit().last_realized_palette;
      minwin::HPALETTE target_palette = 0;
      if (realized != 0) {
        target_palette = minwin::SelectPalette(dc, realized, 0);
        minwin::RealizePalette(dc);
      }
      minwin::BitBlt(dc, dx, dy, w, h, memory, sx, sy, rop);
      if (realized != 0) minwin::SelectPalette(dc, target_palette, 0);
      minwin::SelectPalette(memory, old_palette, 0);
      // The temporary has to leave the DC before DeleteObject, since GDI does not delete a bitmap
      // that is still selected.
      minwin::SelectObject(memory, old_bitmap);
      minwin::DeleteObject(temporary);
    }
  }
  // Both branches meet here, so the memory DC is released whether or not the blit took place.
  minwin::DeleteDC(memory);
  return result;
}

int32_t DibBitmap::CopyTo(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y, int32_t source_x,
                          int32_t source_y, int32_t width, int32_t height) {
  // Run-length rows have no fixed stride, so a compressed destination cannot be written in place.
  if (destination == nullptr || !destination->IsLoaded() || destination->Compression() != 0) return 0;
  if (source == nullptr || !source->IsLoaded()) return 0;
  if (destination->BitCount() == 24) {
    return CopyTo24(*source, *destination, x, y, source_x, source_y, width, height);
  }
  // A true-colour picture has no indexes to put into a palette bitmap.
  if (source->BitCount() != 8 || destination->BitCount() != 8) return 0;
  // Both pulls come before the rows are written: GDI's earlier drawing must be in the
  // high-resolution pixels before BlitHighRes lays this copy over it.
  Pull(source);
  Pull(destination);
  Span span;
  if (!ClipToDestination(*source, *destination, x, y, source_x, source_y, width, height, span)) return 0;
  for (int64_t row = 0; row < span.height; ++row) {
    // memmove allows the two ranges of a row to overlap when source and destination are the same
    // bitmap.
    std::memmove(RowAt(*destination, span.y + row) + span.x, RowAt(*source, span.source_y + row) + span.source_x,
                 static_cast<size_t>(span.width));
  }
  // An opaque copy may replace the first stored pixel, so the key is read again. This overrides a
  // key set earlier with SetKeyIndex. First stored means the bottom-left pixel in a bottom-up
  // bitmap.
  destination->TakeKeyFromFirstPixel();
  // Passes the clipped span rather than the arguments, since BlitHighRes expects a rectangle that
  // already lies inside both bitmaps.
  BlitHighRes(destination, source, static_cast<int32_t>(span.x), static_cast<int32_t>(span.y),
              static_cast<int32_t>(span.source_x), static_cast<int32_t>(span.source_y),
              static_cast<int32_t>(span.width), static_cast<int32_t>(span.height), 0, 0);
  return 1;
}

int32_t DibBitmap::CopyTo24(const DibBitmap& source, DibBitmap& destination, int32_t x, int32_t y, int32_t source_x,
                            int32_t source_y, int32_t width, int32_t height) {
  Span span;
  if (!ClipToDestination(source, destination, x, y, source_x, source_y, width, height, span)) return 0;
  for (int64_t row = 0; row < span.height; ++row) {
    // Three bytes a pixel, stored blue, green, red.
    uint8_t* to = RowAt(destination, span.y + row) + span.x * 3;
    const uint8_t* from = RowAt(source, span.source_y + row);
    if (source.BitCount() == 24) {
      std::memmove(to, from + span.source_x * 3, static_cast<size_t>(span.width) * 3);
      continue;
    }
    for (int64_t column = 0; column < span.width; ++column) {
      // A source that is not 24-bit is read as one index a pixel and translated through its own
      // colour table: the entry 0x00102030 is stored as the bytes 30, 20, 10 (hex).
      const uint32_t entry = source.ColourEntry(from[span.source_x + column]);
      to[column * 3] = static_cast<uint8_t>(entry);
      to[column * 3 + 1] = static_cast<uint8_t>(entry >> 8);
      to[column * 3 + 2] = static_cast<uint8_t>(entry >> 16);
    }
  }
  // High-resolution pixels are palette indexes, so there are none to blit for a 24-bit
  // destination; the section's copy is only marked as out of date.
  destination.NotePixelsChanged();
  return 1;
}

int32_t DibBitmap::CopyTransparentRect(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y,
                                       uint8_t key, int32_t source_x, int32_t source_y, int32_t width,
                                       int32_t height) {
  // Having nothing to draw counts as success, here and for a rectangle clipped away below; 0 is
  // kept for formats that cannot be combined.
  if (source == nullptr || !source->IsLoaded()) return 1;
  if (destination == nullptr) return 1;
  if (destination->BitCount() == 24) {
    CopyTransparentIndexTo24(*source, *destination, x, y, key, source_x, source_y, width, height);
    return 1;
  }
  if ((source->BitCount() == 24 && destination->BitCount() == 8) || destination->Compression() != 0) return 0;
  Pull(source);
  Pull(destination);
  Span span;
  if (!ClipToSource(*source, destination, x, y, source_x, source_y, width, height, span)) return 1;
  // Has to precede the row loop: high-resolution pixels the destination gains here should come
  // from the picture as it was before the coarse source pixels are written over it.
  MatchHighResOf(destination, source);
  for (int64_t row = 0; row < span.height; ++row) {
    const uint8_t* from = RowAt(*source, span.source_y + row) + span.source_x;
    rows::KeyedRow(from, from, RowAt(*destination, span.y + row) + span.x, static_cast<size_t>(span.width), key);
  }
  // Unlike CopyTo, a keyed copy does not take the destination's key from its first pixel again.
  BlitHighRes(destination, source, static_cast<int32_t>(span.x), static_cast<int32_t>(span.y),
              static_cast<int32_t>(span.source_x), static_cast<int32_t>(span.source_y),
              static_cast<int32_t>(span.width), static_cast<int32_t>(span.height), 1, key);
  return 1;
}

int32_t DibBitmap::CopyTransparent(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y) {
  if (source == nullptr || !source->IsLoaded()) return 0;
  // The four zeros ask for the whole source. An 8-bit source is keyed by index even when the
  // destination is 24-bit; CopyTransparentRect then turns the index into a colour.
  if (source->BitCount() == 8) return CopyTransparentRect(source, destination, x, y, source->key_index_, 0, 0, 0, 0);
  // A source that is not 8-bit is keyed by its key colour and can go only to a 24-bit destination.
  if (destination == nullptr || destination->BitCount() != 24) return 0;
  CopyTransparentRgb(*source, *destination, x, y, source->key_colour_, 0, 0, 0, 0);
  return 1;
}

void DibBitmap::CopyTransparentIndexTo24(const DibBitmap& source, DibBitmap& destination, int32_t x, int32_t y,
                                         uint8_t key, int32_t source_x, int32_t source_y, int32_t width,
                                         int32_t height) {
  // Turning the index into a colour widens the key: if entries 3 and 7 hold the same colour and
  // the key is 3, pixels of index 7 are skipped as well. For a source that is not 8-bit the index
  // has no meaning, so pure blue, the default key colour, takes its place.
  const RgbTriple colour = source.BitCount() == 8 ? EntryColour(source.ColourEntry(key)) : RgbTriple{0, 0, 255};
  CopyTransparentRgb(source, destination, x, y, colour, source_x, source_y, width, height);
}

void DibBitmap::CopyTransparentRgb(const DibBitmap& source, DibBitmap& destination, int32_t x, int32_t y,
                                   RgbTriple key, int32_t source_x, int32_t source_y, int32_t width, int32_t height) {
  Span span;
  if (!ClipToSource(source, &destination, x, y, source_x, source_y, width, height, span)) return;
  const bool true_colour = source.BitCount() == 24;
  for (int64_t row = 0; row < span.height; ++row) {
    uint8_t* to = RowAt(destination, span.y + row) + span.x * 3;
    const uint8_t* from = RowAt(source, span.source_y + row);
    for (int64_t column = 0; column < span.width; ++column) {
      RgbTriple colour;
      if (true_colour) {
        const uint8_t* pixel = from + (span.source_x + column) * 3;
        // The bytes lie blue, green, red in memory, hence the reversed order.
        colour = RgbTriple{pixel[2], pixel[1], pixel[0]};
      } else {
        colour = EntryColour(source.ColourEntry(from[span.source_x + column]));
      }
      // All three channels must match exactly; a shade one step away from the key is copied.
      if (colour == key) continue;
      to[column * 3] = colour.blue;
      to[column * 3 + 1] = colour.green;
      to[column * 3 + 2] = colour.red;
    }
  }
  destination.NotePixelsChanged();
}

int32_t DibBitmap::FillRect(DibBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t index) {
  if (bitmap == nullptr || !bitmap->IsLoaded() || bitmap->BitCount() != 8 || bitmap->Compression() != 0) return 0;
  // These refusals leave pixels and key untouched, unlike a rectangle found empty only after
  // clipping, which still has the key read again.
  if (width <= 0 || height <= 0 || x >= bitmap->Width() || y >= bitmap->AbsHeight()) return 0;
  int64_t left = x;
  int64_t top = y;
  int64_t w = width;
  int64_t h = height;
  // The part left of the bitmap is taken off the width: x = -4, width 10 fills columns 0 to 5.
  // With x = -20 the width becomes -10 and nothing is filled.
  if (left < 0) {
    w += left;
    left = 0;
  }
  if (top < 0) {
    h += top;
    top = 0;
  }
  w = std::min<int64_t>(w, bitmap->Width() - left);
  h = std::min<int64_t>(h, bitmap->AbsHeight() - top);
  const bool filled = w > 0 && h > 0;
  PullHighResFromSection(bitmap);
  for (int64_t row = 0; filled && row < h; ++row) {
    std::memset(RowAt(*bitmap, top + row) + left, index, static_cast<size_t>(w));
  }
  // A fill that covers the first stored pixel makes its index the key. After filling the whole
  // bitmap with 12, the key is 12 and IsOpaqueAt answers 0 everywhere.
  bitmap->TakeKeyFromFirstPixel();
  if (filled) {
    FillHighResRect(bitmap, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(w),
                    static_cast<int32_t>(h), index);
  }
  return filled ? 1 : 0;
}

int32_t DibBitmap::IsOpaqueAt(const DibBitmap* bitmap, int32_t x, int32_t y) {
  if (bitmap == nullptr || bitmap->pixels_ == nullptr || bitmap->Compression() != 0 || bitmap->BitCount() != 8) {
    return 0;
  }
  // PixelAt leaves the range check to its caller, so points outside are answered here as not
  // opaque.
  if (x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->AbsHeight()) return 0;
  // Tests the base pixel, so a hit test has the bitmap's own resolution even where finer pixels
  // are drawn.
  return bitmap->PixelAt(x, y) != bitmap->key_index_ ? 1 : 0;
}

std::unique_ptr<uint8_t[]> DibBitmap::BuildColourRemap(DibBitmap* bitmap, const ColourFunction& function) {
  if (bitmap == nullptr) return nullptr;
  // Dropped before the first check that can fail, so that after a failure the bitmap does not keep
  // pointing to a table its owner may have freed.
  bitmap->remap_table_ = nullptr;
  if (bitmap->BitCount() != 8 || !function) return nullptr;
  // Only the colour table of this small bitmap is used: it holds the replaced colours while the
  // original table stays intact for the search.
  const std::unique_ptr<DibBitmap> scratch = ConstructBlankLike(256, 2, bitmap);
  if (!scratch->IsLoaded()) return nullptr;
  const int32_t colours = bitmap->colour_count_;
  // The colour table follows the header directly, four bytes an entry.
  auto* changed = reinterpret_cast<uint8_t*>(scratch->header_) + scratch->HeaderSize();
  for (int32_t i = 0; i < colours; ++i) {
    const uint32_t updated = function(bitmap->ColourEntry(i));
    std::memcpy(changed + 4 * i, &updated, 4);
  }
  // Sum of the squared differences of blue, green and red, at most 3 x 255 x 255 = 195075; the
  // reserved byte is left out.
  const auto distance = [](uint32_t a, uint32_t b) {
    int64_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int64_t d = int64_t((a >> shift) & 0xFF) - int64_t((b >> shift) & 0xFF);
      sum += d * d;
    }
    return sum;
  };
  auto table = std::make_unique<uint8_t[]>(256);
  // Starting from the identity keeps indexes at or above the colour count, and entries the
  // function did not change, mapped to themselves.
  for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  for (int32_t i = 0; i < colours; ++i) {
    const uint32_t old_colour = bitmap->ColourEntry(i);
    const uint32_t new_colour = scratch->ColourEntry(i);
    if ((old_colour & 0xFFFFFF) == (new_colour & 0xFFFFFF)) continue;
    int32_t candidate = i;
    // The entry's own old colour sets the mark to beat. If red 100 is to become 140, the mark is
    // 1600: an entry with red 130 (distance 100) wins, one with red 180 (1600) does not. Ties
    // therefore keep the entry itself, or else the lowest index found.
    int64_t best = distance(old_colour, new_colour);
    for (int32_t j = 0; j < colours; ++j) {
      // Searches the original colours, because the bitmap's colour table stays as it is and only
      // indexes are replaced. The transparent index can be chosen too, unlike in
      // NearestColourIndex.
      const int64_t d = distance(bitmap->ColourEntry(j), new_colour);
      if (d < best) {
        best = d;
        candidate = j;
        if (d == 0) break;
      }
    }
    table[i] = static_cast<uint8_t>(candidate);
  }
  // The bitmap only borrows the table; ownership goes to the caller with the return value.
  bitmap->remap_table_ = table.get();
  return table;
}

void DibBitmap::ApplyColourRemap(DibBitmap* bitmap, int16_t x, int16_t y, int16_t width, int16_t height) {
  if (bitmap == nullptr || !bitmap->IsLoaded() || bitmap->BitCount() != 8 || bitmap->Compression() != 0 ||
      bitmap->remap_table_ == nullptr) {
    return;
  }
  // A negative corner refuses the whole call instead of being clipped as in FillRect; only the far
  // edges are trimmed.
  if (x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->AbsHeight()) return;
  const int64_t w = std::min<int64_t>(width, bitmap->Width() - x);
  const int64_t h = std::min<int64_t>(height, bitmap->AbsHeight() - y);
  if (w <= 0 || h <= 0) return;
  PullHighResFromSection(bitmap);
  const uint8_t* table = bitmap->remap_table_;
  for (int64_t row = 0; row < h; ++row) {
    uint8_t* line = RowAt(*bitmap, y + row) + x;
    // Works in place, so a second call maps the already mapped indexes once more.
    for (int64_t column = 0; column < w; ++column) line[column] = table[line[column]];
  }
  RemapHighResRect(bitmap, x, y, static_cast<int32_t>(w), static_cast<int32_t>(h));
}

int32_t DibBitmap::RemapThrough(RemapRule rule, const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y,
                                int32_t source_x, int32_t source_y, int32_t width, int32_t height) {
  if (source == nullptr || !source->IsLoaded()) return 1;
  // The table always comes from the source; one set on the destination has no effect here.
  if (source->remap_table_ == nullptr || destination == nullptr || destination->Compression() != 0) return 0;
  // An empty destination passes this test and is then rejected by the clipping, which answers 1.
  if (source->BitCount() != 8 || (destination->IsLoaded() && destination->BitCount() != 8)) return 0;
  Pull(source);
  Pull(destination);
  Span span;
  if (!ClipToSource(*source, destination, x, y, source_x, source_y, width, height, span)) return 1;
  // A tint never samples the source's high-resolution pixels, so it has no fine edges to keep.
  if (rule != RemapRule::kTint) MatchHighResOf(destination, source);
  const uint8_t* table = source->remap_table_;
  const uint8_t key = source->key_index_;
  for (int64_t row = 0; row < span.height; ++row) {
    const uint8_t* from = RowAt(*source, span.source_y + row) + span.source_x;
    uint8_t* to = RowAt(*destination, span.y + row) + span.x;
    for (int64_t column = 0; column < span.width; ++column) {
      const uint8_t s = from[column];
      uint8_t& d = to[column];
      switch (rule) {
        case RemapRule::kTint:
          // The source serves only as a mask: where it is not the key, the destination's own index
          // is recoloured, whatever the source's index is.
          if (s != key) d = table[d];
          break;
        case RemapRule::kRemap:
          if (s != key) d = table[s];
          break;
        case RemapRule::kDual:
          // Needs a 512-byte table: the first 256 entries map source indexes, the next 256 map
          // destination indexes under key pixels. BuildColourRemap makes only the first 256, so a
          // table for this rule has to be set with SetRemapTable.
          d = s != key ? table[s] : table[256 + d];
          break;
      }
    }
  }
  // All three rules can change the first stored pixel, so the destination's key is read again
  // before the high-resolution blit.
  destination->TakeKeyFromFirstPixel();
  const int32_t operation = rule == RemapRule::kTint ? 2 : rule == RemapRule::kRemap ? 3 : 4;
  BlitHighRes(destination, source, static_cast<int32_t>(span.x), static_cast<int32_t>(span.y),
              static_cast<int32_t>(span.source_x), static_cast<int32_t>(span.source_y),
              static_cast<int32_t>(span.width), static_cast<int32_t>(span.height), operation, key);
  return 1;
}

int32_t DibBitmap::TintThroughMask(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y,
                                   int32_t source_x, int32_t source_y, int32_t width, int32_t height) {
  return RemapThrough(RemapRule::kTint, source, destination, x, y, source_x, source_y, width, height);
}

int32_t DibBitmap::RemapCopy(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y, int32_t source_x,
                             int32_t source_y, int32_t width, int32_t height) {
  return RemapThrough(RemapRule::kRemap, source, destination, x, y, source_x, source_y, width, height);
}

int32_t DibBitmap::DualRemapCopy(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y,
                                 int32_t source_x, int32_t source_y, int32_t width, int32_t height) {
  return RemapThrough(RemapRule::kDual, source, destination, x, y, source_x, source_y, width, height);
}

}  // namespace qor::ui
