/*
 * Exercises the cutter that turns a received byte stream into LAN frames. Bytes go in either
 * through Append, which copies them, or through ReadRoom followed by Commit, which lets a read
 * write straight into the cutter's memory. Cut then moves the whole frames into a queue and adds
 * their sizes, 16-byte headers included, to a byte counter. The caller owns the queue and the
 * counter and passes both again to the next Cut, so the receive limit covers what earlier calls
 * left queued.
 */
#include "net/lan_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <span>

namespace qor::net {
namespace {

// The limit counts header and payload, here 16 + 10 = 26 bytes. With the limit less 26 queued the
// frame fills the queue exactly and is cut. With the limit less 25 it would end one byte over, so
// it stays unread and the counter keeps its value.
TEST(LanFrameCutterTest, AFrameThatWouldPassTheReceiveLimitStaysUncutAndOneThatFitsIsCut) {
  const Bytes frame = EncodeLanFrame(4, Bytes(10, 0xAB));
  ASSERT_EQ(frame.size(), 26u);
  // Whole in one read, and split after 20 bytes, so that the payload is completed in the frame's own buffer.
  for (const size_t first_piece : {size_t{26}, size_t{20}}) {
    for (const uint64_t queued : {kMaxLanQueuedBytes - 25, kMaxLanQueuedBytes - 26}) {
      SCOPED_TRACE(testing::Message() << first_piece << " then the rest, " << queued << " queued");
      LanFrameCutter cutter;
      std::deque<LanFrame> queue;
      uint64_t bytes = queued;
      cutter.Append(frame.data(), first_piece);
      if (first_piece < frame.size()) {
        // Twenty bytes are the header and four payload bytes. Unread still counts all of them,
        // because a frame counts as unread until it is queued whole.
        ASSERT_EQ(cutter.Cut(queue, bytes), LanCutResult::kWaiting);
        EXPECT_EQ(cutter.Unread(), first_piece);
        cutter.Append(frame.data() + first_piece, frame.size() - first_piece);
      }
      const bool fits = queued + 26 <= kMaxLanQueuedBytes;
      EXPECT_EQ(cutter.Cut(queue, bytes), fits ? LanCutResult::kWaiting : LanCutResult::kQueueFull);
      ASSERT_EQ(queue.size(), fits ? 1u : 0u);
      EXPECT_EQ(bytes, fits ? kMaxLanQueuedBytes : queued);
      EXPECT_EQ(cutter.Unread(), fits ? 0u : 26u);
      if (fits) {
        EXPECT_EQ(queue[0].payload, Bytes(10, 0xAB));
      }
    }
  }
}

TEST(LanFrameCutterTest, CutsWholeFramesByteByByteAndKeepsThePartialTail) {
  Bytes stream;
  for (uint32_t type = 0; type < 5000; ++type) {
    // Payload lengths run from 0 to 39 and start over, so empty frames occur throughout the
    // stream.
    const Bytes frame = EncodeLanFrame(type, Bytes(type % 40, static_cast<uint8_t>(type)));
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  LanFrameCutter cutter;
  std::deque<LanFrame> queue;
  uint64_t bytes = 0;
  // Pieces of 7 bytes: headers and payloads split everywhere, and the compaction after 64 KiB runs.
  for (size_t at = 0; at < stream.size(); at += 7) {
    const size_t piece = std::min<size_t>(7, stream.size() - at);
    // The stream has 5000 * 16 + 125 * 780 = 177500 bytes, so the last piece is a single byte and
    // the min keeps the read inside the stream.
    cutter.Append(stream.data() + at, piece);
    // kWaiting means that no whole frame is left to cut. It is returned whether or not this call
    // queued one.
    ASSERT_EQ(cutter.Cut(queue, bytes), LanCutResult::kWaiting);
  }
  ASSERT_EQ(queue.size(), 5000u);
  EXPECT_EQ(bytes, stream.size());
  for (uint32_t type = 0; type < 5000; ++type) {
    ASSERT_EQ(queue[type].type, type);
    ASSERT_EQ(queue[type].payload, Bytes(type % 40, static_cast<uint8_t>(type)));
  }
  EXPECT_EQ(cutter.Unread(), 0u);
}

TEST(LanFrameCutterTest, AnEmptyPayloadIsAFrameAndABadHeaderBehindGoodFramesStopsTheCut) {
  Bytes stream = EncodeLanFrame(1, {});
  const Bytes second = EncodeLanFrame(2, Bytes(3, 1));
  stream.insert(stream.end(), second.begin(), second.end());
  Bytes bad = EncodeLanFrame(3, {});
  bad[7] = 2;  // version 2
  stream.insert(stream.end(), bad.begin(), bad.end());
  LanFrameCutter cutter;
  std::deque<LanFrame> queue;
  uint64_t bytes = 0;
  cutter.Append(stream.data(), stream.size());
  // The cut stops at the bad header, but the two frames before it stay queued and counted, 16 and
  // 19 bytes.
  EXPECT_EQ(cutter.Cut(queue, bytes), LanCutResult::kInvalid);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_TRUE(queue[0].payload.empty());
  EXPECT_EQ(queue[1].type, 2u);
  EXPECT_EQ(bytes, 16u + 19u);
}

TEST(LanFrameCutterTest, AReadIntoTheRoomOfALargeFrameLandsInTheFramesOwnPayloadWithoutACopy) {
  Bytes stream = EncodeLanFrame(6, Bytes(3000, 0));
  // Neighbouring payload bytes differ, so a piece that lands in the wrong place fails the
  // comparison at the end.
  for (size_t i = 16; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7);
  const Bytes next = EncodeLanFrame(8, Bytes(2, 0xCD));
  stream.insert(stream.end(), next.begin(), next.end());
  LanFrameCutter cutter;
  std::deque<LanFrame> queue;
  uint64_t bytes = 0;
  // The header and five payload bytes come in one read into the receive buffer.
  std::span<uint8_t> room = cutter.ReadRoom(21);
  ASSERT_EQ(room.size(), 21u);
  std::copy(stream.begin(), stream.begin() + 21, room.begin());
  cutter.Commit(21);
  // This Cut has to come before the next ReadRoom: it takes the header, and from then on the
  // payload has a buffer of its own that rooms can point into.
  ASSERT_EQ(cutter.Cut(queue, bytes), LanCutResult::kWaiting);
  size_t at = 21;
  // The next rooms are the payload's rest, one after the other in the same buffer; a read that returns
  // short or nothing keeps only what it wrote.
  room = cutter.ReadRoom(1000);
  ASSERT_EQ(room.size(), 1000u);
  uint8_t* const first_room = room.data();
  std::copy(stream.begin() + static_cast<ptrdiff_t>(at), stream.begin() + static_cast<ptrdiff_t>(at + 600), room.begin());
  cutter.Commit(600);
  at += 600;
  EXPECT_EQ(cutter.Unread(), at);
  cutter.ReadRoom(50);
  cutter.Commit(0);
  EXPECT_EQ(cutter.Unread(), at);
  room = cutter.ReadRoom(100000);
  // The room ends with the frame, 3016 - 621 = 2395 bytes, although 100000 were asked for. A read
  // can therefore not run into the next frame.
  ASSERT_EQ(room.size(), stream.size() - next.size() - at);
  EXPECT_EQ(room.data(), first_room + 600);
  std::copy(stream.begin() + static_cast<ptrdiff_t>(at), stream.end() - static_cast<ptrdiff_t>(next.size()), room.begin());
  cutter.Commit(room.size());
  at += room.size();
  // The frame is whole: the following bytes go to the receive buffer again.
  room = cutter.ReadRoom(100000);
  EXPECT_EQ(room.size(), 65536u);
  std::copy(next.begin(), next.end(), room.begin());
  cutter.Commit(next.size());
  ASSERT_EQ(cutter.Cut(queue, bytes), LanCutResult::kWaiting);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].type, 6u);
  // The five bytes that came with the header sit in front of the first room, which shows that the
  // buffer was not moved or replaced on the way.
  EXPECT_EQ(queue[0].payload.data(), first_room - 5);
  EXPECT_TRUE(std::equal(queue[0].payload.begin(), queue[0].payload.end(), stream.begin() + 16));
  EXPECT_EQ(queue[0].payload.size(), 3000u);
  EXPECT_EQ(queue[1].payload, Bytes(2, 0xCD));
  EXPECT_EQ(bytes, stream.size());
  EXPECT_EQ(cutter.Unread(), 0u);
}

TEST(LanFrameCutterTest, AHeaderAloneHoldsAtMostOneMebibyteAndThePayloadGrowsWithTheBytesThatCome) {
  // A header announcing the largest payload, then the payload in reads of 64 KiB: what the cutter holds
  // stays within 1 MiB or twice what came, and the frame is whole at the end.
  const size_t length = static_cast<size_t>(kMaxLanPayload);
  Bytes header = EncodeLanFrame(7, {});
  // The header carries the payload length in bytes 12 to 15, highest byte first. Patching an empty
  // frame announces the largest payload without building one.
  header[12] = static_cast<uint8_t>(length >> 24);
  header[13] = static_cast<uint8_t>(length >> 16);
  header[14] = static_cast<uint8_t>(length >> 8);
  header[15] = static_cast<uint8_t>(length);
  LanFrameCutter cutter;
  std::deque<LanFrame> queue;
  uint64_t bytes = 0;
  cutter.Append(header.data(), header.size());
  ASSERT_EQ(cutter.Cut(queue, bytes), LanCutResult::kWaiting);
  EXPECT_LE(cutter.PendingCapacity(), size_t{0x100000});
  size_t filled = 0;
  size_t most_held = 0;
  while (filled < length) {
    const std::span<uint8_t> room = cutter.ReadRoom(65536);
    ASSERT_FALSE(room.empty());
    // Each read is filled with the number of its 64 KiB block, cut to eight bits, so the first and
    // last payload bytes show that the blocks kept their places.
    std::fill(room.begin(), room.end(), static_cast<uint8_t>(filled >> 16));
    cutter.Commit(room.size());
    filled += room.size();
    most_held = std::max(most_held, cutter.PendingCapacity());
    ASSERT_LE(cutter.PendingCapacity(), std::max(size_t{0x100000}, 2 * filled)) << filled << " bytes in";
  }
  // Growth stops exactly at the announced length and does not overshoot it by doubling.
  EXPECT_EQ(most_held, length);
  ASSERT_EQ(cutter.Cut(queue, bytes), LanCutResult::kWaiting);
  ASSERT_EQ(queue.size(), 1u);
  ASSERT_EQ(queue[0].payload.size(), length);
  EXPECT_EQ(queue[0].payload[0], 0);
  EXPECT_EQ(queue[0].payload[length - 1], static_cast<uint8_t>((length - 1) >> 16));
  EXPECT_EQ(bytes, uint64_t{length} + 16);
  // A copied piece grows the payload the same way.
  LanFrameCutter copied;
  copied.Append(header.data(), header.size());
  ASSERT_EQ(copied.Cut(queue, bytes), LanCutResult::kWaiting);
  const Bytes piece(3 * 0x100000, 0x5A);
  copied.Append(piece.data(), piece.size());
  // Three mebibytes in one Append must fit at once, yet at most six may be held.
  EXPECT_GE(copied.PendingCapacity(), piece.size());
  EXPECT_LE(copied.PendingCapacity(), 2 * piece.size());
  EXPECT_EQ(copied.Unread(), 16 + piece.size());
}

}  // namespace
}  // namespace qor::net
