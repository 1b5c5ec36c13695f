// The high-resolution layer kept beside the logical 8-bit pixels while the screen is shown at a scale of 2
// to 4: the scaled screen copy and bitmaps' own high-resolution pixels, replicated from logical drawing,
// drawn on directly by lines and blits, resampled on a scale change, and rebuilt when the game writes into
// DIB memory behind the GDI's back; and the interface that high-resolution artwork is pushed and pulled
// through. The logical pixels stay what the game reads. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "minwin/device_context.h"

namespace qor::minwin::mwgdi {

// No one layer, nor one blit's high-resolution source, goes past this many bytes.
inline constexpr int64_t kMaxHighResBytes = 0x4000000;

struct HighResPixels {
  std::vector<uint8_t> pixels;
  int32_t scale = 1;
  uint64_t version = 0;
};

// (Re)builds the bitmap's layer for the current scale, resampling a layer still true to the logical pixels.
void SyncHighRes(Bitmap& bitmap);
// Rebuilds the layer by replication when the logical pixels changed behind the GDI's back.
void RefreshHighRes(Bitmap& bitmap);
// RefreshHighRes for the bitmap of a memory DC that has a layer, at a scale above 1.
void RefreshDcBitmap(const Dc& dc);
// The unregistered DC that draws on the DC's high-resolution pixels: the scaled screen copy for a window DC,
// the bitmap's layer (synced first) for a memory DC; origin and clip times the scale.
void MakeScaledView(const Dc& dc, Dc& view);
// Marks the rows of the rectangle (DC coordinates) on the screen as holding detail beyond their logical
// pixels enlarged, for a window DC or a scaled view of one at a scale above 1; nothing for other DCs.
void NoteScreenDetail(const Dc& dc, const RECT& rect);
// Keeps a memory DC's snapshot equal to what GDI drawing did to the rectangle (DC coordinates); on the
// screen, the rows drawn are noted as holding detail (NoteScreenDetail) until replicated again.
void NoteLogicalChange(const Dc& dc, const RECT& rect);
// Replicates the logical rectangle into the high-resolution pixels, each pixel an s x s block.
void MirrorToHighRes(const Dc& dc, const RECT& rect);
// Draws the segments (DC coordinates) again at high resolution with squares as wide as the scale, each
// high-resolution pixel touched once.
// The points form a chain: each segment runs from one to the next.
void HighResLine(const Dc& dc, std::span<const POINT> points);

// The blit engine's high-resolution passes: before the logical blit, the source at high resolution (empty
// for none) and the destination made ready; after it, the blit repeated at high resolution or the result
// replicated.
struct HighResBlit {
  std::vector<uint8_t> source;  // (s x columns) x (s x rows), translated
  bool has_source = false;
};
void PrepareHighResBlit(Dc& destination, const Dc* source, int64_t from_x, int64_t from_y, int64_t columns,
                        int64_t rows, uint8_t index, const uint8_t* translation, const uint8_t* logical_source,
                        HighResBlit& blit);
void FinishHighResBlit(Dc& destination, const RECT& dc_rect, int64_t columns, uint8_t index, uint8_t pattern,
                       const HighResBlit& blit);

// The artwork interface. Bad handles give nothing, 0 or false.
void DiscardBitmapHighRes(HBITMAP bitmap);
uint64_t GetBitmapHighResVersion(HBITMAP bitmap);
bool CopyBitmapHighRes(HBITMAP bitmap, HighResPixels& out);
// A complete image of the bitmap at scale `source_scale` (rows of source_scale x width bytes) resampled
// into the rectangle (the whole bitmap for width and height 0); the new version, or 0 when refused.
uint64_t SetBitmapHighRes(HBITMAP bitmap, int32_t source_scale, const uint8_t* source, size_t length, int32_t x,
                          int32_t y, int32_t width, int32_t height);

}  // namespace qor::minwin::mwgdi
