// Tests of the facility request lines: order, ownership, stale matching and the saved form.
#include "world/facility_request_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/save_stream.h"

namespace qor {
namespace {

// Checks a first-in, first-out line of facility requests by pushing entries, popping them and
// passing the line through its saved form. The line owns its entries: Push takes over the pointer
// and Pop hands it back. In the saved bytes an 8-byte head, whose second half is the entry count,
// comes before the entries, and a load replaces whatever the line held.
constexpr ObjectKey kRefinery = ObjectKey::Make(0x2d, 7);
constexpr ObjectKey kYard = ObjectKey::Make(0x2a, 9);

std::vector<uint8_t> SavedQueue(const FacilityRequestQueue& queue) {
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(queue.Write(writer), 1);
  return std::vector<uint8_t>(writer.GetBytes().begin(), writer.GetBytes().end());
}

TEST(FacilityRequestQueueTest, NewRequestAndQueueDefaults) {
  FacilityRequest request;
  EXPECT_EQ(request.valid, 1);
  EXPECT_FALSE(request.facility.IsValid());
  EXPECT_EQ(request.stamp, 0);
  FacilityRequestQueue queue;
  EXPECT_EQ(queue.GetStatus(), 1);
  EXPECT_EQ(queue.Size(), 0u);
}

TEST(FacilityRequestQueueTest, PopsInArrivalOrderAndEmptyPopIsNull) {
  FacilityRequestQueue queue;
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_EQ(queue.Size(), 0u);
  std::unique_ptr<FacilityRequest> empty;
  // A null entry is refused with 0 and takes no place in the line; otherwise the first Pop below
  // would return it instead of kRefinery.
  EXPECT_EQ(queue.Push(empty), 0);
  auto first = std::make_unique<FacilityRequest>(kRefinery, 3);
  EXPECT_EQ(queue.Push(first), 1);
  EXPECT_EQ(first, nullptr);  // ownership moved into the line
  EXPECT_EQ(queue.Push(std::make_unique<FacilityRequest>(kYard, 5)), 1);
  auto out = queue.Pop();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->facility, kRefinery);
  EXPECT_EQ(queue.Pop()->facility, kYard);
  EXPECT_EQ(queue.Pop(), nullptr);
}

// With stamps 3, 4 and 4 queued for one facility, stamp 3 matches once and stamp 4 twice, while
// the same stamp under another key matches nothing.
TEST(FacilityRequestQueueTest, CountMatchingNeedsKeyAndStamp) {
  FacilityRequestQueue queue;
  queue.Push(std::make_unique<FacilityRequest>(kRefinery, 3));
  queue.Push(std::make_unique<FacilityRequest>(kRefinery, 4));
  queue.Push(std::make_unique<FacilityRequest>(kRefinery, 4));
  EXPECT_EQ(queue.CountMatching(FacilityRequest(kRefinery, 3)), 1);
  EXPECT_EQ(queue.CountMatching(FacilityRequest(kRefinery, 4)), 2);
  EXPECT_EQ(queue.CountMatching(FacilityRequest(kYard, 3)), 0);
}

TEST(FacilityRequestQueueTest, SavedFormIsTwelveBytesPerEntryAndRoundTrips) {
  FacilityRequestQueue queue;
  queue.Push(std::make_unique<FacilityRequest>(kRefinery, 3));
  // The negative stamp shows that the sign survives the round trip.
  queue.Push(std::make_unique<FacilityRequest>(kYard, -2));
  std::vector<uint8_t> bytes = SavedQueue(queue);
  ASSERT_EQ(bytes.size(), 8u + 2 * 12u);
  FacilityRequestQueue loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Read(reader), 1);
  ASSERT_EQ(loaded.Size(), 2u);
  EXPECT_EQ(loaded.At(1)->facility, kYard);
  EXPECT_EQ(loaded.At(1)->stamp, -2);
  EXPECT_EQ(SavedQueue(loaded), bytes);
  Crc32 a, b;
  queue.AddToCrc(a);
  loaded.AddToCrc(b);
  EXPECT_EQ(a.Value(), b.Value());
  // Dropping one entry must change the sum, which shows that the checksum depends on what the line
  // holds.
  loaded.Pop();
  Crc32 c;
  loaded.AddToCrc(c);
  EXPECT_NE(a.Value(), c.Value());
}

TEST(FacilityRequestQueueTest, BadCountsFailTheLoad) {
  FacilityRequestQueue queue;
  queue.Push(std::make_unique<FacilityRequest>(kRefinery, 3));
  queue.Push(std::make_unique<FacilityRequest>(kYard, 4));
  std::vector<uint8_t> bytes = SavedQueue(queue);
  struct Case {
    const char* what;
    uint32_t count;
    size_t keep;
    uint32_t entries_after;
  };
  // The two entries make 32 bytes. Cut to 30, the first entry (bytes 8 to 19) is whole and stays,
  // and the second fails. Cut to 6, the count itself is incomplete. The huge count leaves nothing,
  // although two entries could have been read.
  const Case cases[] = {
      {"count beyond the entries present", 3, bytes.size(), 2},
      {"entry cut short", 2, bytes.size() - 2, 1},
      {"hostile count", 0xFFFFFFF0u, bytes.size(), 0},
      {"no count at all", 2, 6, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = bytes;
    // Overwrites bytes 4 to 7, the entry count, low byte first.
    for (int i = 0; i < 4; ++i) data[4 + i] = static_cast<uint8_t>(c.count >> (8 * i));
    data.resize(c.keep);
    FacilityRequestQueue loaded;
    loaded.Push(std::make_unique<FacilityRequest>(kYard, 99));  // cleared by the load
    io::MemoryReader reader(data.data(), data.size());
    EXPECT_EQ(loaded.Read(reader), 0) << c.what;
    EXPECT_EQ(loaded.Size(), c.entries_after) << c.what;
  }
}

}  // namespace
}  // namespace qor
