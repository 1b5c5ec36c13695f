/*
 * Assembles bitmap images as byte vectors from a spec, and run-length codes finished ones.
 * PackedDib and BmpFile share the same two steps, header with colour table and then stored rows;
 * BmpFile puts a file header before them and a filler gap between them. Rle8Dib works on the
 * finished bytes instead of a spec: it checks the header, codes each row, then patches the header
 * copy. The grey helpers make top-down 8-bit pictures through PackedDib.
 */
#include "install/bmp_file_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qor::install {

namespace {

// The Put helpers append and the Store helpers overwrite bytes that must already exist; both go
// low byte first by shifting, so the host's byte order does not matter.
void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void Store16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Store32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Load32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// Pixels equal to line[x] from x on, at most 255 (one coded run).
size_t RunAt(const uint8_t* line, size_t width, size_t x) {
  // Reads line[x] without a check, so x must be below width.
  size_t run = 1;
  while (x + run < width && run < 255 && line[x + run] == line[x]) ++run;
  return run;
}

// One row: runs of three or more as (count, index); the pixels between them as one absolute stretch (0,
// count, the indices, padded to an even length) where there are three or more, else as runs of their own.
void CodeRow(const uint8_t* line, size_t width, std::vector<uint8_t>& out) {
  size_t x = 0;
  while (x < width) {
    const size_t run = RunAt(line, width, x);
    if (run >= 3) {
      out.insert(out.end(), {static_cast<uint8_t>(run), line[x]});
      x += run;
      continue;
    }
    size_t end = x;
    while (end < width) {
      const size_t next = RunAt(line, width, end);
      // The count is one byte, so a stretch stops at 255 pixels, and a pair that would overrun it
      // is left whole for the next pass. The first run here is shorter than three, so each stretch
      // takes at least one pixel and the outer loop advances.
      if (next >= 3 || end + next - x > 255) break;
      end += next;
    }
    const size_t stretch = end - x;
    // After a zero byte, counts 0, 1 and 2 are RLE8 escapes (end of row, end of bitmap, delta), so
    // one or two pixels cannot be an absolute stretch. Pixels 7 7 7 7 1 2 3 5 5 give 4 7, then 0 5
    // 1 2 3 5 5 and a pad 0.
    if (stretch >= 3) {
      out.insert(out.end(), {0, static_cast<uint8_t>(stretch)});
      out.insert(out.end(), line + x, line + end);
      if (stretch % 2 != 0) out.push_back(0);
    } else {
      for (size_t at = x; at < end;) {
        const size_t short_run = RunAt(line, end, at);
        out.insert(out.end(), {static_cast<uint8_t>(short_run), line[at]});
        at += short_run;
      }
    }
    x = end;
  }
}

size_t RowCount(const BmpSpec& spec) {
  // Widened before negating, since -INT32_MIN does not fit in 32 bits. Above 65536 rows the count
  // is 0: the header keeps the height given, but no rows are allocated.
  const int64_t rows = spec.height < 0 ? -int64_t{spec.height} : spec.height;
  return rows > 0x10000 ? 0 : static_cast<size_t>(rows);
}

size_t Stride(const BmpSpec& spec) {
  // Rounds a row up to a multiple of four bytes: 3 pixels of 24 bits give (72 + 31) / 8 = 12, for
  // 9 bytes of pixels.
  return ((static_cast<size_t>(spec.width) * spec.bit_count + 31) / 8) & ~size_t{3};
}

size_t StoredSize(const BmpSpec& spec) {
  return spec.raw_pixels ? spec.raw_pixels->size() : Stride(spec) * RowCount(spec);
}

// Written in place into a buffer sized up front: the fixtures make hundreds of these, and byte-by-byte
// appends made that most of an interface test's set-up under the sanitizers.
void AppendHeaderAndTable(const BmpSpec& spec, std::vector<uint8_t>& out) {
  // BmpFile has already written 14 bytes, so offsets count from here, not from the front of the
  // vector.
  const size_t start = out.size();
  out.resize(start + 40 + 4 * spec.palette.size());
  uint8_t* at = out.data() + start;
  Store32(at, 40);
  Store32(at + 4, static_cast<uint32_t>(spec.width));
  Store32(at + 8, static_cast<uint32_t>(spec.height));
  Store16(at + 12, 1);
  Store16(at + 14, spec.bit_count);
  Store32(at + 16, spec.compression);
  Store32(at + 20, 0);
  Store32(at + 24, 2835);
  Store32(at + 28, 2835);
  Store32(at + 32, spec.colours_used);
  Store32(at + 36, 0);
  at += 40;
  for (const uint32_t colour : spec.palette) {
    // Stored low byte first, 0x00112233 becomes 33 22 11 00: blue, green, red and a zero reserved
    // byte.
    Store32(at, colour & 0xFFFFFF);
    at += 4;
  }
}

void AppendStoredRows(const BmpSpec& spec, std::vector<uint8_t>& out) {
  if (spec.raw_pixels) {
    out.insert(out.end(), spec.raw_pixels->begin(), spec.raw_pixels->end());
    return;
  }
  const size_t rows = RowCount(spec);
  const size_t row_bytes = static_cast<size_t>(spec.width) * (spec.bit_count / 8);
  const size_t stride = Stride(spec);
  const size_t start = out.size();
  // The zero fill supplies the row padding, and also any row that spec.pixels does not hold in
  // full.
  out.resize(start + stride * rows, 0);
  for (size_t row = 0; row < rows; ++row) {
    // A positive height stores the bottom row first: of three rows, row 0 lands in slot 2.
    const size_t stored = spec.height < 0 ? row : rows - 1 - row;
    const size_t from = row * row_bytes;
    if (row_bytes > 0 && from + row_bytes <= spec.pixels.size()) {
      std::memcpy(out.data() + start + stored * stride, spec.pixels.data() + from, row_bytes);
    }
  }
}

}  // namespace

