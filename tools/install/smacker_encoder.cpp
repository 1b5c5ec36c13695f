// The test SMK2 encoder: two passes over the frames, the first collecting each tree's values, the second
// writing the codes of balanced trees built over them.
#include "install/smacker_encoder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace qor::install {
namespace {

using Code = std::vector<uint8_t>;

void WriteCode(SmackerBitWriter& writer, const Code& code) {
  for (uint8_t bit : code) writer.Bit(bit);
}

// A balanced byte tree over sorted leaves; records each leaf's code.
void WriteByteTree(SmackerBitWriter& writer, const std::vector<int>& leaves, size_t low, size_t high, Code& prefix,
                   std::map<int, Code>& codes) {
  // The range must hold at least one leaf, as an empty one would split for ever; the callers check
  // for that. A tree of a single value gives it a code of no bits.
  if (high - low == 1) {
    writer.Bit(0);
    writer.Bits(static_cast<uint32_t>(leaves[low]), 8);
    codes[leaves[low]] = prefix;
    return;
  }
  writer.Bit(1);
  // Halving by index: for the leaves 5, 9 and 200 the middle is 1, so 5 gets the code 0, 9 gets 10
  // and 200 gets 11.
  const size_t middle = (low + high) / 2;
  prefix.push_back(0);
  WriteByteTree(writer, leaves, low, middle, prefix, codes);
  prefix.back() = 1;
  WriteByteTree(writer, leaves, middle, high, prefix, codes);
  prefix.pop_back();
}

// A byte tree behind its presence bit (and the bit skipped after it); codes of its values.
std::map<int, Code> WriteOptionalByteTree(SmackerBitWriter& writer, const std::set<int>& values) {
  std::map<int, Code> codes;
  // An absent tree is one 0 bit, with no closing bit after it, and its map of codes stays empty.
  if (values.empty()) {
    writer.Bit(0);
    return codes;
  }
  writer.Bit(1);
  const std::vector<int> leaves(values.begin(), values.end());
  Code prefix;
  WriteByteTree(writer, leaves, 0, leaves.size(), prefix, codes);
  writer.Bit(0);
  return codes;
}

// A tree of 16-bit values whose leaves are spelled with two byte trees, one for the low bytes and
// one for the high. Build comes first and fixes the codes; after it ResetFrame starts each frame
// and Emit writes one value at a time.
class BigTreeEncoder {
 public:
  void Build(SmackerBitWriter& writer, const std::set<int>& values, bool cache) {
    cache_ = cache;
    present_ = !values.empty();
    if (!present_) {
      writer.Bit(0);
      return;
    }
    writer.Bit(1);
    // The escapes are the three highest 16-bit values that are not in use, so that no real value
    // is taken for one: with 0xFFFF and 3 in use they are 0xFFFE, 0xFFFD and 0xFFFC.
    std::array<int, 3> escapes{};
    int found = 0;
    for (int v = 0xFFFF; v >= 0 && found < 3; --v) {
      if (values.count(v) == 0) escapes[static_cast<size_t>(found++)] = v;
    }
    std::vector<int> leaves(values.begin(), values.end());
    // The escapes go behind the plain values, so a leaf's index alone tells WriteNode which kind
    // it is. The byte trees below are built from this longer list, because an escape's leaf is
    // spelled with them too.
    if (cache_) leaves.insert(leaves.end(), escapes.begin(), escapes.end());
    std::set<int> lows;
    std::set<int> highs;
    for (int v : leaves) {
      lows.insert(v & 0xFF);
      highs.insert(v >> 8);
    }
    low_ = WriteOptionalByteTree(writer, lows);
    high_ = WriteOptionalByteTree(writer, highs);
    // Written with or without the cache; without it no leaf carries these values.
    for (int escape : escapes) writer.Bits(static_cast<uint32_t>(escape), 16);
    Code prefix;
    WriteNode(writer, leaves, 0, leaves.size(), values.size(), prefix);
    writer.Bit(0);
  }

  // Each frame starts from three zeros, so a 0 at its start is already a cache hit.
  void ResetFrame() { recent_ = {0, 0, 0}; }

