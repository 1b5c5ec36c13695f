// An SMK2 encoder, for the installation's movies and the movie tests: frames given as whole pictures (or left
// unchanged), palettes as whole tables or as explicit chunk entries, audio as raw or compressed PCM per track. Trees
// are balanced over the values a movie uses, with or without the recent-value cache, so every block kind and run length
// the decoder knows can be produced and checked against the pictures given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "install/pe_image_builder.h"

namespace qor::install {

// Bits least significant first, as the Smacker reader takes them.
class SmackerBitWriter {
 public:
  void Bit(uint32_t bit);
  void Bits(uint32_t value, int count);
  const Bytes& bytes() const { return bytes_; }
  uint64_t bit_count() const { return bits_; }

 private:
  Bytes bytes_;
  uint64_t bits_ = 0;
};

struct SmackerTrackSpec {
  bool compressed = false;
  bool stereo = false;
  bool sixteen_bit = false;
  uint32_t rate = 22050;
};

// One entry of a palette chunk; colours in 6 bits.
struct SmackerPaletteEntry {
  enum Kind { kColour, kSkip, kCopy } kind = kColour;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint32_t count = 1;  // entries skipped or copied
  uint32_t source = 0;
};

struct SmackerFrameSpec {
  // The whole picture (width × height); empty leaves the frame as the previous one (void blocks only).
  std::vector<uint8_t> pixels;
  // A palette chunk from a whole table of 6-bit components (unchanged entries skipped) ...
  std::optional<std::array<uint8_t, 768>> palette;
  // ... or from explicit entries (the chunk is ended with skips to entry 256).
  std::vector<SmackerPaletteEntry> palette_entries;
  // PCM per track; a track with no bytes in this frame has no chunk.
  std::array<std::vector<uint8_t>, 7> audio;
  // A compressed chunk whose data-present bit is 0, with this unpacked size.
  std::array<uint32_t, 7> absent_audio{};
  bool key = false;
  // Every changed block is coded as a full block.
  bool full_blocks = false;
};

struct SmackerMovieSpec {
  uint32_t width = 64;
  uint32_t height = 48;
  int32_t rate = 66;
  // The last frame of `frames` is the ring frame (not counted in the header).
  bool ring = false;
  bool cache = true;
  std::array<std::optional<SmackerTrackSpec>, 7> tracks;
  std::vector<SmackerFrameSpec> frames;
  // Replaces the encoded tree block (corrupt cases); the frames' video then only holds void blocks.
  std::optional<Bytes> tree_block;
};

Bytes EncodeSmacker(const SmackerMovieSpec& spec);

// The 8-bit value of a 6-bit component, as the decoder stretches it.
inline uint8_t Stretch6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Where the header's fields and tables lie.
inline constexpr size_t kSmkFrameCountOffset = 12;
inline constexpr size_t kSmkTreeSizeOffset = 52;
inline constexpr size_t kSmkTablesOffset = 104;

// Interleaved 16-bit samples as bytes.
Bytes Pcm16(const std::vector<int16_t>& samples);

}  // namespace qor::install
