// Fighter squadrons: craft-loss bounds, losses and repairs, per-craft ratings, notices and the saved form.
#include "world/fight_squad.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "support/saved_form.h"
#include "support/synthetic_forces.h"
#include "support/test_notify_context.h"

namespace qor {
namespace {

using test::ForcesFixture;
namespace forces = test::forces;

using ::qor::test::kCtx;
// Checks fighter squadrons by way of one number, the craft lost, which the setter, losses, repairs
// and repair steps change. The tests follow it into what depends on it: the Damaged and Destroyed
// marks, the ratings, validation, notices and the saved form. The setter refuses numbers outside
// the squad size, while losses and repairs are cut to fit. Losing the last craft through
// AddCraftLosses destroys the squadron; setting the same number does not.
constexpr int32_t kFightSquadBattleReason = 12;

class FightSquadTest : public ::testing::Test {
 protected:
  // The first call makes the place and later calls reuse it, so the squadrons of a test stand
  // together unless it makes a place of its own. The check is an EXPECT because a fatal ASSERT
  // returns without a value, which a function returning a pointer cannot do.
  FightSquad* NewSquadron(TypeKey type = forces::kFighters) {
    if (place_ == nullptr) place_ = fixture_.NewPlace(1);
    FightSquad* squadron = fixture_.NewSquadron(type, place_, 1);
    EXPECT_NE(squadron, nullptr);
    return squadron;
  }

