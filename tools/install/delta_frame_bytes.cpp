/*
 * Encodes the change between two 8-bit pictures as rows of skip and run groups, and packs such
 * rows into one resource. DeltaRows makes rows in the form DeltaFrameBytes packs; the two share no
 * state.
 */
#include "install/delta_frame_bytes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace qor::install {

namespace {

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> DeltaFrameBytes(uint16_t width, const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;
  for (const auto& row : rows) {
    // Offsets count from the start of the data block, not of the resource: rows of 3 and 5 bytes
    // get 0 and 3.
    offsets.push_back(static_cast<uint32_t>(data.size()));
    data.insert(data.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> out;
  PutLittleEndian(out, width, 2);
  PutLittleEndian(out, static_cast<uint32_t>(rows.size()), 2);
  PutLittleEndian(out, static_cast<uint32_t>(data.size()), 4);
  // The fields so far take 8 bytes; zeros fill the header to 17, where the offsets start.
  out.resize(17, 0);
  for (uint32_t offset : offsets) PutLittleEndian(out, offset, 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<std::vector<uint8_t>> DeltaRows(int32_t width, const std::vector<uint8_t>& from,
                                            const std::vector<uint8_t>& to) {
  std::vector<std::vector<uint8_t>> rows;
  const size_t pixels = std::min(from.size(), to.size());
  const size_t columns = static_cast<size_t>(width);
  // A zero width would never advance `start`, so it yields no rows; a trailing partial row is
  // dropped.
  for (size_t start = 0; columns != 0 && start + columns <= pixels; start += columns) {
    std::vector<uint8_t> row;
    size_t x = 0;
    const auto changed = [&](size_t at) { return from[start + at] != to[start + at]; };
    while (x < columns) {
      // A group's lengths are bytes: a longer stretch takes several groups.
      size_t skip = 0;
      while (x + skip < columns && skip < 255 && !changed(x + skip)) ++skip;
      row.push_back(static_cast<uint8_t>(skip));
      x += skip;
      // A row ending unchanged closes with a lone skip byte: 300 unchanged pixels give 255, 0, 45.
      if (x == columns) break;
      size_t run = 0;
      while (x + run < columns && run < 255 && changed(x + run)) ++run;
      row.push_back(static_cast<uint8_t>(run));
      // Differences wrap modulo 256: going from 250 to 4 stores 10.
      for (size_t i = 0; i < run; ++i) row.push_back(static_cast<uint8_t>(to[start + x + i] - from[start + x + i]));
      x += run;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace qor::install
