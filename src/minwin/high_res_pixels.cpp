// Syncing, refreshing and replicating high-resolution pixels, the high-resolution passes of blits and
// lines, and the artwork interface.
#include "minwin/high_res_pixels.h"

#include <algorithm>
#include <cstring>

#include "minwin/bitmap_blit.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_state.h"
#include "minwin/palette.h"

namespace qor::minwin::mwgdi {
namespace {

// Rows count from the top of the picture whichever way memory runs: in a bottom-up bitmap of
// height 10, row 0 is memory row 9 and row 9 is memory row 0. Rows lie a pitch apart, so a caller
// may take `width` bytes from the result and no more.
const uint8_t* LogicalRow(const Bitmap& bitmap, int32_t row) {
  const int32_t memory_row = bitmap.bottom_up != 0 ? bitmap.height - 1 - row : row;
  return bitmap.pixels.get() + static_cast<ptrdiff_t>(memory_row) * bitmap.pitch;
}

// Widened before the multiplication, so a large bitmap cannot overflow 32 bits before its size is
// held against kMaxHighResBytes.
int64_t PixelCount(const Bitmap& bitmap) { return int64_t{bitmap.width} * bitmap.height; }

// The snapshot is packed, `width` bytes a row from the top, while the bitmap has a pitch and
// perhaps a bottom-up order, so the two are compared row by row and padding never counts. A
// snapshot of the wrong size, such as a cleared one, counts as a mismatch.
bool SnapshotMatches(const Bitmap& bitmap) {
  if (static_cast<int64_t>(bitmap.snapshot.size()) != PixelCount(bitmap)) return false;
  const auto width = static_cast<size_t>(bitmap.width);
  for (int32_t row = 0; row < bitmap.height; ++row) {
    if (std::memcmp(LogicalRow(bitmap, row), bitmap.snapshot.data() + static_cast<size_t>(row) * width, width) != 0) {
      return false;
    }
  }
  return true;
}

// Records the logical pixels that the layer stands for, in the packed layout that SnapshotMatches
// reads. Whoever brings the layer up to date must bring the snapshot along, or the next refresh
// throws the layer away.
void TakeSnapshot(Bitmap& bitmap) {
  const auto width = static_cast<size_t>(bitmap.width);
  bitmap.snapshot.resize(width * static_cast<size_t>(bitmap.height));
  for (int32_t row = 0; row < bitmap.height; ++row) {
    std::memcpy(bitmap.snapshot.data() + static_cast<size_t>(row) * width, LogicalRow(bitmap, row), width);
  }
}

// The sub-pixel of a layer at scale `from` under the centre of sub-pixel `i` at scale `to`, within the same
// logical pixel.
int64_t Resampled(int64_t i, int64_t from, int64_t to) {
  // The first term finds the logical pixel, the second the place inside it. From scale 2 to 3,
  // sub-pixels 0, 1, 2 take 0, 1, 1; from 3 to 2, sub-pixels 0 and 1 take 0 and 2. From scale 1 it
  // is plain replication.
  return from * (i / to) + (from * (2 * (i % to) + 1)) / (2 * to);
}

// Tells whether there is a layer to draw on, without making one. A surfaceless DC is not told
// apart here: MirrorToHighRes rules it out first, and FinishHighResBlit finds null pixels in its
// view.
bool HasTarget(const Dc& dc) {
  if (dc.memory != 0) return dc.bitmap != nullptr && !dc.bitmap->high_res.empty();
  const GdiState* gdi = CurrentGdi();
  return gdi != nullptr && !gdi->screen.scaled().empty();
}

// Resamples the logical rectangle of a `width`-wide image at scale `from` into one at scale `to`. Sub-rows
// that take the same source row are copies of the first; at the same scale every row is a plain copy.
void ResampleRows(const uint8_t* source, int64_t from, uint8_t* out, int64_t to, int64_t width, int64_t x, int64_t y,
                  int64_t columns, int64_t rows) {
  // Both images cover the whole bitmap, so the rectangle lies at the same logical place in each
  // and only the row lengths differ.
  const int64_t row_length = to * width;
  const int64_t source_row_length = from * width;
  const int64_t left = to * x;
  const auto span = static_cast<size_t>(to * columns);
  int64_t previous = -1;
  for (int64_t i = to * y; i < to * (y + rows); ++i) {
    const int64_t source_row = Resampled(i, from, to);
    uint8_t* line = out + i * row_length;
    // The row just above was written by this same call for the same columns, so it can be copied.
    // From scale 1 to 3, rows 1 and 2 repeat row 0. The start value of -1 keeps the first row from
    // taking this path.
    if (source_row == previous) {
      std::memcpy(line + left, line - row_length + left, span);
      continue;
    }
    previous = source_row;
    const uint8_t* in = source + source_row * source_row_length;
    if (from == to) {
      std::memcpy(line + left, in + left, span);
    } else {
      for (int64_t j = left; j < left + to * columns; ++j) line[j] = in[Resampled(j, from, to)];
    }
  }
}

// One logical row of `columns` pixels as s x s blocks from `first` on: each pixel s times in the first
// sub-row, the other s - 1 sub-rows copies of it.
void ExpandToBlocks(const uint8_t* logical, int64_t columns, int64_t s, uint8_t* first) {
  // Fills s * s * columns bytes. Pixels 5 and 7 at s = 2 give the sub-row 5 5 7 7, twice.
  const int64_t row_length = s * columns;
  for (int64_t c = 0; c < columns; ++c) {
    for (int64_t k = 0; k < s; ++k) first[c * s + k] = logical[c];
  }
  for (int64_t copy = 1; copy < s; ++copy) {
    std::memcpy(first + copy * row_length, first, static_cast<size_t>(row_length));
  }
}

// SyncHighRes, leaving the layer's bytes unset when `fill` is false (the caller overwrites all of them).
void SyncLayer(Bitmap& bitmap, bool fill) {
  const int32_t scale = GetScreenScale();
  // A layer already at this scale is kept without a look at the logical pixels; finding changes
  // made to them directly is left to RefreshHighRes.
  if (bitmap.high_res_scale == scale && !bitmap.high_res.empty()) return;
  const int64_t old_scale = bitmap.high_res_scale;
  const int64_t pixels = PixelCount(bitmap);
  bool reusable = old_scale > 0 && !bitmap.high_res.empty() && static_cast<int64_t>(bitmap.snapshot.size()) == pixels &&
                  static_cast<int64_t>(bitmap.high_res.size()) == old_scale * old_scale * pixels;
  // The old layer shows pixels that are no longer there, so it is built from the logical ones and
  // the version goes up. A change of scale alone leaves the version as it was.
  if (reusable && !SnapshotMatches(bitmap)) {
    ++bitmap.high_res_version;
    reusable = false;
  }
  // Recorded before the size test, so a bitmap too large for a layer also counts as synced and
  // GetBitmapHighResVersion does not try again within the same generation.
  bitmap.high_res_scale = scale;
  bitmap.synced_generation = ScreenGeneration();
  const int64_t s = scale;
  // The limit is 67,108,864 bytes, which at scale 4 allows 4,194,304 logical pixels. Past it the
  // layer is left empty, the state that the callers test for before they use it.
  if (s * s * pixels > kMaxHighResBytes) {
    bitmap.high_res.clear();
    bitmap.snapshot.clear();
    return;
  }
  std::vector<uint8_t> old;
  // The old bytes are moved aside because the resampling reads them while the layer is written at
  // its new size.
  if (reusable) old.swap(bitmap.high_res);
  bitmap.high_res.resize(static_cast<size_t>(s * s * pixels));
  // Taken even when the caller fills the layer itself, so the snapshot has its full size before
  // SetBitmapHighRes writes into it.
  TakeSnapshot(bitmap);
  if (!fill) return;
  const int64_t row_length = s * bitmap.width;
  if (reusable) {
    ResampleRows(old.data(), old_scale, bitmap.high_res.data(), s, bitmap.width, 0, 0, bitmap.width, bitmap.height);
    return;
  }
  for (int32_t row = 0; row < bitmap.height; ++row) {
    ExpandToBlocks(LogicalRow(bitmap, row), bitmap.width, s, bitmap.high_res.data() + row * s * row_length);
  }
}

}  // namespace

void SyncHighRes(Bitmap& bitmap) { SyncLayer(bitmap, true); }

void RefreshHighRes(Bitmap& bitmap) {
  // This may already rebuild the layer, for a new scale say; the snapshot is then fresh and the
  // comparison below succeeds.
  SyncHighRes(bitmap);
  if (bitmap.high_res.empty()) return;
  if (SnapshotMatches(bitmap)) {
    bitmap.synced_generation = ScreenGeneration();
    return;
  }
  // Written behind the GDI's back (straight into DIB memory): start again from the logical pixels.
  bitmap.high_res.clear();
  ++bitmap.high_res_version;
  // The emptied layer forces the rebuild: SyncLayer would return at once for a filled one at this
  // scale, and an empty one is never resampled but filled in blocks, with a new snapshot.
  SyncHighRes(bitmap);
}

void RefreshDcBitmap(const Dc& dc) {
  // A bitmap without a layer stays without one, so reading from a plain bitmap does not cost it
  // the memory.
  if (dc.memory != 0 && dc.bitmap != nullptr && GetScreenScale() > 1 && !dc.bitmap->high_res.empty()) {
    RefreshHighRes(*dc.bitmap);
  }
}

// Since origin and clip are multiplied here, callers only multiply their own coordinates: at s = 3
// a clip of 5 to 8 becomes 15 to 24. The pixels point into the layer or the screen copy, so a view
// must not be used after either is resized or cleared.
void MakeScaledView(const Dc& dc, Dc& view) {
  const int32_t s = GetScreenScale();
  view.scaled_view = 1;
  view.memory = dc.memory;
  view.window = dc.window;
  view.bitmap = dc.bitmap;
  view.origin_x = dc.origin_x * s;
  view.origin_y = dc.origin_y * s;
  view.pen = dc.pen;
  view.brush = dc.brush;
  view.font = dc.font;
  view.palette = dc.palette;
  view.text_color = dc.text_color;
  view.background_color = dc.background_color;
  view.background_mode = dc.background_mode;
  view.raster_op = dc.raster_op;
  view.text_align = dc.text_align;
  view.color_table = dc.color_table;
  view.color_count = dc.color_count;
  view.clip.clear();
  for (const RECT& rect : dc.clip) view.clip.push_back({rect.left * s, rect.top * s, rect.right * s, rect.bottom * s});
  // Set before the early returns below, so a DC with nothing to draw on gives null pixels and zero
  // sizes. Callers must test for null before drawing.
  view.pixels = nullptr;
  view.width = view.height = view.pitch = 0;
  view.bottom_up = 0;
  if (dc.memory != 0) {
    if (dc.bitmap == nullptr) return;
    // This makes a layer for a bitmap that has none, so a caller that wants to leave plain bitmaps
    // alone must ask HasTarget first.
    SyncHighRes(*dc.bitmap);
    if (dc.bitmap->high_res.empty()) return;
    view.pixels = dc.bitmap->high_res.data();
    view.width = s * dc.bitmap->width;
    view.height = s * dc.bitmap->height;
  } else if (dc.surfaceless == 0) {
    GdiState* gdi = CurrentGdi();
    if (gdi == nullptr || gdi->screen.scaled_pixels().empty()) return;
    view.pixels = gdi->screen.scaled_pixels().data();
    view.width = s * gdi->screen.width();
    view.height = s * ScreenSurface::kHeight;
  }
  // Both kinds of high-resolution pixels are packed and run top-down, even where the bitmap's own
  // rows are bottom-up.
  view.pitch = view.width;
}

void NoteScreenDetail(const Dc& dc, const RECT& rect) {
  const int32_t s = GetScreenScale();
  GdiState* gdi = CurrentGdi();
  if (dc.memory != 0 || dc.surfaceless != 0 || s <= 1 || gdi == nullptr || gdi->screen.scaled().empty()) return;
  ForEachClipPiece(dc, rect, [&](const RECT& piece) {
    // The pieces of a scaled view are in high-resolution pixels and must be brought back to
    // logical ones, with the far edges rounded up: at s = 3, columns 4 to 8 become 1 to 3.
    if (dc.scaled_view == 0) {
      gdi->screen.NoteDetail(piece);
      return;
    }
    // Every logical pixel that the high-resolution piece reaches into.
    gdi->screen.NoteDetail({piece.left / s, piece.top / s, (piece.right + s - 1) / s, (piece.bottom + s - 1) / s});
  });
}

void NoteLogicalChange(const Dc& dc, const RECT& rect) {
  NoteScreenDetail(dc, rect);
  if (dc.memory == 0 || dc.scaled_view != 0 || GetScreenScale() <= 1 || dc.bitmap == nullptr ||
      dc.bitmap->high_res.empty()) {
    return;
  }
  Bitmap& bitmap = *dc.bitmap;
  // Returns at once when the scale is unchanged; otherwise the layer must reach the new scale
  // before its snapshot is patched.
  SyncHighRes(bitmap);
  ++bitmap.high_res_version;
  // The sync may have dropped the layer for its size, and the snapshot with it, which leaves
  // nothing to patch.
  if (static_cast<int64_t>(bitmap.snapshot.size()) != PixelCount(bitmap)) return;
  // Only the pixels inside the clip are taken over. A direct write to DIB memory elsewhere still
  // differs from the snapshot, and the next refresh finds it.
  ForEachClipPiece(dc, rect, [&](const RECT& piece) {
    for (int32_t row = piece.top; row < piece.bottom; ++row) {
      std::memcpy(bitmap.snapshot.data() + static_cast<size_t>(row) * static_cast<size_t>(bitmap.width) + piece.left,
                  SurfaceRow(dc, row) + piece.left, static_cast<size_t>(piece.right - piece.left));
    }
  });
}

void MirrorToHighRes(const Dc& dc, const RECT& rect) {
  const int32_t s = GetScreenScale();
  if (dc.surfaceless != 0 || dc.scaled_view != 0 || s <= 1 || dc.mirror_suppressed != 0 || !HasTarget(dc)) return;
  // Comes before the replication because it marks the screen rows as holding detail, which
  // NoteReplicated then answers for the part drawn below.
  NoteLogicalChange(dc, rect);
  Dc view;
  MakeScaledView(dc, view);
  if (view.pixels == nullptr) return;
  // A window DC keeps the width it was made with, which may now be wider than the scaled copy.
  const int32_t columns = view.width / s;
  const int32_t rows = view.height / s;
  GdiState* gdi = dc.memory == 0 ? CurrentGdi() : nullptr;
  ForEachClipPiece(dc, rect, [&](const RECT& piece) {
    const int32_t right = std::min(piece.right, columns);
    if (right <= piece.left) return;
    if (gdi != nullptr) gdi->screen.NoteReplicated({piece.left, piece.top, right, std::min(piece.bottom, rows)});
    for (int32_t row = piece.top; row < std::min(piece.bottom, rows); ++row) {
      const uint8_t* logical = SurfaceRow(dc, row);
      // Logical row 5 at s = 3 covers sub-rows 15 to 17. The first is filled pixel by pixel and
      // the others are copied from it.
      uint8_t* first = view.pixels + static_cast<ptrdiff_t>(row) * s * view.pitch;
      for (int32_t column = piece.left; column < right; ++column) {
        std::memset(first + static_cast<ptrdiff_t>(column) * s, logical[column], static_cast<size_t>(s));
      }
      const auto span = static_cast<size_t>(right - piece.left) * static_cast<size_t>(s);
      for (int32_t copy = 1; copy < s; ++copy) {
        std::memcpy(first + static_cast<ptrdiff_t>(copy) * view.pitch + static_cast<ptrdiff_t>(piece.left) * s,
                    first + static_cast<ptrdiff_t>(piece.left) * s, span);
      }
    }
  });
}

// Works in two steps: it gathers the positions that the squares cover, then paints each one once.
// Neighbouring squares overlap, and a raster op such as XOR would undo itself where a pixel was
// painted twice.
void HighResLine(const Dc& dc, std::span<const POINT> points) {
  const int64_t s = GetScreenScale();
  if (s <= 1 || points.size() < 2) return;
  Dc view;
  MakeScaledView(dc, view);
  if (view.pixels == nullptr) return;
  const uint8_t pen_value = dc.MatchColor(dc.pen->color);
  const uint8_t gap_value = dc.MatchColor(dc.background_color);
  // Dashes as long as the logical ones look.
  const int64_t on = DashesOf(dc.pen->style).on * s;
  const int64_t off = DashesOf(dc.pen->style).off * s;
  // The square runs from x - r to x - r + s - 1: at s = 2 from x to x + 1, at 3 from x - 1 to x +
  // 1, at 4 from x - 1 to x + 2.
  const int64_t r = (s - 1) / 2;
  std::vector<int64_t> pen_set;
  std::vector<int64_t> gap_set;
  const int64_t width = view.width;
  const int64_t height = view.height;
  const auto add_square = [&](std::vector<int64_t>& set, int64_t x, int64_t y) {
    for (int64_t yy = std::max<int64_t>(y - r, 0); yy < std::min(y - r + s, height); ++yy) {
      for (int64_t xx = std::max<int64_t>(x - r, 0); xx < std::min(x - r + s, width); ++xx) {
        // One number per pixel lets the sets be sorted and searched. The clamped loops keep it
        // inside the surface, where it splits back into x and y without doubt.
        set.push_back(yy * width + xx);
      }
    }
  };
  int64_t counter = 0;
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const int64_t x0 = s * points[k].x + view.origin_x;
    const int64_t y0 = s * points[k].y + view.origin_y;
    const int64_t x1 = s * points[k + 1].x + view.origin_x;
    const int64_t y1 = s * points[k + 1].y + view.origin_y;
    // Dashes run on through the joints of the chain: each segment starts its count where the one
    // before it stopped.
    const int64_t base = counter;
    // Points just off the surface still reach it with their squares.
    counter += RasterizeSegment(x0, y0, x1, y1, -s, width + s, -s, height + s, [&](int64_t x, int64_t y, int64_t i) {
      // A pen with no dash length is solid, and testing that first also keeps the remainder from
      // dividing by zero. With 6 on and 2 off, steps 0 to 5 are pen and 6 and 7 are gap.
      if (on == 0 || (base + i) % (on + off) < on) {
        add_square(pen_set, x, y);
      } else if (dc.background_mode == OPAQUE) {
        add_square(gap_set, x, y);
      }
    });
  }
  // Sorting puts repeats side by side for std::unique and is also what the binary search below
  // relies on.
  for (std::vector<int64_t>* set : {&pen_set, &gap_set}) {
    std::sort(set->begin(), set->end());
    set->erase(std::unique(set->begin(), set->end()), set->end());
  }
  const auto inside_clip = [&](int64_t x, int64_t y) {
    return std::any_of(view.clip.begin(), view.clip.end(),
                       [&](const RECT& c) { return x >= c.left && x < c.right && y >= c.top && y < c.bottom; });
  };
  // The squares reach up to r pixels before the logical pixels they stand for: their box is what changed.
  int64_t low_x = width;
  int64_t low_y = height;
  int64_t high_x = 0;
  int64_t high_y = 0;
  const auto paint = [&](int64_t at, uint8_t value) {
    const int64_t x = at % width;
    const int64_t y = at / width;
    if (!inside_clip(x, y)) return;
    view.pixels[y * view.pitch + x] = Rop2(dc.raster_op, value, view.pixels[y * view.pitch + x]);
    low_x = std::min(low_x, x);
    low_y = std::min(low_y, y);
    high_x = std::max(high_x, x + 1);
    high_y = std::max(high_y, y + 1);
  };
  for (const int64_t at : gap_set) {
    // Where a pen square and a gap square overlap the pen wins, and the gap must not go through
    // the raster op there first.
    if (!std::binary_search(pen_set.begin(), pen_set.end(), at)) paint(at, gap_value);
  }
  for (const int64_t at : pen_set) paint(at, pen_value);
  // If the clip let nothing through, the box is still inside out, with low_x at the width and
  // high_x at 0, and there is nothing to note.
  if (low_x < high_x) {
    // The view's clip already bounds the box; in DC coordinates it is the surface box less the origin.
    NoteScreenDetail(view, {static_cast<LONG>(low_x - view.origin_x), static_cast<LONG>(low_y - view.origin_y),
                            static_cast<LONG>(high_x - view.origin_x), static_cast<LONG>(high_y - view.origin_y)});
  }
}

