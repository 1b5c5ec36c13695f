// The Smacker reader and decoder against movies made by the test encoder.
#include "media/video/smacker_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "media/video/smacker_test_movies.h"
#include "support/temp_dir.h"

namespace qor::media {
namespace {

using namespace smacker_test;
using qor::install::EncodeSmacker;
using qor::install::SmackerBitWriter;
using qor::install::SmackerFrameSpec;
using qor::install::SmackerMovieSpec;
using qor::install::SmackerPaletteEntry;
using qor::install::SmackerTrackSpec;

// A null result means the parser refused the bytes; the refusal tests below check for exactly
// that.
std::unique_ptr<SmackerFile> Open(const Bytes& bytes) { return OpenSmackerBytes(bytes.data(), bytes.size()); }

// Decodes every frame, checking each picture against the one encoded (unchanged frames keep the last).
void ExpectFramesDecodeExactly(const SmackerMovieSpec& spec) {
  // A failed ASSERT here returns from this helper only, so the calling test still runs whatever
  // follows the call.
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->frame_count(), spec.frames.size());
  // The picture starts as all zeros, so a movie whose first frame brings no pixels is expected to
  // show colour 0 throughout.
  std::vector<uint8_t> expected(static_cast<size_t>(spec.width) * spec.height, 0);
  for (uint32_t k = 0; k < spec.frames.size(); ++k) {
    // Empty pixels leave `expected` alone, so an unchanged frame is compared with the last picture
    // that was given.
    if (!spec.frames[k].pixels.empty()) expected = spec.frames[k].pixels;
    ASSERT_TRUE(DecodeSmackerFrameData(*file, k)) << "frame " << k;
    ASSERT_EQ(file->frame_buffer(), expected) << "frame " << k;
    EXPECT_EQ(file->last_decoded(), k);
  }
}

void PutU32At(Bytes& bytes, size_t offset, uint32_t value) { qor::install::PutU32(bytes, offset, value); }

TEST(SmackerParser, RefusesFilesOutsideTheFormatsLimits) {
  const Bytes good = EncodeSmacker(PlainMovie(3));
  // The unpatched movie has to open first; otherwise the refusals below could come from something
  // other than the patched field.
  ASSERT_NE(Open(good), nullptr);
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"width 0", 4, 0},      {"width 4097", 4, 4097},  {"height 0", 8, 0},
      {"height 4097", 8, 4097}, {"no frames", 12, 0},   {"0x1000000 frames", 12, 0x1000000},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    // One header word is patched per case and the rest stays as encoded: width at byte 4, height
    // at 8, frame count at 12.
    PutU32At(bytes, c.offset, c.value);
    EXPECT_EQ(Open(bytes), nullptr) << c.name;
  }
  Bytes signature = good;
  signature[3] = '4';
  EXPECT_EQ(Open(signature), nullptr);
  // A Smacker header is 104 bytes long, so this file stops one byte short of it.
  const Bytes short_file(good.begin(), good.begin() + 103);
  EXPECT_EQ(Open(short_file), nullptr);
  const Bytes cut(good.begin(), good.end() - 1);
  EXPECT_EQ(Open(cut), nullptr) << "the last frame's bytes are needed";
  Bytes large_tree = good;
  // Added to an offset in 32 bits, this size would wrap round to a small number, so the size check
  // must not be done that way.
  PutU32At(large_tree, qor::install::kSmkTreeSizeOffset, 0xFFFFFFFF);
  EXPECT_EQ(Open(large_tree), nullptr);
  Bytes many_frames = good;
  // This count is one below the 0x1000000 refused above. The tables take a 4-byte size and a type
  // byte per frame, so 0xFFFFFF frames would need 83,886,075 bytes.
  PutU32At(many_frames, qor::install::kSmkFrameCountOffset, 0xFFFFFF);
  EXPECT_EQ(Open(many_frames), nullptr) << "tables larger than the file";
  EXPECT_EQ(OpenSmackerFile("/nonexistent/movie.smk"), nullptr);
}

