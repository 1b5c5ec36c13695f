// The Smacker reader: header, frame tables and the four video trees.
#include "media/video/smacker_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "os/file_path.h"
#include "os/miss_trace.h"

namespace qor::media {
namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Tested before each node is added. Every 1 bit opens another level, so damaged data could
// otherwise recurse until the stack is used up.
bool WithinTreeLimits(const SmackerBitReader& reader, size_t nodes, int depth) {
  return depth <= kSmackerMaxTreeDepth && nodes <= kSmackerMaxTreeNodes && !reader.PastEnd(kSmackerTreeSlackBytes);
}

// The leaf index along the bits read; -1 for an empty tree or a missing child.
int32_t WalkToLeaf(const std::vector<SmackerTreeNode>& nodes, SmackerBitReader& reader) {
  if (nodes.empty()) return -1;
  int32_t node = 0;
  // A value of 0 or more is a leaf's index into the tree's values; inner nodes are negative.
  while (nodes[static_cast<size_t>(node)].value < 0) {
    const SmackerTreeNode& inner = nodes[static_cast<size_t>(node)];
    const int32_t child = reader.Bit() != 0 ? inner.one : inner.zero;
    if (child < 0) return -1;
    node = child;
  }
  return nodes[static_cast<size_t>(node)].value;
}

// Needed only while a big tree is read: the byte trees decode the two halves of each leaf value,
// and the escapes are the values that mark a leaf as a recent-value slot.
struct BigTreeParts {
  SmackerByteTree low;
  SmackerByteTree high;
  std::array<int32_t, 3> escapes{};
};

bool ReadBigTreeNode(SmackerBitReader& reader, SmackerBigTree& tree, const BigTreeParts& parts, int depth) {
  if (!WithinTreeLimits(reader, tree.nodes.size(), depth)) return false;
  const size_t index = tree.nodes.size();
  // The node is reached by index from here on, because the recursive calls grow the vector and
  // would invalidate a reference.
  tree.nodes.emplace_back();
  if (reader.Bit() != 0) {
    const auto first = static_cast<int32_t>(tree.nodes.size());
    if (!ReadBigTreeNode(reader, tree, parts, depth + 1)) return false;
    const auto second = static_cast<int32_t>(tree.nodes.size());
    if (!ReadBigTreeNode(reader, tree, parts, depth + 1)) return false;
    tree.nodes[index].zero = first;
    tree.nodes[index].one = second;
    return true;
  }
  const int32_t low = parts.low.Walk(reader);
  const int32_t high = parts.high.Walk(reader);
  int32_t value = low | (high << 8);
  const auto leaf = static_cast<int32_t>(tree.values.size());
  for (size_t slot = 0; slot < 3; ++slot) {
    // An escape is not a colour or type itself. Its leaf becomes the slot that Lookup refills with
    // a recent value, starting at 0; if several leaves carry the same escape, the last one read is
    // the slot.
    if (value == parts.escapes[slot]) {
      tree.recent[slot] = leaf;
      value = 0;
      break;
    }
  }
  tree.nodes[index].value = leaf;
  tree.values.push_back(value);
  return true;
}

// Writes the one-step entry of every pattern whose first `taken` bits are `prefix`, the walk along them
// having reached `node`: a leaf, the table's last bit or a missing child ends the walk. Each entry is
// written once, where walking every pattern from the root went down the tree again for each.
void FillFast(SmackerBigTree& tree, uint32_t node, uint32_t taken, uint32_t prefix) {
  // Bits are looked up lowest first, so the patterns sharing a prefix lie 2^bits apart: with a
  // 16-entry table, 2 bits and prefix 1, these are entries 1, 5, 9 and 13.
  const auto fill = [&tree](uint32_t entry, uint32_t bits, uint32_t low) {
    for (size_t pattern = low; pattern < tree.fast.size(); pattern += size_t{1} << bits) tree.fast[pattern] = entry;
  };
  const SmackerTreeNode& at = tree.nodes[node];
  if (at.value >= 0) {
    // An entry holds the index in its low bits, the count of bits used from bit 24 up and a leaf
    // flag, which is how Lookup takes it apart.
    fill(static_cast<uint32_t>(at.value) | SmackerBigTree::kFastLeaf | (taken << 24), taken, prefix);
    return;
  }
  if (taken == static_cast<uint32_t>(tree.fast_bits)) {
    // The code is longer than the table's index. The entry names the inner node reached, and
    // Lookup goes on from there bit by bit.
    tree.fast[prefix] = node | (taken << 24);
    return;
  }
  for (uint32_t bit = 0; bit < 2; ++bit) {
    const int32_t child = bit != 0 ? at.one : at.zero;
    const uint32_t low = prefix | (bit << taken);
    if (child < 0) {
      // The bit leading to the missing child counts as used, just as when walking bit by bit.
      fill(SmackerBigTree::kNoNode | ((taken + 1) << 24), taken + 1, low);
    } else {
      FillFast(tree, static_cast<uint32_t>(child), taken + 1, low);
    }
  }
}

}  // namespace