// Runs before the logical blit. The source is copied out, not read later, so a blit within one
// surface does not read what it has itself just written.
void PrepareHighResBlit(Dc& destination, const Dc* source, int64_t from_x, int64_t from_y, int64_t columns,
                        int64_t rows, uint8_t index, const uint8_t* translation, const uint8_t* logical_source,
                        HighResBlit& blit) {
  const int64_t s = GetScreenScale();
  // Stays false on each path that finds no usable source, and FinishHighResBlit then replicates
  // the logical result instead.
  blit.has_source = false;
  if (s <= 1) return;
  if (source != nullptr) {
    // Direct writes to the source's DIB memory must reach its layer before the layer is read.
    RefreshDcBitmap(*source);
    if (s * s * columns * rows <= kMaxHighResBytes) {
      const bool layered = source->memory != 0 && source->bitmap != nullptr && !source->bitmap->high_res.empty();
      const bool screen = source->memory == 0 && source->surfaceless == 0;
      Dc view;
      if (layered || screen) MakeScaledView(*source, view);
      // A window DC made before the screen narrowed reaches past the scaled copy: its logical pixels,
      // mirrored afterwards, stand in. (The height is always 480, so only the width can be stale.)
      const bool inside = view.pixels != nullptr && s * (from_x + columns) <= view.width;
      if (inside) {
        blit.source.resize(static_cast<size_t>(s * columns * s * rows));
        for (int64_t row = 0; row < s * rows; ++row) {
          const uint8_t* from = view.pixels + (s * from_y + row) * view.pitch + s * from_x;
          uint8_t* to = blit.source.data() + row * s * columns;
          // Colours are translated here, so the buffer already holds the destination's values and
          // the raster op needs no table.
          if (translation == nullptr) {
            std::memcpy(to, from, static_cast<size_t>(s * columns));
          } else {
            TranslateRow(from, to, static_cast<size_t>(s * columns), translation);
          }
        }
        blit.has_source = true;
      } else if (!layered && !screen && index != 0xCC) {
        // Plain logical pixels, already translated, as s x s blocks.
        blit.source.resize(static_cast<size_t>(s * columns * s * rows));
        for (int64_t row = 0; row < rows; ++row) {
          ExpandToBlocks(logical_source + row * columns, columns, s, blit.source.data() + row * s * s * columns);
        }
        blit.has_source = true;
      }
    }
  }
  // High-resolution artwork spreads to every bitmap it is blitted into.
  if (destination.memory != 0 && destination.bitmap != nullptr &&
      (!destination.bitmap->high_res.empty() || blit.has_source)) {
    // Done while the destination's logical pixels are still those from before the blit, so its
    // snapshot can match and an older layer be resampled with its detail kept. A new layer also
    // gets the pixels that a raster op has to combine with.
    SyncHighRes(*destination.bitmap);
  }
}

