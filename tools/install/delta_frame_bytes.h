// Type-302 delta-frame resources, for the installation's sprite libraries, the sprite tests and the fuzz seeds: a
// header, the row offsets and the data block, each row's code given as its bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::install {

// Rows in order, each placed after the one before; `width` goes into the header as it is.
std::vector<uint8_t> DeltaFrameBytes(uint16_t width, const std::vector<std::vector<uint8_t>>& rows);

// The rows of the frame that turns picture `from` into picture `to` (8-bit pixels, rows from the top, both
// `width` wide): each row its runs of changed pixels, every run a skip byte, a count and the differences.
std::vector<std::vector<uint8_t>> DeltaRows(int32_t width, const std::vector<uint8_t>& from,
                                            const std::vector<uint8_t>& to);

}  // namespace qor::install