  void Emit(SmackerBitWriter& writer, int value) {
    if (!present_) {
      if (value != 0) throw std::logic_error("smacker encoder: a value for an absent tree");
      return;
    }
    const Code* code = nullptr;
    if (cache_) {
      // The first matching slot wins. From a fresh frame 7, 7, 9, 7 goes out as plain 7, escape 0,
      // plain 9, escape 1.
      for (size_t k = 0; k < 3 && code == nullptr; ++k) {
        if (recent_[k] == value) code = &escape_codes_[k];
      }
    }
    // A value that Build was not given, and that the cache does not hold, throws here.
    if (code == nullptr) code = &plain_.at(value);
    WriteCode(writer, *code);
    // The older values shift down without a search for duplicates: {9, 7, 0} followed by 7 becomes
    // {7, 9, 7}. A repeat of the newest value changes nothing.
    if (cache_ && value != recent_[0]) {
      recent_[2] = recent_[1];
      recent_[1] = recent_[0];
      recent_[0] = value;
    }
  }

 private:
  // Splits the leaves as WriteByteTree does, but a leaf is written as its low byte's code and then
  // its high byte's, which is why both byte trees have to be in the stream before it.
  void WriteNode(SmackerBitWriter& writer, const std::vector<int>& leaves, size_t low, size_t high, size_t plain_count,
                 Code& prefix) {
    if (high - low == 1) {
      writer.Bit(0);
      const int v = leaves[low];
      if (!low_.empty()) WriteCode(writer, low_.at(v & 0xFF));
      if (!high_.empty()) WriteCode(writer, high_.at(v >> 8));
      if (low < plain_count) {
        plain_[v] = prefix;
      } else {
        escape_codes_[low - plain_count] = prefix;
      }
      return;
    }
    writer.Bit(1);
    const size_t middle = (low + high) / 2;
    prefix.push_back(0);
    WriteNode(writer, leaves, low, middle, plain_count, prefix);
    prefix.back() = 1;
    WriteNode(writer, leaves, middle, high, plain_count, prefix);
    prefix.pop_back();
  }