  ForcesFixture fixture_;
  GameObj* place_ = nullptr;
};

// With six craft, 0 to 6 is the accepted range. Refused values such as 7 and -1 answer 0 and leave
// both the number and the Damaged mark as they were.
TEST_F(FightSquadTest, CraftLostStayWithinTheSquadSize) {
  FightSquad* squadron = NewSquadron();
  EXPECT_EQ(squadron->GetSquadSize(), 6);
  EXPECT_EQ(squadron->GetSquadSizeDamage(), 0);
  EXPECT_EQ(squadron->SetSquadSizeDamage(7, kCtx), 0);
  EXPECT_EQ(squadron->SetSquadSizeDamage(-1, kCtx), 0);
  EXPECT_EQ(squadron->GetSquadSizeDamage(), 0);
  EXPECT_EQ(squadron->GetDamaged(), 0);
  // Every craft lost is a value the setter takes; it makes the squadron Damaged but does not destroy it.
  EXPECT_EQ(squadron->SetSquadSizeDamage(6, kCtx), 1);
  EXPECT_EQ(squadron->GetDamaged(), 1);
  EXPECT_EQ(squadron->GetDestroyed(), 0);
  EXPECT_EQ(squadron->Validate(), 0);  // all craft lost is valid only for a destroyed squadron
  // A loss of zero is enough here, because all six craft are already gone. This call, not the
  // setter, notices that none are left and records the reason.
  EXPECT_EQ(squadron->AddCraftLosses(0, kFightSquadBattleReason, kCtx), 1);
  EXPECT_EQ(squadron->GetDestroyedReason(), kFightSquadBattleReason);
}

TEST_F(FightSquadTest, ASquadronOfSizeZero) {
  FightSquad* squadron = NewSquadron(forces::kEmptySquadron);
  EXPECT_EQ(squadron->GetSquadSize(), 0);
  EXPECT_EQ(squadron->SetSquadSizeDamage(1, kCtx), 0);
  // Zero is the only number a squadron without craft can take.
  EXPECT_EQ(squadron->SetSquadSizeDamage(0, kCtx), 1);
  // The loss is a share of the squad size (12 x lost / size), so size 0 needs an answer that
  // avoids dividing by zero. With a loss of 0 the rating stays at its base of 12.
  EXPECT_EQ(squadron->GetBombardmentLoss(), 0);
  EXPECT_EQ(squadron->GetBombardmentRating(), 12);
  EXPECT_EQ(squadron->GetTypeWord28(), 0);
}

// In each row, start is the number of craft lost beforehand and lost is the number afterwards;
// answer is what the call itself returns.
TEST_F(FightSquadTest, LossesAndRepairs) {
  struct Case {
    const char* what;
    int32_t start;
    bool repair;
    int32_t n;
    int32_t answer;
    int32_t lost;
    bool destroyed;
  };
  // From 4 lost, two craft remain, so losses of 2, 50 or INT32_MAX all end at 6. Adding INT32_MAX
  // to 4 before limiting it would overflow. Repairing 5 of 2 stops at 0. Negative amounts answer 0
  // and change nothing.
  const Case cases[] = {
      {"two lost", 1, false, 2, 1, 3, false},
      {"the last craft", 4, false, 2, 1, 6, true},
      {"more than are left", 4, false, 50, 1, 6, true},
      {"as many as int allows", 4, false, INT32_MAX, 1, 6, true},
      {"negative losses", 4, false, -1, 0, 4, false},
      {"one repaired", 4, true, 1, 1, 3, false},
      {"more repaired than lost", 2, true, 5, 1, 0, false},
      {"negative repairs", 2, true, -1, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row gets a new squadron, because some rows end with theirs destroyed.
    FightSquad* squadron = NewSquadron();
    ASSERT_EQ(squadron->SetSquadSizeDamage(c.start, kCtx), 1);
    const int32_t answer =
        c.repair ? squadron->RepairCraft(c.n, kCtx) : squadron->AddCraftLosses(c.n, kFightSquadBattleReason, kCtx);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(squadron->GetSquadSizeDamage(), c.lost);
    EXPECT_EQ(squadron->GetDestroyed(), c.destroyed ? 1 : 0);
    EXPECT_EQ(squadron->GetDamaged(), c.lost != 0 ? 1 : 0);
  }
}

TEST_F(FightSquadTest, ARepairStepMendsOneCraft) {
  FightSquad* squadron = NewSquadron();
  ASSERT_EQ(squadron->SetSquadSizeDamage(2, kCtx), 1);
  EXPECT_EQ(squadron->GetUnderRepair(), 1);
  EXPECT_EQ(squadron->RepairStep(kCtx), 1);
  EXPECT_EQ(squadron->GetSquadSizeDamage(), 1);
  EXPECT_EQ(squadron->RepairStep(kCtx), 1);
  EXPECT_EQ(squadron->GetSquadSizeDamage(), 0);
  EXPECT_EQ(squadron->GetDamaged(), 0);
  EXPECT_EQ(squadron->GetUnderRepair(), 0);
  // A step with nothing left to mend still answers 1, and the number must stay at 0 instead of
  // falling to -1.
  EXPECT_EQ(squadron->RepairStep(kCtx), 1);
  EXPECT_EQ(squadron->GetSquadSizeDamage(), 0);
}

TEST_F(FightSquadTest, RatingsScaleWithTheCraft) {
  FightSquad* squadron = NewSquadron();
  ASSERT_EQ(squadron->SetSquadSizeDamage(2, kCtx), 1);
  // Totals cover all six craft even with two lost, and the loss is reported apart: shield is 3 x 6
  // = 18 with a loss of 3 x 2 = 6. Bombardment differs, since its rating already has the loss
  // taken off: 12 - 4 = 8. A cell outside the grid gives 0.
  struct Case {
    const char* what;
    int32_t value;
    int32_t expected;
  };
  // Per craft: shield 3, weapons 2, rating 5, grid cell (1, 2) 6, triple B 0: 22; six craft, two lost.
  const Case cases[] = {
      {"shield", squadron->GetTypeWord28(), 18},
      {"shield loss", squadron->GetShieldLoss(), 6},
      {"weapons", squadron->GetTypeWord51(), 12},
      {"weapon loss", squadron->GetWeaponLoss(), 4},
      {"word 52", squadron->GetWord52Total(), 30},
      {"word 52 loss", squadron->GetWord52Loss(), 10},
      {"grid cell", squadron->GetGridValue(1, 2), 36},
      {"grid loss", squadron->GetWeaponGridLoss(1, 2), 12},
      {"outside the grid", squadron->GetGridValue(4, 0), 0},
      {"triple B", squadron->GetTripleBValue(0), 132},
      {"triple B loss", squadron->GetWeaponTripleLoss(0), 44},
      {"word 53 as it stands", squadron->GetTypeWord53(), 1},
      {"speed as it stands", squadron->GetTypeWord29(), 9},
      {"bombardment base", squadron->GetBombardmentBase(), 12},
      {"bombardment loss: 12 x 2 / 6", squadron->GetBombardmentLoss(), 4},
      {"bombardment rating", squadron->GetBombardmentRating(), 8},
      {"combat class", squadron->GetCombatClass(), kCombatClassSquadron},
  };
  // The getters ran when the table was built, so all values describe the squadron with two craft
  // lost.
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST_F(FightSquadTest, RepairIntervalAndTravel) {
  FightSquad* squadron = NewSquadron();
  EXPECT_EQ(squadron->GetRepairInterval(), forces::kSquadronRepairDays);
  // The flag alone shortens the interval; no craft has been lost at this point.
  ASSERT_EQ(squadron->SetFastRepair(1, kCtx), 1);
  EXPECT_EQ(squadron->GetRepairInterval(), forces::kSquadronFastRepairDays);
  // Its own drive (rating 4), whatever the flag; 0 once it is gone.
  EXPECT_EQ(squadron->GetTravelTimeFactor(0), 4);
  ASSERT_EQ(squadron->AddCraftLosses(6, kFightSquadBattleReason, kCtx), 1);
  EXPECT_EQ(squadron->GetTravelTimeFactor(1), 0);
}

TEST_F(FightSquadTest, AParentChangingHandsSendsTheSquadronAway) {
  FightSquad* squadron = NewSquadron();
  EXPECT_EQ(squadron->OnParentControlChanged(kCtx), 1);
  EXPECT_EQ(squadron->GetAutorouting(), 1);
  EXPECT_EQ(squadron->GetControlKind(), 1);
  FightSquad* lost = NewSquadron();
  // The call below answers 1 for a destroyed squadron as well, so its answer does not tell whether
  // the squadron was sent away. Only the autorouting mark does.
  ASSERT_EQ(lost->AddCraftLosses(6, kFightSquadBattleReason, kCtx), 1);
  EXPECT_EQ(lost->OnParentControlChanged(kCtx), 1);
  EXPECT_EQ(lost->GetAutorouting(), 0);
}

TEST_F(FightSquadTest, ValidationRules) {
  FightSquad* squadron = NewSquadron();
  EXPECT_EQ(squadron->Validate(), 1);
  // Five of six is the most a living squadron can lose and still be valid.
  ASSERT_EQ(squadron->SetSquadSizeDamage(5, kCtx), 1);
  EXPECT_EQ(squadron->Validate(), 1);
  // Nothing rides in a squadron.
  FightSquad* carrier = NewSquadron();
  fixture_.NewRegiment(carrier, 1);
  EXPECT_EQ(carrier->Validate(), 0);
  // A destroyed place may hold only a destroyed squadron that something still holds locked.
  GameObj* place = fixture_.NewPlace(1);
  FightSquad* stranded = fixture_.NewSquadron(forces::kFighters, place, 1);
  ASSERT_EQ(place->SetDestroyedReason(11, kCtx), 1);
  ASSERT_EQ(stranded->GetDestroyedReason(), 11);  // a settled unit goes down with its place
  EXPECT_EQ(stranded->Validate(), 0);
  // The lock is the only change between the two validations, so it is what makes the destroyed
  // squadron acceptable.
  ASSERT_EQ(stranded->AddLock(kCtx), 1);
  EXPECT_EQ(stranded->Validate(), 1);
}

TEST_F(FightSquadTest, LossesNotifyTheSideThatSees) {
  fixture_.FinishSetup();
  FightSquad* squadron = NewSquadron();
  // Clearing after the squadron is made leaves just the notices of the loss and the repair to be
  // examined.
  fixture_.ClearNotifications();
  ASSERT_EQ(squadron->AddCraftLosses(2, kFightSquadBattleReason, kCtx), 1);
  ASSERT_EQ(squadron->RepairCraft(1, kCtx), 1);
  std::vector<std::pair<int32_t, int32_t>> values;
  for (const auto& payload : fixture_.Notifications()) {
    // Other codes are passed over, so further notices set off by the same changes do not disturb
    // the comparison.
    if (payload->GetCode() != 0x1A0) continue;
    const auto* pair = dynamic_cast<const IntPairPayload*>(payload.get());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->GetViewIndex(), kAllianceView);
    values.emplace_back(pair->GetOldValue(), pair->GetNewValue());
  }
  // Each pair holds the craft lost before and after a change, in the order of the calls: losing
  // two gives 0 to 2, mending one gives 2 to 1.
  EXPECT_EQ(values, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 1}}));
  // The side's own view of the squadron has to follow the real number, not just receive the
  // notices.
  EXPECT_EQ(static_cast<FightSquad*>(squadron->GetView(kAllianceView))->GetSquadSizeDamage(), 1);
}