void FinishHighResBlit(Dc& destination, const RECT& dc_rect, int64_t columns, uint8_t index, uint8_t pattern,
                       const HighResBlit& blit) {
  const int64_t s = GetScreenScale();
  if (s <= 1) return;
  if (!blit.has_source || !HasTarget(destination)) {
    MirrorToHighRes(destination, dc_rect);
    return;
  }
  // Brings the snapshot up to the logical result of the blit; otherwise the next refresh would
  // take the blit for a direct write and rebuild the layer without its detail.
  NoteLogicalChange(destination, dc_rect);
  Dc view;
  MakeScaledView(destination, view);
  if (view.pixels == nullptr) return;
  // Multiplied by the scale, a far-off coordinate may no longer fit 32 bits; clamping keeps it on
  // its own side where a plain cast could wrap it onto the surface.
  const RECT scaled{static_cast<LONG>(std::clamp<int64_t>(s * dc_rect.left, INT32_MIN, INT32_MAX)),
                    static_cast<LONG>(std::clamp<int64_t>(s * dc_rect.top, INT32_MIN, INT32_MAX)),
                    static_cast<LONG>(std::clamp<int64_t>(s * dc_rect.right, INT32_MIN, INT32_MAX)),
                    static_cast<LONG>(std::clamp<int64_t>(s * dc_rect.bottom, INT32_MIN, INT32_MAX))};
  // Kept in 64 bits and unclamped, since offsets into the source count from the true corner. With
  // left at 40, a piece that starts at 44 reads from the fifth byte of its source row.
  const int64_t left = s * int64_t{dc_rect.left} + view.origin_x;
  const int64_t top = s * int64_t{dc_rect.top} + view.origin_y;
  const Rop3 apply(index, pattern);
  ForEachClipPiece(view, scaled, [&](const RECT& piece) {
    const auto span = static_cast<size_t>(piece.right - piece.left);
    for (int32_t row = piece.top; row < piece.bottom; ++row) {
      uint8_t* out = view.pixels + static_cast<ptrdiff_t>(row) * view.pitch + piece.left;
      const uint8_t* in = blit.source.data() + (row - top) * s * columns + (piece.left - left);
      if (index == 0xCC) {
        std::memcpy(out, in, span);
      } else {
        apply.ApplyRow(in, out, span);
      }
    }
  });
}