  bool cache_ = false;
  bool present_ = false;
  std::map<int, Code> low_;
  std::map<int, Code> high_;
  std::map<int, Code> plain_;
  // The code at index k stands for whatever `recent_[k]` holds at that moment; `recent_` has the
  // newest value first.
  std::array<Code, 3> escape_codes_;
  std::array<int, 3> recent_{0, 0, 0};
};

// The numbers index the value sets and the encoders, and give the order the trees are written in.
enum TreeId { kMonoMap = 0, kMonoColours = 1, kFull = 2, kType = 3 };

// One value to be coded by one tree. The same list fills the trees in the first pass and is
// emitted in the second, so every emitted value has a code.
struct Lookup {
  int tree;
  int value;
};

// The run-length index of the largest table run that fits.
std::pair<int, uint32_t> RunFor(uint32_t remaining) {
  // Indices 59 to 63 stand for runs of 128 to 2048, and 0 to 58 for runs of 1 to 59. A remainder
  // of 100 therefore takes 59 first and 41 on the next call. The remainder must not be 0.
  static constexpr std::array<uint32_t, 5> kLong{2048, 1024, 512, 256, 128};
  for (size_t i = 0; i < kLong.size(); ++i) {
    if (remaining >= kLong[i]) return {63 - static_cast<int>(i), kLong[i]};
  }
  const uint32_t run = std::min<uint32_t>(remaining, 59);
  return {static_cast<int>(run) - 1, run};
}

// The default is void, so a frame without pixels repeats the picture before it. The colour is used
// by solid blocks alone.
struct BlockCode {
  int kind = 2;  // 0 mono, 1 full, 2 void, 3 solid
  int colour = 0;
  std::array<uint8_t, 16> pixels{};
};

// The lookups of one frame's video, moving `current` to what the decoder will hold after it.
std::vector<Lookup> FrameLookups(const SmackerMovieSpec& spec, const SmackerFrameSpec& frame,
                                 std::vector<uint8_t>& current) {
  const uint32_t columns = spec.width / 4;
  const uint32_t rows = spec.height / 4;
  std::vector<BlockCode> blocks(static_cast<size_t>(columns) * rows);
  if (!frame.pixels.empty()) {
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t c = 0; c < columns; ++c) {
        BlockCode& block = blocks[r * columns + c];
        // A block as the decoder holds it already is void: four row compares find most of them.
        if (!frame.key) {
          bool unchanged = true;
          for (uint32_t i = 0; i < 4 && unchanged; ++i) {
            const size_t at = (4 * r + i) * spec.width + 4 * c;
            unchanged = std::memcmp(current.data() + at, frame.pixels.data() + at, 4) == 0;
          }
          if (unchanged) {
            block.kind = 2;
            continue;
          }
        }
        bool same = true;
        // The block's first colours, up to three: a count is all the kinds ask for (a set per block was
        // most of a movie's encoding time in the sanitized build).
        uint8_t colours[3] = {};
        // Stops at three, which here means three or more.
        size_t colour_count = 0;
        for (uint32_t i = 0; i < 4; ++i) {
          for (uint32_t j = 0; j < 4; ++j) {
            const size_t at = (4 * r + i) * spec.width + 4 * c + j;
            const uint8_t pixel = frame.pixels[at];
            block.pixels[i * 4 + j] = pixel;
            same = same && current[at] == pixel;
            if (colour_count < 3 && std::find(colours, colours + colour_count, pixel) == colours + colour_count) {
              colours[colour_count++] = pixel;
            }
          }
        }
        if (same && !frame.key) {
          block.kind = 2;
        } else if (frame.full_blocks) {
          block.kind = 1;
        } else if (colour_count == 1) {
          block.kind = 3;
          block.colour = colours[0];
        } else if (colour_count == 2) {
          block.kind = 0;
        } else {
          block.kind = 1;
        }
        // The next frame is compared with this picture, so it has to follow every block that is
        // written.
        for (uint32_t i = 0; i < 4; ++i) {
          for (uint32_t j = 0; j < 4; ++j) current[(4 * r + i) * spec.width + 4 * c + j] = block.pixels[i * 4 + j];
        }
      }
    }
  }
  std::vector<Lookup> lookups;
  size_t at = 0;
  while (at < blocks.size()) {
    size_t end = at + 1;
    // The blocks lie row after row in one list, so a run can pass the end of a row. Solid blocks
    // must share their colour too, because the run's one type value carries it.
    while (end < blocks.size() && blocks[end].kind == blocks[at].kind &&
           (blocks[at].kind != 3 || blocks[end].colour == blocks[at].colour)) {
      ++end;
    }
    while (at < end) {
      // 300 void blocks become a run of 256 with index 60 and one of 44 with index 43, that is the
      // type values 242 and 174.
      const auto [index, run] = RunFor(static_cast<uint32_t>(end - at));
      lookups.push_back({kType, blocks[at].kind | (index << 2) | (blocks[at].kind == 3 ? blocks[at].colour << 8 : 0)});
      for (size_t b = at; b < at + run; ++b) {
        const auto& p = blocks[b].pixels;
        if (blocks[b].kind == 0) {
          // With exactly two colours in the block the least and the greatest are those two. Bit i
          // of the map is set where pixel i, counted row by row from the top left, has the greater
          // one.
          const uint8_t low = *std::min_element(p.begin(), p.end());
          const uint8_t high = *std::max_element(p.begin(), p.end());
          int map = 0;
          for (int i = 0; i < 16; ++i) map |= (p[static_cast<size_t>(i)] == high ? 1 : 0) << i;
          lookups.push_back({kMonoColours, low | (high << 8)});
          lookups.push_back({kMonoMap, map});
        } else if (blocks[b].kind == 1) {
          // Each row gives its right pair before its left: the pixels 1, 2, 3, 4 become 0x0403 and
          // then 0x0201.
          for (size_t i = 0; i < 4; ++i) {
            lookups.push_back({kFull, p[i * 4 + 2] | (p[i * 4 + 3] << 8)});
            lookups.push_back({kFull, p[i * 4 + 0] | (p[i * 4 + 1] << 8)});
          }
        }
      }
      at += run;
    }
  }
  return lookups;
}