TEST(SmackerParser, FrameRateWordGivesMillisecondsPerFrame) {
  // A positive rate is whole milliseconds, a negative one hundredths of a millisecond, and zero
  // stands for 100 ms: -6667 gives 6667 / 100 = 66.67.
  const struct {
    int32_t rate;
    double ms;
  } cases[] = {{-10000, 100.0}, {0, 100.0}, {66, 66.0}, {-6667, 66.67}, {1, 1.0}};
  for (const auto& c : cases) {
    Bytes bytes = EncodeSmacker(PlainMovie(1));
    // The cast keeps the bit pattern of a negative rate, which the parser has to read back as
    // signed.
    PutU32At(bytes, 16, static_cast<uint32_t>(c.rate));
    std::unique_ptr<SmackerFile> file = Open(bytes);
    ASSERT_NE(file, nullptr);
    EXPECT_DOUBLE_EQ(file->ms_per_frame(), c.ms) << c.rate;
  }
}

TEST(SmackerParser, RingFrameAddsATableEntryWhoseBytesMustBeThere) {
  const Bytes bytes = EncodeSmacker(PlainMovie(11, /*ring=*/true));
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_NE(file, nullptr);
  // The header word itself holds 10, as the last check of this test shows; the ring flag adds the
  // eleventh frame.
  EXPECT_EQ(file->frame_count(), 11u);
  EXPECT_EQ(file->frame_sizes().size(), 11u);
  EXPECT_EQ(file->frame_types().size(), 11u);
  // There is one offset more than there are frames: entry k + 1 is where frame k ends, and the
  // last entry is the end of the file.
  EXPECT_EQ(file->frame_offsets().size(), 12u);
  EXPECT_EQ(file->frame_offsets().back(), bytes.size());
  // Keeps the ten ordinary frames whole and only 4 bytes of the ring frame at index 10, so the
  // ring frame alone is what makes the file too short.
  const Bytes without_ring_bytes(bytes.begin(), bytes.begin() + static_cast<long>(file->frame_offsets()[10]) + 4);
  EXPECT_EQ(Open(without_ring_bytes), nullptr);
  Bytes no_ring_flag = bytes;
  // Clears the flags word at byte 20, and with it the ring flag.
  PutU32At(no_ring_flag, 20, 0);
  // Both a refusal and an opened file are accepted here; only the frame count of an opened file is
  // fixed.
  std::unique_ptr<SmackerFile> plain = Open(no_ring_flag);
  // Without the flag the tables are read one entry short, so the frames' bytes no longer line up.
  if (plain != nullptr) {
    EXPECT_EQ(plain->frame_count(), 10u);
  }
}

// A tree block whose first tree's low byte tree nests `depth` inner nodes down its one-children.
Bytes ChainTreeBlock(int depth) {
  SmackerBitWriter bits;
  bits.Bit(1);  // mono map present
  bits.Bit(1);  // low byte tree
  // A 1 bit is an inner node and is followed by its zero-child, here a leaf (a 0 bit and 8 value
  // bits), and then by its one-child, which is the next round's node. Depth 2 writes 1, leaf 0, 1,
  // leaf 1, and the closing leaf 0x77 comes after the loop.
  for (int i = 0; i < depth; ++i) {
    bits.Bit(1);
    bits.Bit(0);
    bits.Bits(static_cast<uint32_t>(i), 8);
  }
  bits.Bit(0);
  bits.Bits(0x77, 8);
  bits.Bit(0);  // skipped
  bits.Bit(0);  // no high tree
  // In the Smacker format three 16-bit marker values stand between the byte trees and the big
  // tree.
  bits.Bits(0xFFFF, 16);
  bits.Bits(0xFFFE, 16);
  bits.Bits(0xFFFD, 16);
  bits.Bit(0);  // the big tree is one leaf
  bits.Bit(0);  // its low walk takes the first leaf
  bits.Bit(0);  // skipped
  // The block holds four big trees; a single 0 bit marks each of the other three as absent.
  for (int t = 0; t < 3; ++t) bits.Bit(0);
  Bytes block = bits.bytes();
  // The zero bytes keep the reader well inside the block, so that the depth alone decides whether
  // the tree is accepted.
  block.resize(block.size() + 16, 0);
  return block;
}