std::vector<uint8_t> PackedDib(const BmpSpec& spec) {
  std::vector<uint8_t> out;
  out.reserve(40 + 4 * spec.palette.size() + StoredSize(spec));
  AppendHeaderAndTable(spec, out);
  AppendStoredRows(spec, out);
  return out;
}

std::vector<uint8_t> BmpFile(const BmpSpec& spec) {
  const size_t head = 40 + 4 * spec.palette.size();
  // With 256 colours and no gap this is 14 + 40 + 1024 = 1078. An override of pixel_offset or
  // file_size changes just the header field, not the layout.
  const uint32_t offset = static_cast<uint32_t>(14 + head + spec.gap);
  const uint32_t size = static_cast<uint32_t>(offset + StoredSize(spec));
  std::vector<uint8_t> out;
  out.reserve(size_t{offset} + StoredSize(spec));
  Put16(out, 0x4D42);
  Put32(out, spec.file_size.value_or(size));
  Put32(out, 0);
  Put32(out, spec.pixel_offset.value_or(offset));
  AppendHeaderAndTable(spec, out);
  out.insert(out.end(), spec.gap, 0xEE);
  AppendStoredRows(spec, out);
  return out;
}

std::optional<std::vector<uint8_t>> Rle8Dib(const std::vector<uint8_t>& packed_dib) {
  constexpr size_t kHeader = 40;
  // The size test comes first because Load32 does not check bounds.
  if (packed_dib.size() < kHeader || Load32(packed_dib, 0) != kHeader) return std::nullopt;
  const auto width = static_cast<int32_t>(Load32(packed_dib, 4));
  const auto height = static_cast<int32_t>(Load32(packed_dib, 8));
  const uint32_t bits = uint32_t{packed_dib[14]} | uint32_t{packed_dib[15]} << 8;
  const uint32_t used = Load32(packed_dib, 32);
  // Zero in the header means the full 256-entry table for 8 bits, and the pixel offset depends on
  // it.
  const uint32_t colours = used == 0 ? 256 : used;
  if (bits != 8 || Load32(packed_dib, 16) != 0 || width <= 0 || height == 0 || height == INT32_MIN ||
      colours > 256) {
    return std::nullopt;
  }
  const size_t rows = static_cast<size_t>(height < 0 ? -int64_t{height} : height);
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  const size_t offset = kHeader + 4 * size_t{colours};
  if (packed_dib.size() < offset + stride * rows) return std::nullopt;
  std::vector<uint8_t> coded(packed_dib.begin(), packed_dib.begin() + static_cast<std::ptrdiff_t>(offset));
  for (size_t row = 0; row < rows; ++row) {
    // Passes the width, not the stride, so padding bytes are not coded as pixels.
    CodeRow(packed_dib.data() + offset + row * stride, static_cast<size_t>(width), coded);
    // A row's end, and after the last the bitmap's.
    coded.insert(coded.end(), {0, static_cast<uint8_t>(row + 1 < rows ? 0 : 1)});
  }
  // Patched last, as the coded size is known only now and appending may have moved the buffer.
  Store32(coded.data() + 16, 1);
  Store32(coded.data() + 20, static_cast<uint32_t>(coded.size() - offset));
  return coded;
}

std::vector<uint32_t> GreyPalette(int32_t count) {
  std::vector<uint32_t> out;
  out.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  for (int32_t i = 0; i < count; ++i) out.push_back(static_cast<uint32_t>(i) * 0x010101u);
  return out;
}

std::vector<uint8_t> GreyDib(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
  BmpSpec spec;
  spec.width = width;
  // Negative height marks the rows as top first, so they are stored in the order given.
  spec.height = -height;
  static const std::vector<uint32_t> grey = GreyPalette();
  spec.palette = grey;
  spec.pixels = pixels;
  return PackedDib(spec);
}

std::vector<uint8_t> SolidGreyDib(int32_t width, int32_t height, uint8_t level) {
  return GreyDib(width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, level));
}

std::vector<uint8_t> RingPixels(int32_t width, int32_t height, uint8_t inside, uint8_t ring, int32_t thickness) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), inside);
  // Clamped so that a ring thicker than the picture is wide stays within its row; the two sides
  // may then overlap. A thickness of zero or less draws no ring.
  const int32_t side = std::clamp(thickness, 0, width);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (y < thickness || y >= height - thickness) {
      std::fill_n(row, width, ring);
    } else {
      std::fill_n(row, side, ring);
      std::fill_n(row + (width - side), side, ring);
    }
  }
  return pixels;
}

}  // namespace qor::install
