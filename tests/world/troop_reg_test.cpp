// Troop regiments: the blockade-running roll, WithdrawPercent, their order set, notices and the saved form.
#include "world/troop_reg.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "core/base/order_origin.h"
#include "support/saved_form.h"
#include "support/synthetic_forces.h"
#include "support/test_notify_context.h"

namespace qor {
namespace {

using test::ForcesFixture;
namespace forces = test::forces;

using ::qor::test::kCtx;

// A seed whose first percent draw is below `percent` exactly when `below` holds.
int32_t SeedWithFirstPercent(int32_t percent, bool below) {
  // Seeds start at 1 because the case table further down uses 0 to mean no generator. If no seed
  // matched, the 0 returned would make the high-draw case fail, since a 40 % chance without a
  // generator counts as an escape.
  for (int32_t seed = 1; seed < 100000; ++seed) {
    // A new generator per seed, so the value compared is that seed's very first draw.
    RandomGenerator twin(seed);
    if ((twin.UniformBetween(0, 99) < percent) == below) return seed;
  }
  return 0;
}

class TroopRegTest : public ::testing::Test {
 protected:
  void SetUp() override { place_ = fixture_.NewPlace(1); }
  TroopReg* NewRegiment(int32_t side = 1) {
    TroopReg* regiment = fixture_.NewRegiment(place_, side);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_NE(regiment, nullptr);
    return regiment;
  }

