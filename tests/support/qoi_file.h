// QOI files for the tests: images encoded by libqoi, the published format's reference encoder, and files
// put together chunk by chunk for the cases an encoder never writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::test {

// libqoi's encoding of the pixels (rows top to bottom, `channels` bytes a pixel: 3 RGB or 4 RGBA).
std::vector<uint8_t> EncodeQoi(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint8_t channels);

// A header of the width, height and channel count, the chunk bytes as given, then `trailing` bytes of
// `fill` where the end marker would be.
std::vector<uint8_t> QoiChunks(uint32_t width, uint32_t height, uint8_t channels, const std::vector<uint8_t>& chunks,
                               size_t trailing = 8, uint8_t fill = 0);

// A test pattern of RGBA pixels: smooth gradients with flat stretches, repeats and a few translucent
// pixels, so every chunk kind occurs in its encoding.
std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height, uint8_t channels);

}  // namespace qor::test
