// Type-302 delta-frame resources, for the installation's sprite libraries, the sprite tests and the fuzz seeds: a
// header, the row offsets and the data block, each row's code given as its bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::install {

// Rows in order, each placed after the one before; `width` goes into the header as it is.
std::vector<uint8_t> DeltaFrameBytes(uint16_t width, const std::vector<std::vector<uint8_t>>& rows);

}  // namespace qor::install