// A tree block whose first big tree is balanced over `leaves` leaves that read no byte-tree bits.
Bytes WideTreeBlock(uint32_t leaves) {
  SmackerBitWriter bits;
  bits.Bit(1);
  // Neither byte tree is present, so a leaf of the big tree costs its own 0 bit and nothing more.
  bits.Bit(0);
  bits.Bit(0);
  for (int i = 0; i < 3; ++i) bits.Bits(0xFFFF, 16);
  struct Writer {
    SmackerBitWriter& bits;
    // Writes a subtree in the order the parser reads it: the node, its zero side, its one side. A
    // count of n gives n leaves and n - 1 inner nodes. The count must be at least 1, since 0 would
    // recurse without end; halving a count of 2 or more never produces 0.
    void Node(uint32_t count) {
      if (count == 1) {
        bits.Bit(0);
        return;
      }
      bits.Bit(1);
      Node(count / 2);
      Node(count - count / 2);
    }
  } writer{bits};
  // Halving keeps the tree shallow: 0x10001 leaves lie at most 17 levels down, so the node limit
  // is met long before a depth of 64.
  writer.Node(leaves);
  bits.Bit(0);
  for (int t = 0; t < 3; ++t) bits.Bit(0);
  return bits.bytes();
}

TEST(SmackerParser, TreesBeyondTheDepthNodeOrPositionLimitsAreRefused) {
  // Hands the encoder a ready-made tree block and one frame without pixels, so that opening the
  // file turns on the trees.
  const auto with_trees = [](Bytes block) {
    SmackerMovieSpec spec;
    spec.frames.resize(1);
    spec.tree_block = std::move(block);
    return EncodeSmacker(spec);
  };
  // 64 nested inner nodes are the most that is accepted; the next line goes one over.
  EXPECT_NE(Open(with_trees(ChainTreeBlock(64))), nullptr);
  EXPECT_EQ(Open(with_trees(ChainTreeBlock(65))), nullptr);
  // n leaves make 2n - 1 nodes: 0x10001 leaves give 0x20001, the largest tree accepted here, and
  // one more leaf adds two nodes.
  EXPECT_NE(Open(with_trees(WideTreeBlock(0x10001))), nullptr) << "0x20001 nodes";
  EXPECT_EQ(Open(with_trees(WideTreeBlock(0x10002))), nullptr) << "0x20003 nodes";
  // Thirty inner nodes, then the data ends: the zeros past it would finish the tree far beyond its bytes.
  EXPECT_EQ(Open(with_trees(Bytes{0xFF, 0xFF, 0xFF, 0xFF})), nullptr);
  Bytes padded{0xFF, 0xFF, 0xFF, 0xFF};
  // The 32 one bits are two presence bits and thirty inner nodes. These need 31 leaves of 9 bits,
  // 279 in all, so the byte tree ends at bit 311, inside byte 39, and 64 bytes leave room for the
  // rest of the block.
  padded.resize(64, 0);
  EXPECT_NE(Open(with_trees(padded)), nullptr) << "the same tree with its zeros inside the data";
}

// A tree whose leaves hang one a level down a spine of inner nodes, `depth` levels deep: leaves at every
// depth from 1, so the one-step table holds codes of every length, and deeper than the table reaches.
// With `gap`, the spine's last inner node has no one-child.
SmackerBigTree SpineTree(int depth, bool gap) {
  SmackerBigTree tree;
  for (int level = 0; level < depth; ++level) {
    // Level n puts its inner node at index 2n and its leaf at 2n + 1. The one-child index 2n + 2
    // does not exist yet: the next level fills it, or the closing leaf after the loop does.
    const auto inner = static_cast<int32_t>(tree.nodes.size());
    tree.nodes.push_back({inner + 1, inner + 2, -1});
    // The third member of a leaf is an index into `values`; inner nodes hold -1 there.
    tree.nodes.push_back({-1, -1, static_cast<int32_t>(tree.values.size())});
    tree.values.push_back(100 + level);
  }
  if (gap) {
    // The last inner node is second from the end, before its leaf. Its one-child index points past
    // the last node and has to be cleared, as no closing leaf is added. This needs a depth of at
    // least 1.
    tree.nodes[tree.nodes.size() - 2].one = -1;
  } else {
    tree.nodes.push_back({-1, -1, static_cast<int32_t>(tree.values.size())});
    // Differs from the 100 + level values of the other leaves, so landing on the wrong leaf shows
    // up as a wrong value.
    tree.values.push_back(999);
  }
  return tree;
}