int32_t SmackerByteTree::Walk(SmackerBitReader& reader) const {
  const int32_t leaf = WalkToLeaf(nodes, reader);
  return leaf < 0 ? 0 : values[static_cast<size_t>(leaf)];
}

void SmackerBigTree::BuildFast() {
  fast.clear();
  fast_bits = 0;
  if (nodes.empty()) return;
  // Children always follow their parent, so one pass in index order finds every depth.
  std::vector<uint8_t> depth(nodes.size(), 0);
  int deepest = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (int32_t child : {nodes[i].zero, nodes[i].one}) {
      // The test also passes over missing children, whose index is negative.
      if (child > static_cast<int32_t>(i)) {
        depth[static_cast<size_t>(child)] = static_cast<uint8_t>(std::min(depth[i] + 1, 255));
        deepest = std::max<int>(deepest, depth[static_cast<size_t>(child)]);
      }
    }
  }
  // At least one bit, so a tree of a single leaf gets two entries that both use no bits. Codes
  // deeper than kMaxFastBits finish in Lookup's loop.
  fast_bits = std::clamp(deepest, 1, kMaxFastBits);
  fast.resize(size_t{1} << fast_bits);
  FillFast(*this, 0, 0, 0);
}

int32_t SmackerBigTree::Lookup(SmackerBitReader& reader) {
  if (nodes.empty()) return 0;
  int32_t leaf = -1;
  if (fast.empty()) {
    leaf = WalkToLeaf(nodes, reader);
  } else {
    const uint32_t entry = fast[reader.Peek(fast_bits)];
    // The peek may have seen bits of the next code, so only those the entry counts are consumed: 3
    // for a leaf three levels down.
    reader.Skip((entry >> 24) & 0x7F);
    if ((entry & kFastLeaf) != 0) {
      leaf = static_cast<int32_t>(entry & kNoNode);
    } else {
      uint32_t node = entry & kNoNode;
      if (node == kNoNode) return 0;
      while (nodes[node].value < 0) {
        const int32_t child = reader.Bit() != 0 ? nodes[node].one : nodes[node].zero;
        if (child < 0) return 0;
        node = static_cast<uint32_t>(child);
      }
      leaf = nodes[node].value;
    }
  }
  if (leaf < 0) return 0;
  const int32_t value = values[static_cast<size_t>(leaf)];
  // The slots keep the latest values, newest first: with A, B, C in them, reading D leaves D, A,
  // B. Repeating the newest value changes nothing, and a tree lacking one of the three slots is
  // never updated.
  if (recent[0] >= 0 && recent[1] >= 0 && recent[2] >= 0 && value != values[static_cast<size_t>(recent[0])]) {
    values[static_cast<size_t>(recent[2])] = values[static_cast<size_t>(recent[1])];
    values[static_cast<size_t>(recent[1])] = values[static_cast<size_t>(recent[0])];
    values[static_cast<size_t>(recent[0])] = value;
  }
  return value;
}

void SmackerBigTree::ResetRecent() {
  // Clears the values in the slots, not the slot indices, which belong to the tree's shape.
  for (int32_t slot : recent) {
    if (slot >= 0) values[static_cast<size_t>(slot)] = 0;
  }
}