// `state` is the palette as it stands after the chunks so far and has to be passed on from frame
// to frame. A full palette is written as its differences from it, while listed entries are written
// as they are given.
Bytes PaletteChunk(const SmackerFrameSpec& frame, std::array<uint8_t, 768>& state) {
  Bytes body;
  uint32_t entry = 0;
  const auto skip = [&](uint32_t count) {
    while (count > 0) {
      const uint32_t step = std::min<uint32_t>(count, 128);
      // One byte skips at most 128 entries, with the count less one in its low seven bits: a skip
      // of 200 is 0xFF and then 0xC7.
      body.push_back(static_cast<uint8_t>(0x80 | (step - 1)));
      count -= step;
      entry += step;
    }
  };
  const auto colour = [&](uint8_t r, uint8_t g, uint8_t b) {
    // Components have six bits. The cleared top bits of the first byte are what tells a colour
    // from a skip (0x80) or a copy (0x40).
    body.push_back(r & 0x3F);
    body.push_back(g & 0x3F);
    body.push_back(b & 0x3F);
    state[3 * entry] = r & 0x3F;
    state[3 * entry + 1] = g & 0x3F;
    state[3 * entry + 2] = b & 0x3F;
    ++entry;
  };
  if (frame.palette) {
    uint32_t unchanged = 0;
    for (uint32_t i = 0; i < 256; ++i) {
      const uint8_t* want = &(*frame.palette)[3 * i];
      if (want[0] == state[3 * i] && want[1] == state[3 * i + 1] && want[2] == state[3 * i + 2]) {
        ++unchanged;
        continue;
      }
      // Unchanged entries are written as a skip only once a changed one follows; those at the end
      // are left to the last skip below.
      skip(unchanged);
      unchanged = 0;
      colour(want[0], want[1], want[2]);
    }
  } else {
    for (const SmackerPaletteEntry& e : frame.palette_entries) {
      if (e.kind == SmackerPaletteEntry::kColour) {
        colour(e.red, e.green, e.blue);
      } else if (e.kind == SmackerPaletteEntry::kSkip) {
        skip(e.count);
      } else {
        // The count less one has six bits, so a copy must cover 1 to 64 entries.
        body.push_back(static_cast<uint8_t>(0x40 | (e.count - 1)));
        body.push_back(static_cast<uint8_t>(e.source));
        // The copy reads from a snapshot, so an overlapping one does not pick up entries it has
        // just written: two entries from 0 to 1 put the old entry 1 into entry 2.
        const std::array<uint8_t, 768> before = state;
        const uint32_t count = std::min(e.count, 256 - entry);
        for (uint32_t i = 0; i < count; ++i) {
          if (e.source + i <= 255) std::copy_n(&before[3 * (e.source + i)], 3, &state[3 * (entry + i)]);
        }
        entry += count;
      }
    }
  }
  if (entry < 256) skip(256 - entry);
  // The first byte is kept for the length, which counts units of four bytes, itself and the
  // padding included: 256 new colours make 769 bytes, padded to 772, and a length of 193.
  Bytes chunk{0};
  chunk.insert(chunk.end(), body.begin(), body.end());
  while (chunk.size() % 4 != 0) chunk.push_back(0);
  if (chunk.size() > 255 * 4) throw std::logic_error("smacker encoder: palette chunk too long");
  chunk[0] = static_cast<uint8_t>(chunk.size() / 4);
  return chunk;
}