// The emptied layer is built again from the logical pixels when it is next synced, and the higher
// version tells holders of a copy that theirs is out of date.
void DiscardBitmapHighRes(HBITMAP handle) {
  Bitmap* bitmap = LookupObject<Bitmap>(handle);
  if (bitmap == nullptr) return;
  bitmap->high_res.clear();
  bitmap->snapshot.clear();
  ++bitmap->high_res_version;
}

uint64_t GetBitmapHighResVersion(HBITMAP handle) {
  Bitmap* bitmap = LookupObject<Bitmap>(handle);
  if (bitmap == nullptr) return 0;
  // Each way through RefreshHighRes records the current generation, so further calls within it
  // skip the comparison of the whole bitmap. A direct write made after that shows in the version
  // only once the generation moves on.
  if (GetScreenScale() > 1 && bitmap->synced_generation != ScreenGeneration()) RefreshHighRes(*bitmap);
  return bitmap->high_res_version;
}

bool CopyBitmapHighRes(HBITMAP handle, HighResPixels& out) {
  Bitmap* bitmap = LookupObject<Bitmap>(handle);
  if (bitmap == nullptr || GetScreenScale() <= 1) return false;
  // Refreshes whatever the generation, so the copy includes direct writes up to this moment. `out`
  // is left untouched when the answer is false.
  RefreshHighRes(*bitmap);
  if (bitmap->high_res.empty()) return false;
  out.pixels = bitmap->high_res;
  out.scale = bitmap->high_res_scale;
  out.version = bitmap->high_res_version;
  return true;
}