// Reads the tree in prefix order: a 1 bit opens an inner node followed by its zero subtree and
// then its one subtree, and a 0 bit is followed by the leaf's 8 bits.
bool ReadSmackerByteTree(SmackerBitReader& reader, SmackerByteTree& tree, int depth) {
  if (!WithinTreeLimits(reader, tree.nodes.size(), depth)) return false;
  const size_t index = tree.nodes.size();
  tree.nodes.emplace_back();
  if (reader.Bit() != 0) {
    const auto first = static_cast<int32_t>(tree.nodes.size());
    if (!ReadSmackerByteTree(reader, tree, depth + 1)) return false;
    const auto second = static_cast<int32_t>(tree.nodes.size());
    if (!ReadSmackerByteTree(reader, tree, depth + 1)) return false;
    tree.nodes[index].zero = first;
    tree.nodes[index].one = second;
    return true;
  }
  tree.nodes[index].value = static_cast<int32_t>(tree.values.size());
  tree.values.push_back(static_cast<int32_t>(reader.Bits(8)));
  return true;
}

bool ReadSmackerBigTree(SmackerBitReader& reader, SmackerBigTree& tree) {
  tree = SmackerBigTree{};
  // An absent tree is no error: it stays empty, and Lookup returns 0 for it without using bits.
  if (reader.Bit() == 0) return true;
  tree.present = true;
  BigTreeParts parts;
  if (reader.Bit() != 0) {
    if (!ReadSmackerByteTree(reader, parts.low, 0)) return false;
    reader.Bit();
  }
  if (reader.Bit() != 0) {
    if (!ReadSmackerByteTree(reader, parts.high, 0)) return false;
    reader.Bit();
  }
  // The escapes lie between the byte trees and the nodes, and must be known before ReadBigTreeNode
  // compares leaf values with them.
  for (int32_t& escape : parts.escapes) escape = static_cast<int32_t>(reader.Bits(16));
  if (!ReadBigTreeNode(reader, tree, parts, 0)) return false;
  reader.Bit();
  tree.BuildFast();
  return true;
}

// A positive rate is in milliseconds and a negative one in hundredths of them: -6667 gives 66.67.
// Zero means 100 ms. The cast comes before the sign change, so the smallest int32_t does not
// overflow.
double SmackerMsPerFrame(int32_t rate) {
  if (rate > 0) return rate;
  if (rate < 0) return -static_cast<double>(rate) / 100.0;
  return 100.0;
}

SmackerFile::~SmackerFile() = default;

// Each table's extent is checked against the size before it is read. On false the object may be
// half filled, and both open functions discard it.
bool SmackerFile::ParseHeader(const uint8_t* base, uint64_t size, std::unique_ptr<os::MappedFile> mapped) {
  mapped_ = std::move(mapped);
  base_ = base;
  size_ = size;
  if (base == nullptr || size < kSmackerHeaderBytes || std::memcmp(base, "SMK2", 4) != 0) return false;
  signature_ = ReadU32(base);
  width_ = ReadU32(base + 4);
  height_ = ReadU32(base + 8);
  const uint32_t frames = ReadU32(base + 12);
  if (width_ < 1 || width_ > kSmackerMaxSide || height_ < 1 || height_ > kSmackerMaxSide || frames < 1 ||
      frames > kSmackerMaxFrames) {
    return false;
  }
  ms_per_frame_ = SmackerMsPerFrame(static_cast<int32_t>(ReadU32(base + 16)));
  flags_ = ReadU32(base + 20);
  // Flag bit 0 announces one extra frame after the counted ones, which has its own entries in the
  // tables.
  frame_count_ = frames + (flags_ & 1u);
  for (int t = 0; t < kSmackerTracks; ++t) {
    const uint32_t descriptor = ReadU32(base + 72 + 4 * t);
    SmackerTrackInfo& info = tracks_[static_cast<size_t>(t)];
    // The low 24 bits are the rate and the top four are flags: 0xF0005622 is a present,
    // compressed, 16-bit stereo track at 22050 Hz.
    info.sample_rate = descriptor & 0xFFFFFFu;
    info.present = info.sample_rate != 0 && (descriptor & 0x40000000u) != 0 ? 1 : 0;
    info.compressed = (descriptor >> 31) & 1u;
    info.sixteen_bit = (descriptor >> 29) & 1u;
    info.stereo = (descriptor >> 28) & 1u;
    info.largest_chunk = ReadU32(base + 24 + 4 * t);
  }
  const uint64_t n = frame_count_;
  // Five bytes a frame: first all the 4-byte sizes, then all the 1-byte types.
  const uint64_t tables_end = kSmackerHeaderBytes + 5 * n;
  if (size < tables_end) return false;
  frame_sizes_.resize(n);
  frame_types_.resize(n);
  for (uint64_t k = 0; k < n; ++k) {
    frame_sizes_[k] = ReadU32(base + kSmackerHeaderBytes + 4 * k);
    frame_types_[k] = base[kSmackerHeaderBytes + 4 * n + k];
  }
  const uint64_t tree_bytes = ReadU32(base + 52);
  if (size - tables_end < tree_bytes) return false;
  trees_.raw.assign(base + tables_end, base + tables_end + tree_bytes);
  frame_offsets_.resize(n + 1);
  frame_offsets_[0] = tables_end + tree_bytes;
  // The two low bits of a size are flags, not length: 1001 means 1000 bytes with bit 0 set, which
  // SeekFrame takes as a key frame. The extra last offset gives the final frame an end.
  for (uint64_t k = 0; k < n; ++k) frame_offsets_[k + 1] = frame_offsets_[k] + (frame_sizes_[k] & ~3u);
  // Offsets never decrease, so checking the last one covers every frame.
  if (frame_offsets_[n] > size) return false;
  if (!ReadBigTrees()) return false;
  frame_buffer_.assign(static_cast<size_t>(width_) * height_, 0);
  dirty_map_.assign(static_cast<size_t>(width_ / 4) * (height_ / 4), 0);
  return true;
}

