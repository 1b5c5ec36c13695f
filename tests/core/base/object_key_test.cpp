// Object keys: null value, type and instance split, order, byte and checksum forms, fixed character keys.
#include "core/base/object_key.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {
namespace {

// Pins down the 32-bit key word: the type code sits in the top 8 bits and the instance in the low
// 24. Building, splitting, ordering, streaming and checksumming are all checked against literal
// words, so a change of layout shows at once. Two kinds of key share the layout but differ in
// their empty value, 2 for one and 0 for the other, and must not be mixed. The later cases use
// whole keys or type codes to test membership in fixed lists and ranges.
std::vector<uint8_t> BytesOf(ObjectKey key) {
  io::MemoryWriter writer(64);
  EXPECT_EQ(key.Write(writer), 1);
  auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

TEST(ObjectKeyTest, NullKeyIsTwoAndZeroIsValid) {
  ObjectKey key;
  EXPECT_EQ(key.Value(), 2u);
  EXPECT_FALSE(key.IsValid());
  EXPECT_EQ(key.GetIfValid(), nullptr);

  ObjectKey made = ObjectKey::Make(0x14, 5);
  ASSERT_TRUE(made.IsValid());
  // The answer points at the key itself, not at a copy, so it is usable only as long as that key
  // lives.
  EXPECT_EQ(made.GetIfValid(), &made);
  EXPECT_EQ(made.InitNull().Value(), 2u);
  EXPECT_FALSE(made.IsValid());

  // Zero is an ordinary valid word for this kind of key; the null mark is 2.
  ObjectKey zero(0);
  EXPECT_TRUE(zero.IsValid());
  zero.SetNull();
  EXPECT_EQ(zero, ObjectKey::Null());

  ObjectKey target;
  EXPECT_EQ(target.Assign(kTarvoKey).Value(), 0x32000242u);
}

TEST(ObjectKeyTest, MakeSplitsTypeAndInstance) {
  struct Case {
    uint32_t type, instance, value, type_out, instance_out;
  };
  // The value is the type shifted up by 24 bits plus the instance: 0x14 and 5 give 0x14000005.
  // Instance 0 is allowed here, although the key sets refuse to file such a key.
  const Case cases[] = {
      {0x14, 5, 0x14000005u, 0x14, 5},
      {0x14, (1u << 24) + 5, 0x14000005u, 0x14, 5},  // instance cut to 24 bits
      {0x32, 578, 0x32000242u, 0x32, 578},
      {0xFA, 0xFFFFFF, 0xFAFFFFFFu, 0xFA, 0xFFFFFF},
      {0x90, 0, 0x90000000u, 0x90, 0},
  };
  for (const Case& c : cases) {
    ObjectKey key = ObjectKey::Make(c.type, c.instance);
    EXPECT_EQ(key.Value(), c.value);
    EXPECT_EQ(key.GetTypeCode(), c.type_out);
    EXPECT_EQ(key.GetInstance(), c.instance_out);
  }
}

TEST(ObjectKeyTest, OrdersAsUnsignedWords) {
  // Type codes from 0x80 up must not sort as negative.
  EXPECT_LT(ObjectKey::Make(0x14, 0xFFFFFF), ObjectKey::Make(0x90, 1));
  EXPECT_LT(ObjectKey::Make(0x14, 1), ObjectKey::Make(0x14, 2));
  // Read as signed, the right-hand word would be the smallest of all and the order would turn
  // round.
  EXPECT_LT(ObjectKey(0x7FFFFFFFu), ObjectKey(0x80000000u));
}

TEST(ObjectKeyTest, StreamFormIsLittleEndianAndRoundTrips) {
  EXPECT_EQ(BytesOf(kTarvoKey), (std::vector<uint8_t>{0x42, 0x02, 0x00, 0x32}));

  const uint8_t bytes[] = {0x05, 0x00, 0x00, 0x90};
  io::MemoryReader reader(bytes, sizeof bytes);
  ObjectKey key;
  EXPECT_EQ(key.Read(reader), 1);
  EXPECT_EQ(key, ObjectKey::Make(0x90, 5));
  // Taking exactly the last four bytes leaves the stream good; running out is reported only when
  // bytes are lacking.
  EXPECT_TRUE(reader.Stream().good());
}

TEST(ObjectKeyTest, ShortReadAnswersOneButFailsTheStream) {
  const uint8_t bytes[] = {0x05, 0x00};
  io::MemoryReader reader(bytes, sizeof bytes);
  ObjectKey key;
  // The answer is 1 even though two of the four bytes are missing, so a caller has to look at the
  // stream state to learn of the failure.
  EXPECT_EQ(key.Read(reader), 1);
  EXPECT_TRUE(reader.Stream().rdstate() & io::ios::failbit);
  EXPECT_FALSE(key.IsValid());  // left as it was
}

TEST(ObjectKeyTest, ChecksumEqualsChecksumOfStreamForm) {
  Crc32 by_key;
  // The key must enter the checksum as its little-endian bytes, so that summing a key and summing
  // its written form agree.
  EXPECT_EQ(kTarvoKey.AddToCrc(by_key), 1);
  Crc32 by_bytes;
  const uint8_t bytes[] = {0x42, 0x02, 0x00, 0x32};
  by_bytes.AddBytes(bytes, 4);
  EXPECT_EQ(by_key.Value(), by_bytes.Value());
}

TEST(ObjectKeyTest, TypeKeyEmptyValueIsZero) {
  TypeKey none;
  EXPECT_FALSE(none.IsSet());
  EXPECT_EQ(none.GetIfSet(), nullptr);
  // The same word read as an object key would count as valid.
  EXPECT_TRUE(ObjectKey(none.Value()).IsValid());

  TypeKey mine = TypeKey::Make(0x2C, 0x1000001);
  // The instance is cut to 24 bits here too: 0x1000001 becomes 1.
  EXPECT_EQ(mine.Value(), 0x2C000001u);
  EXPECT_EQ(mine.GetTypeCode(), 0x2Cu);
  EXPECT_EQ(mine.GetIfSet(), &mine);
}

TEST(ObjectKeyTest, CharacterKeyPredicates) {
  struct Case {
    uint32_t key;
    bool major, leader;
  };
  // The whole word has to match. 0x38000240 has a listed instance under another type, and
  // 0x30000241 pairs a listed type with the instance of a different character; both are refused.
  const Case cases[] = {
      {0x30000240u, true, true},  {0x31000241u, true, false}, {0x32000242u, true, true},
      {0x33000243u, true, false}, {0x34000280u, true, true},  {0x35000281u, true, true},
      {0x38000240u, false, false}, {0x30000241u, false, false}, {2u, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMajorCharacterKey(c.key), c.major) << std::hex << c.key;
    EXPECT_EQ(IsLeaderCharacterKey(c.key), c.leader) << std::hex << c.key;
  }
}

TEST(ObjectKeyTest, TypeRangesAreHalfOpen) {
  EXPECT_TRUE(type_range::kSystems.Contains(type_code::kSystemType92));
  EXPECT_FALSE(type_range::kSystems.Contains(type_code::kRoleContainer));
  // A whole key can be asked about as well as a bare type code.
  EXPECT_TRUE(type_range::kCharacters.Contains(kImsaKey));
  EXPECT_TRUE(type_range::kSpecialForces.Contains(type_code::kSpecialForces));
  EXPECT_FALSE(type_range::kFleets.Contains(type_code::kTroopReg));
  EXPECT_TRUE(type_range::kMissions.Contains(type_code::kMissionPickup));
  // Ships and stations: 0x14 to 0x1B, neither the regiments below nor the squadrons above.
  for (uint32_t code = 0x12; code < 0x1E; ++code) {
    EXPECT_EQ(type_range::kShipsAndStations.Contains(code), code >= 0x14 && code <= 0x1B) << std::hex << code;
  }
}

TEST(ObjectKeyTest, AMessageIdBelongsToTheSideWhoseRangeHoldsIt) {
  constexpr uint32_t kFirst = type_range::kSide2FirstMessageId;
  const struct {
    uint32_t id;
    int32_t side;
  } cases[] = {
      {0, 0},          {1, 1},          {kFirst - 1, 1}, {kFirst, 2}, {kFirst + kFirst - 2, 2},
      {kFirst + kFirst - 1, 0}, {0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(type_range::SideOfMessageId(c.id), c.side) << c.id;
  EXPECT_EQ(type_range::FirstMessageIdOf(1), 1u);
  EXPECT_EQ(type_range::FirstMessageIdOf(2), kFirst);
  // There is no third side, and 0 is itself an id that belongs to no side.
  EXPECT_EQ(type_range::FirstMessageIdOf(3), 0u);
}

}  // namespace
}  // namespace qor