// The one-step table reads every code as the bit-by-bit walk does: the same value and the same bits taken,
// for codes shorter than the table, as long as it and longer, and into a missing child.
TEST(SmackerBigTree, TheOneStepTableReadsEveryCodeAsTheTreeWalkedBitByBitDoes) {
  struct Case {
    const char* what;
    int depth;
    bool gap;
  };
  const Case cases[] = {{"codes shorter than the table", 5, false},
                        {"codes deeper than the table", SmackerBigTree::kMaxFastBits + 4, false},
                        {"a missing child", 6, true}};
  // The fixed seed makes the same streams on each run, so a failure can be repeated from its
  // stream and bit number.
  std::mt19937 rng(20261219);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmackerBigTree walked = SpineTree(c.depth, c.gap);
    // The copy is taken before BuildFast, so `walked` stays without a table and serves as the
    // reference.
    SmackerBigTree stepped = walked;
    stepped.BuildFast();
    // With an empty table the loop would compare the plain walk with itself and prove nothing.
    ASSERT_FALSE(stepped.fast.empty());
    for (int stream = 0; stream < 64; ++stream) {
      std::vector<uint8_t> bytes(16);
      // Runs of ones reach the deep codes that plain random bits seldom do.
      for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
      SmackerBitReader slow(bytes.data(), bytes.size());
      SmackerBitReader quick(bytes.data(), bytes.size());
      // Lookups start only in the first 64 of the stream's 128 bits, which leaves the second half
      // for a long code to run into.
      while (slow.position() < 64) {
        ASSERT_EQ(stepped.Lookup(quick), walked.Lookup(slow)) << "stream " << stream << " bit " << slow.position();
        // Equal values are not enough: a code that took the wrong number of bits would put the two
        // readers out of step for the lookups after it.
        ASSERT_EQ(quick.position(), slow.position());
      }
    }
  }
}

TEST(SmackerDecoder, FramesDecodeToTheirPicturesInEveryBlockKindWithAndWithoutTheCache) {
  for (bool cache : {true, false}) {
    SCOPED_TRACE(cache ? "cache on" : "cache off");
    SmackerMovieSpec spec = PlainMovie(7);
    spec.cache = cache;
    // A partial change: the left half new, the right half as before (void runs between changed runs).
    std::vector<uint8_t> half = spec.frames[1].pixels;
    for (uint32_t y = 0; y < spec.height; ++y) {
      for (uint32_t x = 0; x < spec.width / 2; ++x) half[y * spec.width + x] = static_cast<uint8_t>(x ^ y);
    }
    spec.frames[3].pixels = half;
    // A 64 by 48 picture has 16 by 12 = 192 blocks of 4 by 4 pixels. Smacker's run lengths go from
    // 1 to 59 and then jump to 128, hence 128 + 59 + 5.
    spec.frames[4].pixels = SolidPicture(spec.width, spec.height, 0xC3);  // one run of 128, one of 59, one of 5
    spec.frames[6].full_blocks = true;
    ExpectFramesDecodeExactly(spec);
  }
}

TEST(SmackerDecoder, LongRunsCoverTheLargeRunLengths) {
  SmackerMovieSpec spec;
  // 256 by 128 pixels are 64 by 32 = 2048 blocks, the longest run length the format has, so the
  // solid first frame fits in a single run.
  spec.width = 256;
  spec.height = 128;  // 2048 blocks
  spec.frames.resize(4);
  spec.frames[0].pixels = SolidPicture(spec.width, spec.height, 7);
  spec.frames[0].key = true;
  std::vector<uint8_t> stripes(static_cast<size_t>(spec.width) * spec.height, 7);
  // Rows of blocks 0-15 keep colour 7 (1024 void blocks), then 512 + 256 + 128 + 60 + ... of colour 9.
  for (size_t i = static_cast<size_t>(spec.width) * 64; i < stripes.size(); ++i) stripes[i] = 9;
  spec.frames[1].pixels = stripes;
  spec.frames[2].pixels = MixedPicture(spec.width, spec.height, 5);
  // The same picture as frame 2, so this frame has nothing new to show and must leave the buffer
  // as it is.
  spec.frames[3].pixels = MixedPicture(spec.width, spec.height, 5);
  ExpectFramesDecodeExactly(spec);
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  EXPECT_EQ(file->dirty_width(), 256);
  EXPECT_EQ(file->dirty_height(), 128);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 1));
  // The 16 unchanged block rows are 16 * 4 = 64 pixel rows, so the rectangle starts at row 64 and
  // covers the remaining 64.
  EXPECT_EQ(file->dirty_y(), 64);
  EXPECT_EQ(file->dirty_height(), 64);
}