// A chunk is its own size, the length of the unpacked sound and then the data. `absent` counts for
// compressed tracks only: it gives the length of a sound whose data is left out, marked by a 0
// bit.
Bytes AudioChunk(const SmackerTrackSpec& track, const Bytes& pcm, uint32_t absent) {
  Bytes chunk;
  AppendU32(chunk, 0);
  if (!track.compressed) {
    AppendU32(chunk, static_cast<uint32_t>(pcm.size()));
    chunk.insert(chunk.end(), pcm.begin(), pcm.end());
    PutU32(chunk, 0, static_cast<uint32_t>(chunk.size()));
    return chunk;
  }
  SmackerBitWriter bits;
  if (absent > 0) {
    AppendU32(chunk, absent);
    bits.Bit(0);
  } else {
    AppendU32(chunk, static_cast<uint32_t>(pcm.size()));
    const uint32_t stereo = track.stereo ? 1 : 0;
    const uint32_t sixteen = track.sixteen_bit ? 1 : 0;
    bits.Bit(1);
    bits.Bit(stereo);
    bits.Bit(sixteen);
    // The first sample of each channel is stored whole, so the differences start at the second one
    // and are taken within a channel.
    const size_t channels = 1 + stereo;
    std::array<std::vector<int>, 4> deltas;  // per tree, in stream order
    std::vector<std::pair<int, int>> stream;  // (tree, byte)
    if (sixteen != 0) {
      const size_t count = pcm.size() / 2;
      const auto sample = [&](size_t k) { return static_cast<int>(pcm[2 * k] | (pcm[2 * k + 1] << 8)); };
      for (size_t k = channels; 2 * k + 1 < pcm.size() && k < count; ++k) {
        const size_t c = k & stereo;
        // The mask lets the difference wrap in 16 bits: from 1 to -1 it is 0xFFFE, whose low byte
        // 0xFE and high byte 0xFF go to separate trees.
        const int d = (sample(k) - sample(k - channels)) & 0xFFFF;
        stream.push_back({static_cast<int>(2 * c), d & 0xFF});
        stream.push_back({static_cast<int>(2 * c + 1), d >> 8});
      }
    } else {
      for (size_t k = channels; k < pcm.size(); ++k) {
        const size_t c = k & stereo;
        stream.push_back({static_cast<int>(c), (pcm[k] - pcm[k - channels]) & 0xFF});
      }
    }
    std::array<std::set<int>, 4> sets;
    for (const auto& [tree, byte] : stream) sets[static_cast<size_t>(tree)].insert(byte);
    std::array<std::map<int, Code>, 4> codes;
    // One tree for each channel and each byte of a sample: one for 8-bit mono, four for 16-bit
    // stereo. A tree without values still writes its 0 bit.
    for (uint32_t i = 0; i < (1u << (stereo + sixteen)); ++i) codes[i] = WriteOptionalByteTree(bits, sets[i]);
    // The starting samples go from the last channel to the first, and a missing one is written as
    // 0.
    for (int c = static_cast<int>(stereo); c >= 0; --c) {
      const auto at = static_cast<size_t>(c);
      if (sixteen != 0) {
        const uint32_t value = at * 2 + 1 < pcm.size() ? pcm[2 * at] | (pcm[2 * at + 1] << 8) : 0;
        // Bits writes the low end first, so the bytes are swapped to send the high one ahead:
        // 0x1234 is passed as 0x3412.
        bits.Bits(((value & 0xFF) << 8) | (value >> 8), 16);
      } else {
        bits.Bits(at < pcm.size() ? pcm[at] : 0, 8);
      }
    }
    for (const auto& [tree, byte] : stream) {
      const auto& tree_codes = codes[static_cast<size_t>(tree)];
      WriteCode(bits, tree_codes.at(byte));
    }
  }
  chunk.insert(chunk.end(), bits.bytes().begin(), bits.bytes().end());
  PutU32(chunk, 0, static_cast<uint32_t>(chunk.size()));
  return chunk;
}

}  // namespace

// Fills each byte from its lowest bit: 1, 0, 1, 1 gives 0x0D. Bits that are never reached stay 0.
void SmackerBitWriter::Bit(uint32_t bit) {
  if (bits_ % 8 == 0) bytes_.push_back(0);
  if (bit != 0) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (1u << (bits_ % 8)));
  ++bits_;
}

void SmackerBitWriter::Bits(uint32_t value, int count) {
  for (int i = 0; i < count; ++i) Bit((value >> i) & 1u);
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes bytes;
  for (int16_t s : samples) AppendU16(bytes, static_cast<uint16_t>(s));
  return bytes;
}