// One reader runs through all four trees, so their order is fixed, and a failure stops the rest
// from being read out of place.
bool SmackerFile::ReadBigTrees() {
  SmackerBitReader reader(trees_.raw.data(), trees_.raw.size());
  return ReadSmackerBigTree(reader, trees_.mono_map) && ReadSmackerBigTree(reader, trees_.mono_colours) &&
         ReadSmackerBigTree(reader, trees_.full) && ReadSmackerBigTree(reader, trees_.type);
}

// Prepares for decoding frame k next, without decoding k itself.
bool SmackerFile::SeekFrame(uint32_t k) {
  if (k >= frame_count_) return false;
  if (static_cast<int64_t>(k) == last_decoded_ + 1) return true;
  uint32_t key = 0;
  // Frame 0 serves as the key frame when no later one is flagged.
  for (uint32_t i = k; i >= 1; --i) {
    if ((frame_sizes_[i] & 1u) != 0) {
      key = i;
      break;
    }
  }
  if (key == k) {
    last_decoded_ = static_cast<int64_t>(k) - 1;
    return true;
  }
  // With k at 25 and the key frame at 20, frames 20 to 24 are decoded to build the picture that 25
  // changes.
  for (uint32_t i = key; i < k; ++i) {
    if (!DecodeSmackerFrameData(*this, i)) return false;
  }
  return true;
}

std::unique_ptr<SmackerFile> OpenSmackerFile(const std::string& path) {
  // The folder value and the file names are the classic release's, with backslashes and any letter case.
  std::unique_ptr<os::MappedFile> mapped = os::MappedFile::Open(os::ResolveDataPath(path));
  if (mapped == nullptr) {
    os::TraceMiss("movie " + path);
    return nullptr;
  }
  auto file = std::make_unique<SmackerFile>();
  // Both are fetched before the call, since mapped is moved from in the argument list and the
  // order of arguments is not fixed.
  const uint8_t* base = mapped->base();
  const uint64_t size = mapped->size();
  if (!file->ParseHeader(base, size, std::move(mapped))) return nullptr;
  return file;
}

// The bytes are not copied: frames are decoded straight from base, so the caller must keep them
// alive as long as the file object.
std::unique_ptr<SmackerFile> OpenSmackerBytes(const uint8_t* base, uint64_t size) {
  auto file = std::make_unique<SmackerFile>();
  if (!file->ParseHeader(base, size, nullptr)) return nullptr;
  return file;
}

}  // namespace qor::media