TEST(SmackerDecoder, AVoidOnlyFrameKeepsThePictureAndGivesNoDirtyRectangle) {
  const Bytes bytes = EncodeSmacker(PlainMovie(3));
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 1));
  // Frame 1 has to leave a real rectangle behind, so that the zeros after frame 2 show it was
  // reset and not merely never set.
  EXPECT_GT(file->dirty_width(), 0);
  const std::vector<uint8_t> before = file->frame_buffer();
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 2));
  EXPECT_EQ(file->frame_buffer(), before);
  EXPECT_EQ(file->dirty_x(), 0);
  EXPECT_EQ(file->dirty_y(), 0);
  EXPECT_EQ(file->dirty_width(), 0);
  EXPECT_EQ(file->dirty_height(), 0);
  EXPECT_EQ(std::count(file->dirty_map().begin(), file->dirty_map().end(), 1), 0);
}

TEST(SmackerDecoder, DirtyRectangleBoundsTheChangedBlocks) {
  SmackerMovieSpec spec = PlainMovie(1);
  spec.frames.push_back({});
  std::vector<uint8_t> changed = spec.frames[0].pixels;
  // The area lies on block borders, and the XOR changes all its pixels, so no block is only partly
  // changed.
  for (uint32_t y = 8; y < 16; ++y) {
    for (uint32_t x = 20; x < 32; ++x) changed[y * spec.width + x] ^= 0xFF;
  }
  spec.frames[1].pixels = changed;
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 1));
  EXPECT_EQ(file->frame_buffer(), changed);
  EXPECT_EQ(file->dirty_x(), 20);
  EXPECT_EQ(file->dirty_y(), 8);
  EXPECT_EQ(file->dirty_width(), 12);
  EXPECT_EQ(file->dirty_height(), 8);
  // The map holds a 1 for a changed block: 12 / 4 = 3 across times 8 / 4 = 2 down gives 6.
  EXPECT_EQ(std::count(file->dirty_map().begin(), file->dirty_map().end(), 1), 6);
}

TEST(SmackerDecoder, PalettesTakeNewSkippedAndCopiedEntries) {
  SmackerMovieSpec spec = PlainMovie(4);
  // Frame 1: five entries change, the rest are skipped.
  std::array<uint8_t, 768> second = RampPalette(0);
  // 3 * i is the first of an entry's three components; the other two keep their ramp values.
  for (size_t i : {3u, 4u, 100u, 200u, 255u}) second[3 * i] = 1;
  spec.frames[1].palette = second;
  // Frame 2: a copy from 250 of 10 entries into entries 0-9 (only 250-255 exist), then 8 new colours.
  spec.frames[2].palette_entries = {{SmackerPaletteEntry::kCopy, 0, 0, 0, 10, 250},
                                    {SmackerPaletteEntry::kColour, 10, 20, 30}};
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  EXPECT_TRUE(file->palette_changed());
  EXPECT_EQ(file->palette(), Stretched(RampPalette(0)));
  EXPECT_EQ(file->palette()[3 * 1], qor::install::Stretch6(1));
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 1));
  EXPECT_EQ(file->palette(), Stretched(second));
  const std::array<uint8_t, 768> before = file->palette();
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 2));
  std::array<uint8_t, 768> expected = before;
  // Only entries 250 to 255 exist as sources, so six entries are copied, not ten.
  for (size_t i = 0; i < 6; ++i) std::copy_n(&before[3 * (250 + i)], 3, &expected[3 * i]);
  // Bytes 30 to 32 are entry 10. The copy moves the write position on by its full ten entries
  // although it could fill only six, so the new colour lands after them.
  expected[30] = qor::install::Stretch6(10);
  expected[31] = qor::install::Stretch6(20);
  expected[32] = qor::install::Stretch6(30);
  EXPECT_EQ(file->palette(), expected) << "entries 6-9 keep their colours";
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 3));
  // A frame without a palette clears the changed flag but keeps the colours.
  EXPECT_FALSE(file->palette_changed());
  EXPECT_EQ(file->palette(), expected);
}

