/*
 * Checks a context of six 32-bit fields: its defaults, the flags looked up by side number,
 * copying, and its stream and checksum forms. What Write puts into a memory stream goes back
 * through Read, and a checksum fed from the fields must equal one over the 24 written bytes, so
 * field order and width have to agree in both. Each test builds its own contexts and shares
 * nothing with the others.
 */
#include "core/base/notify_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {
namespace {

TEST(NotifyContextTest, DefaultsAndSides) {
  NotifyContext ctx;
  EXPECT_EQ(ctx.syncMode, 1);
  EXPECT_EQ(ctx.visibleSides, 1);
  EXPECT_EQ(ctx.causeSerial, 0);
  EXPECT_EQ(ctx.causeCode, 0);
  ctx.notifySide2 = 0;
  EXPECT_EQ(ctx.NotifiesSide(1), 1);
  EXPECT_EQ(ctx.NotifiesSide(2), 0);
  EXPECT_EQ(ctx.NotifiesSide(0), 0);
  EXPECT_EQ(ctx.NotifiesSide(3), 0);
  // Setting side 3 or 0 changes nothing, just as reading them gives 0.
  ctx.SetNotifiesSide(3, 0);
  ctx.SetNotifiesSide(0, 0);
  EXPECT_EQ(ctx.notifySide1, 1);
  ctx.SetNotifiesSide(1, 0);
  ctx.SetNotifiesSide(2, 7);
  EXPECT_EQ(ctx.notifySide1, 0);
  EXPECT_EQ(ctx.NotifiesSide(2), 7);
}

TEST(NotifyContextTest, CopyAndAssign) {
  NotifyContext source;
  source.syncMode = 2;
  source.causeSerial = 17;
  source.causeCode = 0x201;
  NotifyContext copy;
  copy.CopyConstruct(source);
  EXPECT_EQ(copy.causeSerial, 17);
  NotifyContext other;
  EXPECT_EQ(&other.Assign(source), &other);
  EXPECT_EQ(other.syncMode, 2);
  EXPECT_EQ(other.causeCode, 0x201);
  other.Assign(other);
  EXPECT_EQ(other.causeCode, 0x201);
}

TEST(NotifyContextTest, StreamFormIsSixWordsAndTheChecksumMatchesIt) {
  io::MemoryWriter writer(64);
  EXPECT_EQ(NotifyContext().Write(writer), 1);
  const auto bytes = writer.GetBytes();
  ASSERT_EQ(bytes.size(), 24u);
  const std::vector<uint8_t> expected = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

  NotifyContext changed;
  changed.visibleSides = 3;
  changed.causeSerial = -5;
  io::MemoryWriter out(64);
  changed.Write(out);
  NotifyContext back;
  io::MemoryReader reader(out.GetBytes());
  EXPECT_EQ(back.Read(reader), 1);
  EXPECT_EQ(back.visibleSides, 3);
  EXPECT_EQ(back.causeSerial, -5);

  Crc32 fed;
  changed.AddToCrc(fed);
  Crc32 raw;
  raw.AddBytes(out.GetBytes().data(), 24);
  EXPECT_EQ(fed.Value(), raw.Value());
}

TEST(NotifyContextTest, ShortReadShowsInTheStream) {
  // Two whole words and half of the third: the first two reach syncMode and visibleSides, and the
  // stream is no longer good. Fields can thus be partly new after a failed read, so test the
  // stream before using them.
  const uint8_t bytes[10] = {2, 0, 0, 0, 3, 0, 0, 0, 1, 0};
  NotifyContext ctx;
  io::MemoryReader reader(bytes, sizeof bytes);
  ctx.Read(reader);
  EXPECT_EQ(io::IsStreamGood(reader), 0);
  EXPECT_EQ(ctx.syncMode, 2);
  EXPECT_EQ(ctx.visibleSides, 3);
}

}  // namespace
}  // namespace qor
