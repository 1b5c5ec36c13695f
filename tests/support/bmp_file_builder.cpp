/*
 * Writes bitmaps byte by byte from a BmpSpec. The header with its colour table and the pixel rows
 * are built separately, then joined directly for a packed DIB, or behind a file header and an
 * optional gap for a file. Header fields are written as the spec gives them, without being checked
 * against the pixels.
 */
#include "support/bmp_file_builder.h"

#include <cstring>

namespace qor::test {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> HeaderAndTable(const BmpSpec& spec) {
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(spec.width));
  Put32(out, static_cast<uint32_t>(spec.height));
  Put16(out, 1);
  Put16(out, spec.bit_count);
  Put32(out, spec.compression);
  Put32(out, 0);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, spec.colours_used);
  Put32(out, 0);
  for (const uint32_t colour : spec.palette) Put32(out, colour & 0xFFFFFF);
  return out;
}

std::vector<uint8_t> StoredRows(const BmpSpec& spec) {
  if (spec.raw_pixels) return *spec.raw_pixels;
  // Widened before negating, since the lowest int32_t has no positive counterpart.
  const int64_t rows = spec.height < 0 ? -int64_t{spec.height} : spec.height;
  // Huge heights stay in the header but get no rows, which avoids a giant allocation.
  if (rows > 0x10000) return {};
  const size_t row_bytes = static_cast<size_t>(spec.width) * (spec.bit_count / 8);
  // Rows are padded to four bytes: five pixels of 24 bits take 15 bytes and are stored in 16.
  const size_t stride = ((static_cast<size_t>(spec.width) * spec.bit_count + 31) / 8) & ~size_t{3};
  std::vector<uint8_t> out(stride * static_cast<size_t>(rows), 0);
  for (int64_t row = 0; row < rows; ++row) {
    // A positive height stores the bottom row first, so of two rows the top one lands at index 1.
    const int64_t stored = spec.height < 0 ? row : rows - 1 - row;
    const size_t from = static_cast<size_t>(row) * row_bytes;
    // Rows that `pixels` does not fully cover stay zero.
    if (row_bytes > 0 && from + row_bytes <= spec.pixels.size()) {
      std::memcpy(out.data() + static_cast<size_t>(stored) * stride, spec.pixels.data() + from, row_bytes);
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> PackedDib(const BmpSpec& spec) {
  std::vector<uint8_t> out = HeaderAndTable(spec);
  const std::vector<uint8_t> rows = StoredRows(spec);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::vector<uint8_t> BmpFile(const BmpSpec& spec) {
  const std::vector<uint8_t> head = HeaderAndTable(spec);
  const std::vector<uint8_t> rows = StoredRows(spec);
  // With 256 colours and no gap this is 14 + 40 + 1024 = 1078.
  const uint32_t offset = static_cast<uint32_t>(14 + head.size() + spec.gap);
  const uint32_t size = static_cast<uint32_t>(offset + rows.size());
  std::vector<uint8_t> out;
  Put16(out, 0x4D42);
  Put32(out, spec.file_size.value_or(size));
  Put32(out, 0);
  Put32(out, spec.pixel_offset.value_or(offset));
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), spec.gap, 0xEE);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::vector<uint32_t> GreyPalette(int32_t count) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(static_cast<uint32_t>(i) * 0x010101u);
  return out;
}

}  // namespace qor::test