// The tree block stands before the frames in the file, so every frame's lookups are gathered
// before any video is written.
Bytes EncodeSmacker(const SmackerMovieSpec& spec) {
  const size_t n = spec.frames.size();
  // A ring movie's last frame is extra and left out of the header's frame count, so it needs a
  // second one.
  if (n == 0 || (spec.ring && n < 2)) throw std::logic_error("smacker encoder: no frames");
  // Pass 1: what each tree must hold.
  std::vector<std::vector<Lookup>> lookups(n);
  std::array<std::set<int>, 4> values;
  std::vector<uint8_t> current(static_cast<size_t>(spec.width) * spec.height, 0);
  // With a tree block handed in nothing is looked up, and the frames carry no video codes.
  if (!spec.tree_block) {
    for (size_t k = 0; k < n; ++k) {
      // The frames must be taken in order, since each is coded against the picture the last one
      // left in `current`.
      lookups[k] = FrameLookups(spec, spec.frames[k], current);
      for (const Lookup& lookup : lookups[k]) values[static_cast<size_t>(lookup.tree)].insert(lookup.value);
    }
  }
  SmackerBitWriter tree_bits;
  std::array<BigTreeEncoder, 4> trees;
  for (size_t t = 0; t < 4; ++t) trees[t].Build(tree_bits, values[t], spec.cache);
  const Bytes tree_block = spec.tree_block ? *spec.tree_block : tree_bits.bytes();
  // Pass 2: the frames.
  std::array<uint8_t, 768> palette_state{};
  std::vector<Bytes> frames(n);
  std::vector<uint8_t> types(n, 0);
  std::array<uint32_t, 7> largest{};
  for (size_t k = 0; k < n; ++k) {
    const SmackerFrameSpec& frame = spec.frames[k];
    Bytes& bytes = frames[k];
    if (frame.palette || !frame.palette_entries.empty()) {
      types[k] |= 1;
      const Bytes chunk = PaletteChunk(frame, palette_state);
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    for (size_t t = 0; t < 7; ++t) {
      if (frame.audio[t].empty() && frame.absent_audio[t] == 0) continue;
      if (!spec.tracks[t]) throw std::logic_error("smacker encoder: audio for a track without a descriptor");
      // Bit 0 of the type marks a palette and bits 1 to 7 the tracks 0 to 6, in the order their
      // chunks stand in the frame: track 2 sets 8.
      types[k] = static_cast<uint8_t>(types[k] | (2u << t));
      const Bytes chunk = AudioChunk(*spec.tracks[t], frame.audio[t], frame.absent_audio[t]);
      largest[t] = std::max<uint32_t>(largest[t], static_cast<uint32_t>(chunk.size()));
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    SmackerBitWriter video;
    for (BigTreeEncoder& tree : trees) tree.ResetFrame();
    for (const Lookup& lookup : lookups[k]) trees[static_cast<size_t>(lookup.tree)].Emit(video, lookup.value);
    bytes.insert(bytes.end(), video.bytes().begin(), video.bytes().end());
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
  Bytes out{'S', 'M', 'K', '2'};
  AppendU32(out, spec.width);
  AppendU32(out, spec.height);
  AppendU32(out, static_cast<uint32_t>(spec.ring ? n - 1 : n));
  AppendU32(out, static_cast<uint32_t>(spec.rate));
  AppendU32(out, spec.ring ? 1 : 0);
  for (uint32_t size : largest) AppendU32(out, size);
  AppendU32(out, static_cast<uint32_t>(tree_block.size()));
  for (int i = 0; i < 4; ++i) AppendU32(out, 0);
  for (const auto& track : spec.tracks) {
    uint32_t descriptor = 0;
    if (track) {
      descriptor = (track->rate & 0xFFFFFF) | 0x40000000u | (track->compressed ? 0x80000000u : 0) |
                   (track->sixteen_bit ? 0x20000000u : 0) | (track->stereo ? 0x10000000u : 0);
    }
    AppendU32(out, descriptor);
  }
  AppendU32(out, 0);
  for (size_t k = 0; k < n; ++k) {
    // The frames are padded to four bytes, so the low bits of a size are free and bit 0 can carry
    // the key flag.
    AppendU32(out, static_cast<uint32_t>(frames[k].size()) | (spec.frames[k].key ? 1u : 0u));
  }
  out.insert(out.end(), types.begin(), types.end());
  out.insert(out.end(), tree_block.begin(), tree_block.end());
  for (const Bytes& frame : frames) out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

}  // namespace qor::install
