// The Smacker (SMK2) file reader and frame decoder: the header, frame tables and video trees parsed from a
// mapped view, and each frame decoded in place into an 8-bit frame buffer, a 256-colour palette and up to
// seven PCM buffers. Every count read from the file is bounded before it is used. One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/mapped_file.h"

namespace qor::media {

// Bits least significant first from each byte; a bit past the end reads 0 while the position advances.
class SmackerBitReader {
 public:
  SmackerBitReader(const uint8_t* data, uint64_t length) : data_(data), length_(length) {}

  uint32_t Bit() {
    const uint64_t byte = position_ >> 3;
    const uint32_t bit = byte < length_ ? (data_[byte] >> (position_ & 7)) & 1u : 0u;
    ++position_;
    return bit;
  }
  // `count` bits (at most 32), the first read in bit 0.
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= Bit() << i;
    return value;
  }
  // The next `count` bits (at most 32) without moving; 0 past the end.
  uint32_t Peek(int count) const {
    const uint64_t byte = position_ >> 3;
    if (byte + 8 <= length_) {
      uint64_t word = 0;
      for (int i = 7; i >= 0; --i) word = (word << 8) | data_[byte + static_cast<uint64_t>(i)];
      return static_cast<uint32_t>((word >> (position_ & 7)) & ((uint64_t{1} << count) - 1));
    }
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      const uint64_t at = position_ + static_cast<uint64_t>(i);
      const uint32_t bit = (at >> 3) < length_ ? (data_[at >> 3] >> (at & 7)) & 1u : 0u;
      value |= bit << i;
    }
    return value;
  }
  void Skip(uint32_t count) { position_ += count; }
  uint64_t position() const { return position_; }
  uint64_t length() const { return length_; }
  // True once the position stands more than `slack` bytes past the data.
  bool PastEnd(uint64_t slack) const { return position_ > (length_ + slack) * 8; }

 private:
  const uint8_t* data_;
  uint64_t length_;
  uint64_t position_ = 0;
};

struct SmackerTreeNode {
  int32_t zero = -1;
  int32_t one = -1;
  int32_t value = -1;  // index into the values; -1 for an inner node
};

struct SmackerByteTree {
  std::vector<SmackerTreeNode> nodes;
  std::vector<int32_t> values;

  // The leaf's value along the bits read; 0 for an empty tree (no bits read) or a missing child.
  int32_t Walk(SmackerBitReader& reader) const;
};

struct SmackerBigTree {
  // The first bits of a code (as many as the tree is deep, at most 16) are looked up in one step. An entry
  // is the value index of the leaf reached (with kFastLeaf) or the inner node to go on from, and the bits
  // taken << 24; kNoNode ends at a missing child.
  static constexpr int kMaxFastBits = 16;
  static constexpr uint32_t kNoNode = 0xFFFFFF;
  static constexpr uint32_t kFastLeaf = 0x80000000u;

  std::vector<SmackerTreeNode> nodes;
  std::vector<int32_t> values;
  std::array<int32_t, 3> recent{-1, -1, -1};
  bool present = false;
  std::vector<uint32_t> fast;
  int fast_bits = 0;

  // Fills the one-step table from the nodes (after reading them).
  void BuildFast();

  // The value along the bits read, through the recent-value cache.
  int32_t Lookup(SmackerBitReader& reader);
  // Clears the cached values at the start of a frame.
  void ResetRecent();
};

struct SmackerTrees {
  SmackerBigTree mono_map;
  SmackerBigTree mono_colours;
  SmackerBigTree full;
  SmackerBigTree type;
  std::vector<uint8_t> raw;
};

struct SmackerTrackInfo {
  uint8_t present = 0;
  uint8_t compressed = 0;
  uint8_t stereo = 0;
  uint8_t sixteen_bit = 0;
  uint32_t sample_rate = 0;
  uint32_t largest_chunk = 0;
};

inline constexpr int kSmackerTracks = 7;
inline constexpr uint32_t kSmackerHeaderBytes = 104;
inline constexpr uint32_t kSmackerMaxSide = 4096;
inline constexpr uint32_t kSmackerMaxFrames = 0xFFFFFF;
// A tree that needs more is not one an encoder writes; the limits keep a corrupt one from exhausting
// the stack or memory.
inline constexpr int kSmackerMaxTreeDepth = 64;
inline constexpr size_t kSmackerMaxTreeNodes = 0x20000;
inline constexpr uint64_t kSmackerTreeSlackBytes = 8;
// Larger unpacked audio sizes are refused: no frame of audio comes near it.
inline constexpr uint32_t kSmackerMaxUnpackedAudio = 0x4000000;