  ForcesFixture fixture_;
  GameObj* place_ = nullptr;
};

TEST_F(TroopRegTest, ANewRegiment) {
  TroopReg* regiment = NewRegiment();
  EXPECT_EQ(regiment->GetTypeCode(), type_code::kTroopReg);
  EXPECT_EQ(regiment->GetWithdrawPercent(), 100);
  EXPECT_EQ(regiment->GetTroopFlagWord(), 0u);
  EXPECT_EQ(regiment->GetCombatClass(), kCombatClassGround);
  EXPECT_EQ(regiment->GetTypeWord26(), 2);
  EXPECT_EQ(regiment->GetTypeWord28(), 3);
  EXPECT_EQ(regiment->GetTypeWord29(), 4);
  EXPECT_EQ(regiment->GetTypeWord30(), 5);
  EXPECT_EQ(regiment->GetUsable(), 1);
  EXPECT_EQ(regiment->Validate(), 1);
  // A fresh object from the factory has the defaults too.
  std::unique_ptr<GameObj> made = CreateGameObj(static_cast<int32_t>(type_code::kTroopReg));
  // The cast relies on the factory having been given the TroopReg type code one line up.
  EXPECT_EQ(static_cast<TroopReg*>(made.get())->GetWithdrawPercent(), 100);
}

TEST_F(TroopRegTest, WithdrawPercentIsAPercentage) {
  TroopReg* regiment = NewRegiment();
  for (int32_t value : {0, 55, 100}) EXPECT_EQ(regiment->SetWithdrawPercent(value, kCtx), 1) << value;
  for (int32_t value : {-1, 101}) EXPECT_EQ(regiment->SetWithdrawPercent(value, kCtx), 0) << value;
  // 100 was the last value accepted, so the refused -1 and 101 must leave it standing.
  EXPECT_EQ(regiment->GetWithdrawPercent(), 100);
  // A side's view refuses the setter even for 5, which is in range; the percentage is changed on
  // the regiment itself.
  EXPECT_EQ(static_cast<TroopReg*>(regiment->GetView(kAllianceView))->SetWithdrawPercent(5, kCtx), 0);
}

// The roll draws 0 to 99 and the regiment escapes when the draw is below its percentage. At 40,
// draws 0 to 39 escape and 40 to 99 are lost; 100 can't lose and 0 can't escape, whatever the
// seed.
TEST_F(TroopRegTest, StartingToMoveRollsAgainstWithdrawPercent) {
  struct Case {
    const char* what;
    int32_t percent;
    int32_t seed;  // 0: no generator, a positive chance always succeeds
    bool lost;
  };
  const Case cases[] = {
      {"a sure escape without a generator", 100, 0, false},
      {"a sure escape, seed 1", 100, 1, false},
      {"a sure escape, seed 2", 100, 2, false},
      {"a sure escape, seed 99", 100, 99, false},
      {"no chance without a generator", 0, 0, true},
      {"no chance, seed 1", 0, 1, true},
      {"no chance, seed 99", 0, 99, true},
      {"40 %, a low draw", 40, SeedWithFirstPercent(40, true), false},
      {"40 %, a high draw", 40, SeedWithFirstPercent(40, false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own regiment, since a lost one is destroyed and an escaped one is
    // already under way.
    TroopReg* regiment = NewRegiment();
    ASSERT_EQ(regiment->SetWithdrawPercent(c.percent, kCtx), 1);
    // Seeded right before the move so that the roll takes the first draw, the only one
    // SeedWithFirstPercent checked.
    if (c.seed != 0) fixture_.UseSeed(c.seed);
    EXPECT_EQ(regiment->SetEnrouteActive(1, kCtx), 1);
    // The generator is removed again so that a following case with seed 0 really runs without one.
    fixture_.NoRandom();
    EXPECT_EQ(regiment->GetDestroyedRunningBlockade(), c.lost ? 1 : 0);
    EXPECT_EQ(regiment->GetDestroyed(), c.lost ? 1 : 0);
    EXPECT_EQ(regiment->GetDestroyedReason(), c.lost ? kDestroyedRunningBlockade : 0);
  }
}

// The move starts at the default 100, which can't fail, and only then drops to 0. A roll on
// arrival would therefore be certain to destroy the regiment.
TEST_F(TroopRegTest, OnlyTheStartOfAMoveRolls) {
  TroopReg* regiment = NewRegiment();
  ASSERT_EQ(regiment->SetEnrouteActive(1, kCtx), 1);
  ASSERT_EQ(regiment->SetWithdrawPercent(0, kCtx), 1);
  // Arriving is no escape attempt.
  EXPECT_EQ(regiment->SetEnrouteActive(0, kCtx), 1);
  EXPECT_EQ(regiment->GetDestroyed(), 0);
}

TEST_F(TroopRegTest, ALostRegimentTellsItsSideWhere) {
  fixture_.FinishSetup();
  TroopReg* regiment = NewRegiment();
  ASSERT_EQ(regiment->SetWithdrawPercent(0, kCtx), 1);
  // Drops the notices from creating the regiment, leaving those the move causes.
  fixture_.ClearNotifications();
  ASSERT_EQ(regiment->SetEnrouteActive(1, kCtx), 1);
  std::vector<const KeyPairPayload*> lost;
  for (const auto& payload : fixture_.Notifications()) {
    // The cast gives null if a notice with this code carries another payload type, which the null
    // check below catches. The pointers are borrowed from the fixture's list, so they are used
    // before it is cleared again.
    if (payload->GetCode() == 0x340) lost.push_back(dynamic_cast<const KeyPairPayload*>(payload.get()));
  }
  ASSERT_EQ(lost.size(), 1u);
  ASSERT_NE(lost[0], nullptr);
  EXPECT_EQ(lost[0]->GetViewIndex(), kAllianceView);
  EXPECT_EQ(lost[0]->GetOldKey(), place_->GetKey());
  // The old key is the place where the regiment was lost and the new key is null, as it went
  // nowhere.
  EXPECT_EQ(lost[0]->GetNewKey(), ObjectKey::Null());
  // WithdrawPercent itself posts nothing.
  TroopReg* other = NewRegiment();
  fixture_.ClearNotifications();
  ASSERT_EQ(other->SetWithdrawPercent(30, kCtx), 1);
  EXPECT_TRUE(fixture_.NotificationCodes().empty());
  // The side's view still shows the new value, although no notice announced it.
  EXPECT_EQ(static_cast<TroopReg*>(other->GetView(kAllianceView))->GetWithdrawPercent(), 30);
}

// The reset comes with the step from unusable to usable: 30 survives the loss of completion and
// turns into 100 only when completion returns.
TEST_F(TroopRegTest, BecomingUsableAgainResetsTheChance) {
  TroopReg* regiment = NewRegiment();
  ASSERT_EQ(regiment->SetWithdrawPercent(30, kCtx), 1);
  ASSERT_EQ(regiment->SetCompleted(0, kCtx), 1);
  EXPECT_EQ(regiment->GetUsable(), 0);
  EXPECT_EQ(regiment->GetWithdrawPercent(), 30);
  ASSERT_EQ(regiment->SetCompleted(1, kCtx), 1);
  EXPECT_EQ(regiment->GetUsable(), 1);
  EXPECT_EQ(regiment->GetWithdrawPercent(), 100);
}

TEST_F(TroopRegTest, OrderSet) {
  TroopReg* regiment = NewRegiment();
  struct Case {
    int32_t code;
    bool accepted;
  };
  for (const Case& c : {Case{0x200, true}, Case{0x201, true}, Case{0x202, true}, Case{0x204, true},
                        Case{0x203, false}, Case{0x220, false}}) {
    CheckResult result;
    // The return value is 1 for refused codes as well; the verdict is in the result, where 0x17
    // marks an order outside the set.
    EXPECT_EQ(regiment->CheckCommandAllowed(0, c.code, &result), 1);
    EXPECT_EQ(result, c.accepted ? CheckResult::Accepted() : CheckResult::General(0x17)) << c.code;
  }
  OrderOrigin move;
  move.side = 1;
  move.orderTypeId = 0x201;
  CheckResult result;
  EXPECT_EQ(regiment->CheckMove(move, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  // The same order from side 2 is refused with 0x14, because the regiment belongs to side 1.
  move.side = 2;
  regiment->CheckMove(move, &result);
  EXPECT_EQ(result, CheckResult::General(0x14));
}

TEST_F(TroopRegTest, ValidationAndCounts) {
  TroopReg* regiment = NewRegiment();
  fixture_.NewRegiment(regiment, 1);  // nothing rides in a regiment
  EXPECT_EQ(regiment->Validate(), 0);
  NewRegiment(2);
  // Two regiments of side 1 exist, but the one put inside the other isn't directly at the place,
  // so the count is 1.
  EXPECT_EQ(CountTroopRegsAt(place_, 1, kFilterExisting), 1);
  EXPECT_EQ(CountTroopRegsAt(place_, 2, kFilterExisting), 1);
  EXPECT_EQ(TroopRegIterator::Existing(place_).Count(), 2);
}

TEST(TroopRegSaveTest, SaveLoadAndChecksumRoundTrip) {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  {
    ForcesFixture fixture;
    const NotifyContext ctx;
    TroopReg* regiment = fixture.NewRegiment(fixture.NewPlace(1), 1);
    ASSERT_EQ(regiment->SetWithdrawPercent(35, ctx), 1);
    ASSERT_EQ(regiment->SetIsDecoyed(1, ctx), 1);
    // Set directly, so no roll is involved. The destroyed reason checked after loading is never
    // set by hand; it follows from this call.
    ASSERT_EQ(regiment->SetDestroyedRunningBlockade(1, ctx), 1);
    bytes = test::SavedBytes(*regiment);
    crc = test::ObjectCrc(*regiment);
    // Detector word, troop flag word, WithdrawPercent.
    ASSERT_GE(bytes.size(), 12u);
    // Three words of four bytes each close the saved form, so the last 12 bytes can be read
    // without parsing what precedes them.
    io::MemoryReader tail(std::span<const uint8_t>(bytes).last(12));
    uint32_t words[3] = {};
    for (uint32_t& word : words) ReadInt32(tail, &word);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], 35u);
  }
  ForcesFixture fixture;
  std::unique_ptr<GameObj> copy = CreateGameObj(static_cast<int32_t>(type_code::kTroopReg));
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Read(reader), 1);
  // Saving the copy again must give identical bytes, which also covers fields that have no check
  // of their own here.
  EXPECT_EQ(test::SavedBytes(*copy), bytes);
  EXPECT_EQ(test::ObjectCrc(*copy), crc);
  const auto* regiment = static_cast<const TroopReg*>(copy.get());
  EXPECT_EQ(regiment->GetWithdrawPercent(), 35);
  EXPECT_EQ(regiment->GetDestroyedRunningBlockade(), 1);
  EXPECT_EQ(regiment->GetDestroyedReason(), kDestroyedRunningBlockade);
  // Unregistered while the object still exists, and before the same bytes are read into a second
  // one.
  UnregisterObject(copy.get());
  std::unique_ptr<GameObj> cut = CreateGameObj(static_cast<int32_t>(type_code::kTroopReg));
  // Cutting 3 bytes leaves one byte of the final word, so the read gets as far as WithdrawPercent
  // and must report failure there.
  io::MemoryReader short_reader(std::span<const uint8_t>(bytes).first(bytes.size() - 3));
  EXPECT_EQ(cut->Read(short_reader), 0);
  UnregisterObject(cut.get());
}

}  // namespace
}  // namespace qor