TEST(SmackerDecoder, PaletteReadAheadIsAppliedOnceAndNotAgainByTheFrame) {
  SmackerMovieSpec spec = PlainMovie(2);
  // Skip entry 0, then entries 1 and 2 take entries 0 and 1: applied twice, entry 2 would hold entry 0.
  spec.frames[1].palette_entries = {{SmackerPaletteEntry::kSkip, 0, 0, 0, 1, 0},
                                    {SmackerPaletteEntry::kCopy, 0, 0, 0, 2, 0}};
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  const std::array<uint8_t, 768> first = file->palette();
  ASSERT_TRUE(DecodeSmackerPaletteAhead(*file, 1));
  EXPECT_EQ(file->palette_ahead_frame(), 1);
  std::array<uint8_t, 768> copied = first;
  // Six bytes are two entries: 1 and 2 take the old 0 and 1. The ranges overlap, so the decoder
  // must copy from the palette as it was before the frame; reading entries already written would
  // put entry 0 into entry 2 as well.
  std::copy_n(&first[0], 6, &copied[3]);
  EXPECT_EQ(file->palette(), copied);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 1));
  // The frame still reports the change although its colours were already applied ahead of it.
  EXPECT_TRUE(file->palette_changed());
  EXPECT_EQ(file->palette(), copied);
  // Decoding the frame uses up the read-ahead mark, and -1 means that none is pending.
  EXPECT_EQ(file->palette_ahead_frame(), -1);
  EXPECT_FALSE(DecodeSmackerPaletteAhead(*file, 2));
}

TEST(SmackerDecoder, AudioTracksDecodeToTheirPcm) {
  SmackerMovieSpec spec = PlainMovie(3);
  // The members are compressed, stereo, sixteen-bit and rate. Track 0 is raw, and tracks 1 to 4
  // cover the four compressed pairings of channels and sample size.
  spec.tracks[0] = SmackerTrackSpec{false, false, false, 11025};
  spec.tracks[1] = SmackerTrackSpec{true, true, true, 22050};
  spec.tracks[2] = SmackerTrackSpec{true, false, false, 8000};
  spec.tracks[3] = SmackerTrackSpec{true, true, false, 8000};
  spec.tracks[4] = SmackerTrackSpec{true, false, true, 8000};
  std::vector<int16_t> stereo;
  // The first channel climbs by 300 a step. The second rises by 889 and drops by 6111 at each
  // seventh step, so small and large differences of both signs are coded. All values stay within
  // 16 bits.
  for (int i = 0; i < 200; ++i) {
    stereo.push_back(static_cast<int16_t>(i * 300 - 30000));
    stereo.push_back(static_cast<int16_t>(-i * 111 + (i % 7) * 1000));
  }
  Bytes bytes8;
  for (int i = 0; i < 150; ++i) bytes8.push_back(static_cast<uint8_t>(128 + (i % 40) - 20));
  spec.frames[0].audio[0] = bytes8;
  spec.frames[0].audio[1] = qor::install::Pcm16(stereo);
  spec.frames[0].audio[2] = bytes8;
  spec.frames[0].audio[3] = bytes8;
  spec.frames[0].audio[4] = qor::install::Pcm16(std::vector<int16_t>(stereo.begin(), stereo.begin() + 99));
  // Two stereo pairs that end on the largest and the smallest 16-bit sample.
  spec.frames[2].audio[1] = qor::install::Pcm16({5, -5, 32767, -32768});
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->track(0).present, 1);
  EXPECT_EQ(file->track(0).compressed, 0);
  EXPECT_EQ(file->track(1).compressed, 1);
  EXPECT_EQ(file->track(1).stereo, 1);
  EXPECT_EQ(file->track(1).sixteen_bit, 1);
  EXPECT_EQ(file->track(1).sample_rate, 22050u);
  EXPECT_EQ(file->track(5).present, 0);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  for (int t = 0; t < 5; ++t) EXPECT_EQ(file->audio(t), spec.frames[0].audio[static_cast<size_t>(t)]) << t;
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 1));
  // Frame 1 carries no audio, so the samples of frame 0 must be gone from all seven tracks rather
  // than be handed out twice.
  for (int t = 0; t < 7; ++t) EXPECT_TRUE(file->audio(t).empty()) << t;
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 2));
  EXPECT_EQ(file->audio(1), spec.frames[2].audio[1]);
}