// Reads a byte tree at `depth`; false past the depth, node or position limits.
bool ReadSmackerByteTree(SmackerBitReader& reader, SmackerByteTree& tree, int depth);
// Reads a big tree (present bit, byte trees, escapes, nodes); false past the limits.
bool ReadSmackerBigTree(SmackerBitReader& reader, SmackerBigTree& tree);

class SmackerFile {
 public:
  SmackerFile() = default;
  ~SmackerFile();
  SmackerFile(const SmackerFile&) = delete;
  SmackerFile& operator=(const SmackerFile&) = delete;

  // Parses the bytes at base (size bytes, kept alive by the caller or by `mapped`, which it takes); false
  // when they are not a Smacker file within the limits.
  bool ParseHeader(const uint8_t* base, uint64_t size, std::unique_ptr<os::MappedFile> mapped);
  // Makes frame k the next one to decode; false for k >= N or when a decode on the way fails.
  bool SeekFrame(uint32_t k);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // With the ring frame.
  uint32_t frame_count() const { return frame_count_; }
  uint32_t flags() const { return flags_; }
  double ms_per_frame() const { return ms_per_frame_; }
  const uint8_t* base() const { return base_; }
  uint64_t size() const { return size_; }
  const SmackerTrackInfo& track(int t) const { return tracks_[static_cast<size_t>(t)]; }
  const std::vector<uint32_t>& frame_sizes() const { return frame_sizes_; }
  const std::vector<uint8_t>& frame_types() const { return frame_types_; }
  const std::vector<uint64_t>& frame_offsets() const { return frame_offsets_; }
  const std::vector<uint8_t>& frame_buffer() const { return frame_buffer_; }
  const std::array<uint8_t, 768>& palette() const { return palette_; }
  bool palette_changed() const { return palette_changed_ != 0; }
  int64_t palette_ahead_frame() const { return palette_ahead_frame_; }
  const std::vector<uint8_t>& dirty_map() const { return dirty_map_; }
  int32_t dirty_x() const { return dirty_x_; }
  int32_t dirty_y() const { return dirty_y_; }
  int32_t dirty_width() const { return dirty_width_; }
  int32_t dirty_height() const { return dirty_height_; }
  int64_t last_decoded() const { return last_decoded_; }
  const std::vector<uint8_t>& audio(int t) const { return audio_[static_cast<size_t>(t)]; }

 private:
  friend bool DecodeSmackerFrameData(SmackerFile& file, uint32_t k);
  friend bool DecodeSmackerPaletteAhead(SmackerFile& file, uint32_t k);

  bool ReadBigTrees();
  void DecodePalette(const uint8_t* chunk, uint64_t length);
  void DecodeVideo(const uint8_t* data, uint64_t length);
  void DecodeAudio(int t, const uint8_t* data, uint64_t length);

  SmackerTrees trees_;
  std::unique_ptr<os::MappedFile> mapped_;
  const uint8_t* base_ = nullptr;
  uint64_t size_ = 0;
  uint32_t signature_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t frame_count_ = 0;
  uint32_t flags_ = 0;
  double ms_per_frame_ = 100.0;
  std::array<SmackerTrackInfo, kSmackerTracks> tracks_{};
  std::vector<uint32_t> frame_sizes_;
  std::vector<uint8_t> frame_types_;
  std::vector<uint64_t> frame_offsets_;
  std::vector<uint8_t> frame_buffer_;
  std::array<uint8_t, 768> palette_{};
  uint8_t palette_changed_ = 0;
  int64_t palette_ahead_frame_ = -1;
  std::vector<uint8_t> dirty_map_;
  int32_t dirty_x_ = 0;
  int32_t dirty_y_ = 0;
  int32_t dirty_width_ = 0;
  int32_t dirty_height_ = 0;
  int64_t last_decoded_ = -1;
  std::array<std::vector<uint8_t>, kSmackerTracks> audio_;
};

// Milliseconds per frame of a header's signed rate word.
double SmackerMsPerFrame(int32_t rate);

// The mapped and parsed file; null for a missing, empty or invalid one.
std::unique_ptr<SmackerFile> OpenSmackerFile(const std::string& path);
// The same over bytes the caller keeps alive.
std::unique_ptr<SmackerFile> OpenSmackerBytes(const uint8_t* base, uint64_t size);
// Decodes frame k; afterwards the buffers describe it and it is the last decoded frame.
bool DecodeSmackerFrameData(SmackerFile& file, uint32_t k);
// Applies frame k's palette now, so that the frame's own decode skips it; answers k < N.
bool DecodeSmackerPaletteAhead(SmackerFile& file, uint32_t k);

}  // namespace qor::media
