// The Smacker frame decoder: palette chunks, audio chunks and the video blocks, straight from the view.
#include <algorithm>
#include <climits>
#include <cstring>

#include "media/video/smacker_file.h"

namespace qor::media {
namespace {

uint32_t ChunkU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Block run lengths by the type value's bits 2-7.
constexpr std::array<uint32_t, 64> kSmackerRuns = [] {
  std::array<uint32_t, 64> runs{};
  // Codes 0 to 58 stand for 1 to 59 blocks; the last five double from 128 to 2048.
  for (uint32_t i = 0; i < 59; ++i) runs[i] = i + 1;
  runs[59] = 128;
  runs[60] = 256;
  runs[61] = 512;
  runs[62] = 1024;
  runs[63] = 2048;
  return runs;
}();

// Repeats the top two bits at the bottom so that the full range is reached: 63 becomes 255, where
// a plain shift would stop at 252, and 32 becomes 130.
uint8_t StretchSixBits(uint32_t v) { return static_cast<uint8_t>(((v << 2) | (v >> 4)) & 0xFF); }

}  // namespace

void SmackerFile::DecodePalette(const uint8_t* chunk, uint64_t length) {
  // Copy commands read from this snapshot, because the loop may already have overwritten their
  // source entries with new colours.
  const std::array<uint8_t, 768> before = palette_;
  uint32_t entry = 0;
  uint64_t at = 1;
  while (entry <= 255 && at < length) {
    const uint32_t b = chunk[at++];
    if ((b & 0x80) != 0) {
      // Skipped entries keep their old colours: 0x83 steps over four.
      entry += (b & 0x7F) + 1;
    } else if ((b & 0x40) != 0) {
      const uint32_t source = at < length ? chunk[at++] : 0;
      // At entry 20 the bytes 0x45 0x0A copy old entries 10 to 15 to 20 to 25. The count is cut at
      // the palette's end, and a source index past 255 leaves its target unchanged.
      const uint32_t count = std::min((b & 0x3F) + 1, 256 - entry);
      for (uint32_t i = 0; i < count; ++i) {
        if (source + i <= 255) std::memcpy(&palette_[3 * (entry + i)], &before[3 * (source + i)], 3);
      }
      entry += count;
    } else {
      // Both top bits of b are clear here, so b itself is the first component. A colour missing
      // its other two bytes is dropped whole.
      if (length - at < 2) break;
      palette_[3 * entry] = StretchSixBits(b);
      palette_[3 * entry + 1] = StretchSixBits(chunk[at++] & 0x3Fu);
      palette_[3 * entry + 2] = StretchSixBits(chunk[at++] & 0x3Fu);
      ++entry;
    }
  }
}

void SmackerFile::DecodeAudio(int t, const uint8_t* data, uint64_t length) {
  std::vector<uint8_t>& out = audio_[static_cast<size_t>(t)];
  out.clear();
  if (length < 4) return;
  if (tracks_[static_cast<size_t>(t)].compressed == 0) {
    out.assign(data + 4, data + length);
    return;
  }
  const uint32_t unpacked = ChunkU32(data);
  // The claimed size is checked before it is used to allocate the output.
  if (unpacked > kSmackerMaxUnpackedAudio || length == 4) return;
  SmackerBitReader reader(data + 4, length - 4);
  if (reader.Bit() == 0) return;
  const uint32_t stereo = reader.Bit();
  const uint32_t sixteen = reader.Bit();
  std::array<SmackerByteTree, 4> trees;
  // One tree serves 8-bit mono and four serve 16-bit stereo, with a low-byte and a high-byte tree
  // for each channel. An absent tree stays empty, and its Walk gives 0 without using bits.
  for (uint32_t i = 0; i < (1u << (stereo + sixteen)); ++i) {
    if (reader.Bit() == 0) continue;
    if (!ReadSmackerByteTree(reader, trees[i], 0)) return;
    reader.Bit();
  }
  out.assign(unpacked, 0);
  // Base values are written only where the buffer has room for them: a tiny chunk is not a full frame.
  if (sixteen != 0) {
    std::array<int32_t, 2> base{};
    // With stereo the start value of channel 1 comes first in the stream, hence the downward
    // count.
    for (int c = static_cast<int>(stereo); c >= 0; --c) {
      const uint32_t raw = reader.Bits(16);
      // The start value has its high byte first: raw 0x3412 becomes 0x1234.
      base[static_cast<size_t>(c)] = static_cast<int16_t>(((raw & 0xFF) << 8) | (raw >> 8));
    }
    const auto put = [&out](uint64_t at, int32_t value) {
      out[at] = static_cast<uint8_t>(value & 0xFF);
      out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    };
    if (unpacked >= 2) put(0, base[0]);
    if (stereo != 0 && unpacked >= 4) put(2, base[1]);
    // The start values already fill the first sample of each channel, so k begins after them. The
    // bound needs room for both bytes of a sample; an odd last byte stays 0.
    for (uint64_t k = 1 + stereo; 2 * k + 1 < unpacked; ++k) {
      const uint32_t c = static_cast<uint32_t>(k) & stereo;
      // The delta is unsigned, and the cut to 16 bits makes large ones negative steps: 100 plus
      // 65535 gives 99.
      const int32_t delta = trees[2 * c].Walk(reader) | (trees[2 * c + 1].Walk(reader) << 8);
      base[c] = static_cast<int16_t>(base[c] + delta);
      put(2 * k, base[c]);
    }
    return;
  }
  std::array<uint32_t, 2> base{};
  for (int c = static_cast<int>(stereo); c >= 0; --c) base[static_cast<size_t>(c)] = reader.Bits(8);
  if (unpacked >= 1) out[0] = static_cast<uint8_t>(base[0]);
  if (stereo != 0 && unpacked >= 2) out[1] = static_cast<uint8_t>(base[1]);
  for (uint64_t k = 1 + stereo; k < unpacked; ++k) {
    const uint32_t c = static_cast<uint32_t>(k) & stereo;
    base[c] = (base[c] + static_cast<uint32_t>(trees[c].Walk(reader))) & 0xFF;
    out[k] = static_cast<uint8_t>(base[c]);
  }
}

void SmackerFile::DecodeVideo(const uint8_t* data, uint64_t length) {
  // The recent-value slots must start each frame at zero, or values from the previous frame would
  // decode as colours here.
  for (SmackerBigTree* tree : {&trees_.mono_map, &trees_.mono_colours, &trees_.full, &trees_.type}) {
    if (tree->present) tree->ResetRecent();
  }
  std::fill(dirty_map_.begin(), dirty_map_.end(), 0);
  const uint32_t columns = width_ / 4;
  const size_t blocks = dirty_map_.size();
  const size_t stride = width_;
  uint32_t first_column = UINT32_MAX;
  uint32_t last_column = 0;
  uint32_t first_row = UINT32_MAX;
  uint32_t last_row = 0;
  SmackerBitReader reader(data, length);
  size_t block = 0;
  // A chunk that runs out early ends the loop, and the blocks not reached keep the previous
  // picture.
  while (block < blocks && !reader.PastEnd(kSmackerTreeSlackBytes)) {
    // Bits 0-1 are the kind, 2-7 the run code and 8-15 the colour of a solid block: 0x2A0F fills
    // four blocks with colour 0x2A.
    const auto type = static_cast<uint32_t>(trees_.type.Lookup(reader));
    const size_t end = std::min(blocks, block + kSmackerRuns[(type >> 2) & 63]);
    const uint32_t kind = type & 3;
    if (kind == 2) {
      block = end;
      continue;
    }
    for (; block < end; ++block) {
      // A picture narrower than 4 pixels has no blocks, so the division by columns is not reached.
      const auto row = static_cast<uint32_t>(block / columns);
      const auto column = static_cast<uint32_t>(block % columns);
      uint8_t* pixels = &frame_buffer_[4 * row * stride + 4 * column];
      if (kind == 0) {
        // The map's bits go from the top left pixel rightwards and down, lowest first: 0x000F
        // gives the top line the high byte's colour and the rest the low one's.
        const auto colours = static_cast<uint32_t>(trees_.mono_colours.Lookup(reader));
        auto map = static_cast<uint32_t>(trees_.mono_map.Lookup(reader));
        const auto high = static_cast<uint8_t>(colours >> 8);
        const auto low = static_cast<uint8_t>(colours & 0xFF);
        for (size_t i = 0; i < 4; ++i) {
          for (size_t j = 0; j < 4; ++j, map >>= 1) pixels[i * stride + j] = (map & 1) != 0 ? high : low;
        }
      } else if (kind == 1) {
        for (size_t i = 0; i < 4; ++i) {
          // The right pair precedes the left one in the stream. The two lookups must keep this
          // order, as each uses up bits and can change the recent values.
          const auto right = static_cast<uint32_t>(trees_.full.Lookup(reader));
          const auto left = static_cast<uint32_t>(trees_.full.Lookup(reader));
          uint8_t* line = pixels + i * stride;
          line[0] = static_cast<uint8_t>(left & 0xFF);
          line[1] = static_cast<uint8_t>(left >> 8);
          line[2] = static_cast<uint8_t>(right & 0xFF);
          line[3] = static_cast<uint8_t>(right >> 8);
        }
      } else {
        const auto colour = static_cast<uint8_t>(type >> 8);
        for (size_t i = 0; i < 4; ++i) std::memset(pixels + i * stride, colour, 4);
      }
      dirty_map_[block] = 1;
      first_column = std::min(first_column, column);
      last_column = std::max(last_column, column);
      first_row = std::min(first_row, row);
      last_row = std::max(last_row, row);
    }
  }
  if (first_column == UINT32_MAX) {
    dirty_x_ = dirty_y_ = dirty_width_ = dirty_height_ = 0;
    return;
  }
  dirty_x_ = static_cast<int32_t>(first_column * 4);
  dirty_y_ = static_cast<int32_t>(first_row * 4);
  // Both end columns count: 2 to 5 give x 8 and width 16.
  dirty_width_ = static_cast<int32_t>((last_column - first_column + 1) * 4);
  dirty_height_ = static_cast<int32_t>((last_row - first_row + 1) * 4);
}

bool DecodeSmackerFrameData(SmackerFile& file, uint32_t k) {
  if (k >= file.frame_count_) return false;
  const uint8_t* at = file.base_ + file.frame_offsets_[k];
  uint64_t remaining = file.frame_offsets_[k + 1] - file.frame_offsets_[k];
  const uint8_t type = file.frame_types_[k];
  // A palette already applied by DecodeSmackerPaletteAhead is stepped over, since its copy
  // commands would otherwise work on the changed palette. The mark is cleared whichever frame is
  // decoded.
  const bool read_ahead = file.palette_ahead_frame_ == static_cast<int64_t>(k);
  file.palette_ahead_frame_ = -1;
  if ((type & 1) != 0) {
    if (remaining == 0) return false;
    // The first byte gives the chunk's length in units of four, itself included: 5 means 20 bytes.
    const uint64_t length = std::min<uint64_t>(uint64_t{at[0]} * 4, remaining);
    if (!read_ahead) {
      file.DecodePalette(at, length);
      file.palette_changed_ = 1;
    }
    at += length;
    remaining -= length;
  } else {
    file.palette_changed_ = 0;
  }
  for (int t = 0; t < kSmackerTracks; ++t) {
    file.audio_[static_cast<size_t>(t)].clear();
    // Bit 0 of the type belongs to the palette, so track 0 is bit 1.
    if ((type & (2u << t)) == 0) continue;
    if (remaining < 4) return false;
    const uint32_t chunk = ChunkU32(at);
    // The size includes its own four bytes; a smaller one would make the subtraction below wrap.
    if (chunk < 4 || chunk > remaining) return false;
    file.DecodeAudio(t, at + 4, chunk - 4);
    at += chunk;
    remaining -= chunk;
  }
  file.DecodeVideo(at, remaining);
  // A failed frame returns before this, though its palette or audio may already have been
  // replaced.
  file.last_decoded_ = k;
  return true;
}

bool DecodeSmackerPaletteAhead(SmackerFile& file, uint32_t k) {
  if (k >= file.frame_count_) return false;
  file.palette_changed_ = 0;
  const uint64_t size = file.frame_offsets_[k + 1] - file.frame_offsets_[k];
  if ((file.frame_types_[k] & 1) != 0 && size > 0) {
    const uint8_t* at = file.base_ + file.frame_offsets_[k];
    file.DecodePalette(at, std::min<uint64_t>(uint64_t{at[0]} * 4, size));
    file.palette_changed_ = 1;
  }
  // This marks the frame even when it has no palette chunk; DecodeSmackerFrameData then simply
  // resets the changed flag.
  file.palette_ahead_frame_ = k;
  return true;
}

}  // namespace qor::media
