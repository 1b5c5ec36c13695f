// The command base: the cause stamp an order gives its commands, and the saved and checksum forms.
#include "sim/command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/notify_context.h"
#include "core/base/save_stream.h"

namespace qor {
namespace {

// The smallest command: the concrete kinds add their own checks and effects.
class PlainCommand : public Command {
 public:
  static constexpr int32_t kTypeId = 0x201;
  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<PlainCommand>(*this); }
  int32_t Validate(CheckResult* out) override {
    out->SetAccepted();
    return 1;
  }
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override { return 0; }
  int32_t TypeId() const override { return kTypeId; }
};

// Fixes all the fields but the serial, so the tests vary only what decides whether a cause is
// stamped.
OrderOrigin Origin(int32_t serial) {
  OrderOrigin origin;
  origin.side = 2;
  origin.serial = serial;
  origin.targetKey = ObjectKey(0x90000104);
  origin.orderTypeId = 0x201;
  return origin;
}

TEST(CommandTest, TheCauseIsStampedOnlyForAnOrdersSerial) {
  NotifyContext context;
  // Starting values that differ from the serial 17 and type 0x201 used below, so an overwrite
  // shows.
  context.causeSerial = 3;
  context.causeCode = 9;
  PlainCommand unordered;
  unordered.SetContext(context);
  // Serial 0 stands for no order: StampCause must leave the 3 and 9 already in the context.
  unordered.SetOrigin(Origin(0));
  unordered.StampCause();
  EXPECT_EQ(unordered.GetContext().causeSerial, 3);
  EXPECT_EQ(unordered.GetContext().causeCode, 9);

  PlainCommand ordered;
  ordered.SetContext(context);
  ordered.SetOrigin(Origin(17));
  ordered.StampCause();
  EXPECT_EQ(ordered.GetContext().causeSerial, 17);
  EXPECT_EQ(ordered.GetContext().causeCode, 0x201);
  // Stamping replaces the serial and code but keeps the rest of the context it was given, here the
  // sync mode.
  EXPECT_EQ(ordered.GetContext().syncMode, context.syncMode);
}

TEST(CommandTest, TheOriginFollowsTheHeadInTheSavedAndChecksumForms) {
  PlainCommand command;
  command.SetTarget(ObjectKey(0x08000500));
  command.SetSpare(4);
  command.SetOrigin(Origin(17));
  // Stamped before saving, so the cause code checked on the loaded copy has travelled through the
  // stream.
  command.StampCause();
  io::MemoryWriter writer(1 << 12);
  ASSERT_EQ(command.Save(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  // Thirteen 4-byte words, 52 bytes; nine precede the origin, which therefore starts at byte 36.
  ASSERT_EQ(bytes.size(), 4u * (3 + 6 + 4));
  // The origin's four words come last: side, serial, target key, order type.
  const uint8_t* origin = bytes.data() + 4 * 9;
  EXPECT_EQ(origin[0], 2);
  EXPECT_EQ(origin[4], 17);
  // Words are stored low byte first, so the key 0x90000104 has its top byte, 0x90, at offset 3.
  EXPECT_EQ(origin[8 + 3], 0x90);
  EXPECT_EQ(origin[12] | (origin[13] << 8), 0x201);

  PlainCommand copy;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy.GetOrigin().serial, 17);
  EXPECT_EQ(copy.GetOrigin().targetKey, ObjectKey(0x90000104));
  EXPECT_EQ(copy.GetContext().causeCode, 0x201);

  Crc32 saved;
  saved.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Crc32 fed;
  // Feeding the loaded copy, not the original, also shows that loading restored what the checksum
  // covers; Save and Checksum must keep the same fields in the same order.
  copy.Checksum(fed);
  EXPECT_EQ(fed.Value(), saved.Value());
}

}  // namespace
}  // namespace qor