TEST(SmackerParser, ATrackIsPresentOnlyWithBothARateAndItsDataBit) {
  Bytes bytes = EncodeSmacker(PlainMovie(1));
  // The rate words start at byte 72 with 4 bytes a track, so track 3 has its word at 84.
  PutU32At(bytes, 72 + 4 * 3, 22050);                // a rate without the data-present bit
  PutU32At(bytes, 72 + 4 * 4, 0x40000000u);          // the bit without a rate
  PutU32At(bytes, 72 + 4 * 5, 0x40000000u | 11025);  // both
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->track(3).present, 0);
  // The rate is kept even for a track that does not count as present.
  EXPECT_EQ(file->track(3).sample_rate, 22050u);
  EXPECT_EQ(file->track(4).present, 0);
  EXPECT_EQ(file->track(5).present, 1);
}

TEST(SmackerDecoder, AnAudioChunkMayEndExactlyWhereTheFrameEnds) {
  SmackerMovieSpec spec;
  spec.tracks[0] = SmackerTrackSpec{false, false, false, 11025};
  spec.frames.resize(1);
  spec.frames[0].audio[0] = Bytes{1, 2, 3, 4};  // a 12-byte chunk: the whole frame
  spec.tree_block = Bytes{0, 0};                 // four absent trees: the video reads no bits
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_NE(file, nullptr);
  // Checks the premise: bytes left over after the chunk would mean that the chunk no longer ends
  // at the frame's end.
  ASSERT_EQ(file->frame_sizes()[0], 12u);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  EXPECT_EQ(file->audio(0), (Bytes{1, 2, 3, 4}));
}

TEST(SmackerDecoder, CompressedChunkWithoutDataGivesAnEmptyBuffer) {
  SmackerMovieSpec spec = PlainMovie(1);
  spec.tracks[1] = SmackerTrackSpec{true, true, true, 22050};
  spec.frames[0].absent_audio[1] = 400;
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  EXPECT_TRUE(file->audio(1).empty());
  EXPECT_EQ(file->frame_buffer(), spec.frames[0].pixels) << "the video after the chunk still decodes";
}

TEST(SmackerDecoder, TinyCompressedChunksWriteTheirBaseValuesOnlyInsideTheirSize) {
  // Base values are written low byte first and only as far as the stated size allows. Three bytes
  // of 16-bit stereo hold one whole base, 0x34 0x12, and a single byte left at 0, as a sample is
  // never half written. One byte of 8-bit stereo holds the first base and drops the second.
  const struct {
    bool stereo;
    bool sixteen;
    Bytes pcm;
    Bytes expected;
  } cases[] = {
      {false, true, {0x34}, {0}},
      {true, true, {0x34, 0x12, 0x56}, {0x34, 0x12, 0}},
      {false, false, {}, {}},
      {true, false, {0x90}, {0x90}},
      {true, true, {0x34, 0x12, 0x78, 0x56}, {0x34, 0x12, 0x78, 0x56}},
  };
  for (const auto& c : cases) {
    SmackerMovieSpec spec = PlainMovie(1);
    spec.tracks[0] = SmackerTrackSpec{true, c.stereo, c.sixteen, 8000};
    spec.frames[0].audio[0] = c.pcm;
    if (c.pcm.empty()) spec.frames[0].absent_audio[0] = 0;
    Bytes bytes = EncodeSmacker(spec);
    std::unique_ptr<SmackerFile> file = Open(bytes);
    ASSERT_NE(file, nullptr);
    if (c.pcm.empty()) continue;  // no chunk is written for no audio
    ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
    EXPECT_EQ(file->audio(0), c.expected) << c.stereo << c.sixteen << c.pcm.size();
  }
  // Unpacked size 0 with data present: an 8-bit mono chunk written by hand.
  SmackerMovieSpec spec = PlainMovie(1);
  spec.tracks[0] = SmackerTrackSpec{true, false, false, 8000};
  spec.frames[0].audio[0] = {0x42};
  Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> probe = Open(bytes);
  ASSERT_NE(probe, nullptr);
  // Finds the unpacked size of the frame's first audio chunk. Bit 0 of the frame type says that a
  // palette comes first, and the palette's first byte is its length in units of 4 bytes; the
  // chunk's own 4-byte length is then stepped over. A palette byte of 5 gives 5 * 4 + 4 = 24 bytes
  // from the frame's start.
  const size_t chunk = probe->frame_offsets()[0] + 4 + (probe->frame_types()[0] & 1 ? bytes[probe->frame_offsets()[0]] * 4 : 0);
  PutU32At(bytes, chunk, 0);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  EXPECT_TRUE(file->audio(0).empty());
}