TEST_F(FightSquadTest, CountsBySide) {
  GameObj* place = fixture_.NewPlace(1);
  fixture_.NewSquadron(forces::kFighters, place, 1);
  fixture_.NewSquadron(forces::kFighters, place, 1);
  fixture_.NewSquadron(forces::kFighters, place, 2);
  EXPECT_EQ(CountFightSquadsAt(place, 1, kFilterUsable), 2);
  EXPECT_EQ(CountFightSquadsAt(place, 2, kFilterUsable), 1);
  // A side with no squadron at the place counts as 0, and the others there are not counted for it.
  EXPECT_EQ(CountFightSquadsAt(place, 3, kFilterUsable), 0);
}

TEST(FightSquadSaveTest, SaveLoadAndChecksumRoundTrip) {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  {
    ForcesFixture fixture;
    FightSquad* squadron = fixture.NewSquadron(forces::kFighters, fixture.NewPlace(1), 1);
    // A number other than 0 is saved, so a load that skipped the field would show up in the final
    // check.
    ASSERT_EQ(squadron->SetSquadSizeDamage(4, NotifyContext()), 1);
    bytes = test::SavedBytes(*squadron);
    crc = test::ObjectCrc(*squadron);
    // Changing only the craft lost must change the checksum, which proves the field is part of it.
    // The bytes and sum kept above still describe 4 lost.
    ASSERT_EQ(squadron->SetSquadSizeDamage(3, NotifyContext()), 1);
    EXPECT_NE(test::ObjectCrc(*squadron), crc);
  }
  ForcesFixture fixture;
  std::unique_ptr<GameObj> copy = CreateGameObj(static_cast<int32_t>(type_code::kFightSquad));
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Read(reader), 1);
  EXPECT_EQ(test::SavedBytes(*copy), bytes);
  EXPECT_EQ(test::ObjectCrc(*copy), crc);
  EXPECT_EQ(static_cast<FightSquad*>(copy.get())->GetSquadSizeDamage(), 4);
  // The copy is still alive when the next object reads from the same bytes, so it is taken out of
  // the registry first.
  UnregisterObject(copy.get());
  std::unique_ptr<GameObj> cut = CreateGameObj(static_cast<int32_t>(type_code::kFightSquad));
  io::MemoryReader short_reader(std::span<const uint8_t>(bytes).first(bytes.size() - 1));
  EXPECT_EQ(cut->Read(short_reader), 0);
  UnregisterObject(cut.get());
}

}  // namespace
}  // namespace qor