uint64_t SetBitmapHighRes(HBITMAP handle, int32_t source_scale, const uint8_t* source, size_t length, int32_t x,
                          int32_t y, int32_t width, int32_t height) {
  const int64_t s = GetScreenScale();
  Bitmap* bitmap = LookupObject<Bitmap>(handle);
  if (s <= 1 || source_scale < 1 || source_scale > 4 || bitmap == nullptr || source == nullptr) return 0;
  const int64_t a = source_scale;
  // Dividing the limit, not multiplying the count, keeps the check free of overflow: a source
  // scale of 4 allows 4,194,304 pixels. The length must then fit the whole bitmap exactly, even if
  // only a rectangle of it is used.
  if (PixelCount(*bitmap) > kMaxHighResBytes / (a * a)) return 0;
  if (static_cast<int64_t>(length) != PixelCount(*bitmap) * a * a) return 0;
  if (width == 0 && height == 0) {
    x = 0;
    y = 0;
    width = bitmap->width;
    height = bitmap->height;
  }
  // The sums are made in 64 bits, so a huge x and width cannot wrap round and pass.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t{x} + width > bitmap->width ||
      int64_t{y} + height > bitmap->height) {
    return 0;
  }
  // A whole-bitmap image overwrites every byte a fresh layer would be filled with.
  SyncLayer(*bitmap, x != 0 || y != 0 || width != bitmap->width || height != bitmap->height);
  // The source may be within the limit when the layer is not, as with an image at scale 1 for a
  // screen at scale 4.
  if (bitmap->high_res.empty()) return 0;
  ResampleRows(source, a, bitmap->high_res.data(), s, bitmap->width, x, y, width, height);
  // The artwork now stands for the logical pixels as they are, so it survives refreshes until one
  // of them changes. Without this, a direct write made earlier in the rectangle would cost the new
  // artwork at the next refresh.
  for (int32_t row = y; row < y + height; ++row) {
    std::memcpy(bitmap->snapshot.data() + static_cast<size_t>(row) * static_cast<size_t>(bitmap->width) + x,
                LogicalRow(*bitmap, row) + x, static_cast<size_t>(width));
  }
  return ++bitmap->high_res_version;
}

}  // namespace qor::minwin::mwgdi