TEST(SmackerDecoder, BadAudioChunkLengthsFailTheFrame) {
  SmackerMovieSpec spec = PlainMovie(2);
  spec.tracks[0] = SmackerTrackSpec{false, false, false, 11025};
  spec.frames[1].audio[0] = Bytes(40, 0x80);
  const Bytes good = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> probe = Open(good);
  // This takes the first bytes of frame 1 to be the audio chunk's length, which holds only while
  // that frame has no palette.
  const size_t chunk = probe->frame_offsets()[1];
  // The length counts its own 4 bytes, so 0 and 3 are too small to be real, while 0x10000 runs
  // past the end of the frame.
  for (uint32_t length : {0u, 3u, 0x10000u}) {
    Bytes bytes = good;
    PutU32At(bytes, chunk, length);
    std::unique_ptr<SmackerFile> file = Open(bytes);
    ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
    EXPECT_FALSE(DecodeSmackerFrameData(*file, 1)) << length;
    // A failed frame must not move the decode position: frame 0 stays the last one decoded.
    EXPECT_EQ(file->last_decoded(), 0);
  }
  EXPECT_FALSE(DecodeSmackerFrameData(*probe, 2));
}

TEST(SmackerDecoder, SeekingDecodesFromTheKeyFrameAndToFrameZeroDecodesNothing) {
  SmackerMovieSpec spec = PlainMovie(6);
  // A key frame in mid-movie gives the seeks below a nearer starting point than frame 0.
  spec.frames[3].key = true;
  spec.frames[3].pixels = MixedPicture(spec.width, spec.height, 40);
  const Bytes bytes = EncodeSmacker(spec);
  std::unique_ptr<SmackerFile> file = Open(bytes);
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 0));
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 1));
  const std::vector<uint8_t> after_one = file->frame_buffer();
  // Seeking to n leaves n as the next frame to decode, so last_decoded() becomes n - 1. After
  // frame 1, frame 2 is already next and there is nothing to do.
  EXPECT_TRUE(file->SeekFrame(2)) << "already next";
  EXPECT_EQ(file->last_decoded(), 1);
  EXPECT_TRUE(file->SeekFrame(0));
  EXPECT_EQ(file->last_decoded(), -1);
  EXPECT_EQ(file->frame_buffer(), after_one) << "nothing was decoded";
  EXPECT_TRUE(file->SeekFrame(5));
  EXPECT_EQ(file->last_decoded(), 4) << "frames 3 and 4 decoded from the key frame";
  ASSERT_TRUE(DecodeSmackerFrameData(*file, 5));
  // Frame 5 is expected to show the picture of frame 4, which is there only if the seek really
  // decoded frame 4.
  EXPECT_EQ(file->frame_buffer(), spec.frames[4].pixels);
  EXPECT_TRUE(file->SeekFrame(3));
  EXPECT_EQ(file->last_decoded(), 2) << "a key frame itself is next at once";
  // Six frames are numbered 0 to 5, so 6 is one past the last.
  EXPECT_FALSE(file->SeekFrame(6));
}

TEST(SmackerDecoder, OpensFromAFileOnDisk) {
  qor::test::TempDir dir;
  const Bytes bytes = EncodeSmacker(PlainMovie(2));
  ASSERT_LT(bytes.size(), 10000u);
  const std::string path = dir.Write("movie.smk", bytes);
  std::unique_ptr<SmackerFile> file = OpenSmackerFile(path);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->width(), 64u);
  EXPECT_EQ(file->height(), 48u);
  // Asks for frame 1 without decoding frame 0 first; only success is checked, not the picture.
  EXPECT_TRUE(DecodeSmackerFrameData(*file, 1));
}

}  // namespace
}  // namespace qor::media
