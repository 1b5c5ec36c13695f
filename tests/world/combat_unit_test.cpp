// Detectors and combat units: order sets, type-record ratings, the repair state and its timer, saved words.
#include "world/combat_unit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/base/order_origin.h"
#include "support/synthetic_forces.h"
#include "support/test_notify_context.h"
#include "world/events/world_timers.h"

namespace qor {
namespace {

// Only the unit's own recomputation writes UnderRepair; anyone may read it.
template <class Unit>
concept SetsUnderRepair = requires(Unit& unit, const NotifyContext& ctx) { unit.SetUnderRepair(1, ctx); };
template <class Unit>
concept ReadsUnderRepair = requires(const Unit& unit) { unit.GetUnderRepair(); };
static_assert(!SetsUnderRepair<CombatUnit> && ReadsUnderRepair<CombatUnit>);

using test::ForcesFixture;
namespace forces = test::forces;

using ::qor::test::kCtx;

// The only concrete detector that is not a regiment or a combat unit: the base behaviour alone.
class PlainDetector final : public Detector {
 public:
  uint32_t GetTypeCode() const override { return 0x11; }
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<PlainDetector>(); }
};

// The saved form as 32-bit words counted back from its end (a name in front may leave an odd length).
std::vector<uint32_t> Words(const GameObj& object) {
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(object.Write(writer), 1);
  auto bytes = writer.GetBytes();
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data() + bytes.size() % 4, words.size() * 4);
  return words;
}

// The timer events scheduled so far for the code, as (target, delay).
std::vector<std::pair<ObjectKey, int32_t>> Timers(test::TestWorld& world, int32_t code) {
  std::vector<std::pair<ObjectKey, int32_t>> timers;
  for (const test::PostedEvent& posted : world.Events()) {
    if (posted.delay_days >= 0 && posted.event->TypeId() == code) {
      timers.emplace_back(posted.event->GetTarget(), posted.delay_days);
    }
  }
  return timers;
}

TEST(CombatUnitTest, OrderSets) {
  ForcesFixture fixture;
  PlainDetector detector;
  GameObj* place = fixture.NewPlace(1);
  FightSquad* squadron = fixture.NewSquadron(forces::kFighters, place, 1);
  ASSERT_NE(squadron, nullptr);
  struct Case {
    int32_t code;
    bool detector_accepts;
    bool combat_unit_accepts;
  };
  const Case cases[] = {
      {0x200, false, true}, {0x201, false, true},  {0x202, false, true},  {0x203, false, false},
      {0x204, false, true}, {0x205, false, false}, {0x220, false, false}, {0x270, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CheckResult result;
    EXPECT_EQ(detector.CheckCommandAllowed(0, c.code, &result), 1);
    EXPECT_EQ(result, c.detector_accepts ? CheckResult::Accepted() : CheckResult::General(0x17));
    EXPECT_EQ(squadron->CheckCommandAllowed(0, c.code, &result), 1);
    EXPECT_EQ(result, c.combat_unit_accepts ? CheckResult::Accepted() : CheckResult::General(0x17));
  }
  CommandCodeMap codes;
  detector.GetAllowedCommands(0, &codes);
  EXPECT_TRUE(codes.empty());
  squadron->GetAllowedCommands(0, &codes);
  EXPECT_EQ(codes, (CommandCodeMap{{0x200, 1}, {0x201, 1}, {0x202, 1}, {0x204, 1}}));
}

TEST(CombatUnitTest, MoveRuleIsTheCommonOrderCheck) {
  ForcesFixture fixture;
  GameObj* place = fixture.NewPlace(1);
  FightSquad* squadron = fixture.NewSquadron(forces::kFighters, place, 1);
  struct Case {
    int32_t side;
    int32_t order;
    CheckResult expected;
  };
  const Case cases[] = {
      {1, 0x201, CheckResult::Accepted()},
      {2, 0x201, CheckResult::General(0x14)},
      {1, 0x203, CheckResult::General(0x17)},
  };
  for (const Case& c : cases) {
    OrderOrigin origin;
    origin.side = c.side;
    origin.orderTypeId = c.order;
    CheckResult result;
    EXPECT_EQ(squadron->CheckMove(origin, &result), 1);
    EXPECT_EQ(result, c.expected) << c.order;
  }
}

TEST(CombatUnitTest, RatingsComeFromTheTypeRecord) {
  ForcesFixture fixture;
  GameObj* place = fixture.NewPlace(1);
  CapShip* ship = fixture.NewShip(forces::kCruiser, fixture.NewFleet(place, 1), 1);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->GetTypeWord26(), 7);
  EXPECT_EQ(ship->GetTypeWord27(), 2);
  EXPECT_EQ(ship->GetTypeWord28(), 40);
  EXPECT_EQ(ship->GetTypeWord29(), 12);
  EXPECT_EQ(ship->GetTypeWord30(), 5);
  EXPECT_EQ(ship->GetPrimaryHyperdriveRating(), 3);
  EXPECT_EQ(ship->GetBackupHyperdriveRating(), 6);
  EXPECT_EQ(ship->GetLossValueDeduction(), 0);
  EXPECT_EQ(ship->GetSecondDetectorQuery(), 0);
  // The grid cells hold 1..12 row by row.
  EXPECT_EQ(ship->GetGridValue(0, 0), 1);
  EXPECT_EQ(ship->GetGridValue(1, 2), 6);
  EXPECT_EQ(ship->GetGridValue(3, 2), 12);
  for (auto [row, column] : {std::pair{4, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
    EXPECT_EQ(ship->GetGridValue(row, column), 0) << row << "," << column;
  }
  EXPECT_EQ(ship->GetTripleAValue(0), 4);
  EXPECT_EQ(ship->GetTripleAValue(2), 6);
  EXPECT_EQ(ship->GetTripleAValue(3), 0);
  EXPECT_EQ(ship->GetTripleBValue(0), 22);
  EXPECT_EQ(ship->GetTripleBValue(-1), 0);

  // Without a type record every rating reads 0.
  PlainDetector bare;
  EXPECT_EQ(bare.GetTypeWord26(), 0);
  EXPECT_EQ(bare.GetTypeWord27(), 0);
}

TEST(CombatUnitTest, ADamagedUnitRepairsOnlyWhileUsable) {
  ForcesFixture fixture;
  GameObj* place = fixture.NewPlace(1);
  Fleet* fleet = fixture.NewFleet(place, 1);
  CapShip* ship = fixture.NewShip(forces::kCruiser, fleet, 1, 1, 0);  // not Completed: not Usable
  ASSERT_NE(ship, nullptr);
  ASSERT_EQ(ship->GetUsable(), 0);
  EXPECT_EQ(ship->GetRepairTimer()->GetBase(), forces::kRepairDays);

  fixture.world().ClearEvents();
  ASSERT_EQ(ship->SetHullValueDamage(5, kCtx), 1);
  EXPECT_EQ(ship->GetDamaged(), 1);
  EXPECT_EQ(ship->GetUnderRepair(), 0);
  EXPECT_TRUE(Timers(fixture.world(), FleetSlot138Timer::kTypeId).empty());

  ASSERT_EQ(ship->SetCompleted(1, kCtx), 1);
  EXPECT_EQ(ship->GetUsable(), 1);
  EXPECT_EQ(ship->GetUnderRepair(), 1);
  EXPECT_EQ(ship->GetRepairTimer()->IsActive(), 1);
  EXPECT_EQ(Timers(fixture.world(), FleetSlot138Timer::kTypeId),
            (std::vector<std::pair<ObjectKey, int32_t>>{{ship->GetKey(), forces::kRepairDays}}));

  // Repaired in full: no longer Damaged, the timer stops.
  ASSERT_EQ(ship->SetHullValueDamage(0, kCtx), 1);
  EXPECT_EQ(ship->GetDamaged(), 0);
  EXPECT_EQ(ship->GetUnderRepair(), 0);
  EXPECT_EQ(ship->GetRepairTimer()->IsActive(), 0);
}

TEST(CombatUnitTest, FastRepairChangesOnlyTheInterval) {
  ForcesFixture fixture;
  GameObj* place = fixture.NewPlace(1);
  FightSquad* squadron = fixture.NewSquadron(forces::kFighters, place, 1);
  ASSERT_NE(squadron, nullptr);
  EXPECT_EQ(squadron->GetRepairTimer()->GetBase(), forces::kSquadronRepairDays);

  // While idle the interval changes and nothing is scheduled.
  fixture.world().ClearEvents();
  ASSERT_EQ(squadron->SetFastRepair(1, kCtx), 1);
  EXPECT_EQ(squadron->GetRepairTimer()->GetBase(), forces::kSquadronFastRepairDays);
  EXPECT_EQ(squadron->GetRepairTimer()->IsActive(), 0);
  EXPECT_TRUE(Timers(fixture.world(), FleetSlot138Timer::kTypeId).empty());

  ASSERT_EQ(squadron->SetSquadSizeDamage(2, kCtx), 1);
  ASSERT_EQ(squadron->GetUnderRepair(), 1);
  fixture.world().ClearEvents();
  ASSERT_EQ(squadron->SetFastRepair(0, kCtx), 1);
  EXPECT_EQ(squadron->GetRepairTimer()->IsActive(), 1);
  EXPECT_EQ(squadron->GetUnderRepair(), 1);
  EXPECT_EQ(squadron->GetRepairTimer()->GetBase(), forces::kSquadronRepairDays);
  // The running timer is rescheduled at the new interval; the older event is stale by its change count.
  EXPECT_EQ(Timers(fixture.world(), FleetSlot138Timer::kTypeId),
            (std::vector<std::pair<ObjectKey, int32_t>>{{squadron->GetKey(), forces::kSquadronRepairDays}}));
}

TEST(CombatUnitTest, RepairFlagsReachTheViewsSilently) {
  ForcesFixture fixture;
  fixture.FinishSetup();
  GameObj* place = fixture.NewPlace(1);
  FightSquad* squadron = fixture.NewSquadron(forces::kFighters, place, 1);
  ASSERT_NE(squadron, nullptr);
  fixture.ClearNotifications();
  ASSERT_EQ(squadron->SetFastRepair(1, kCtx), 1);
  ASSERT_EQ(squadron->SetIsDecoyed(1, kCtx), 1);
  auto* view = static_cast<FightSquad*>(squadron->GetView(kAllianceView));
  EXPECT_EQ(view->GetFastRepair(), 1);
  EXPECT_EQ(view->GetIsDecoyed(), 1);
  EXPECT_TRUE(fixture.NotificationCodes().empty());
  // The frozen Empire view keeps its old values.
  auto* hidden = static_cast<FightSquad*>(squadron->GetView(kEmpireView));
  EXPECT_EQ(hidden->GetFastRepair(), 0);
  EXPECT_EQ(hidden->GetIsDecoyed(), 0);
  // Setters refuse views.
  EXPECT_EQ(view->SetIsDecoyed(0, kCtx), 0);
  EXPECT_EQ(view->SetFastRepair(0, kCtx), 0);
  EXPECT_EQ(view->GetIsDecoyed(), 1);
}

TEST(CombatUnitTest, SavedWordsFollowTheGameObjPart) {
  ForcesFixture fixture;
  GameObj* place = fixture.NewPlace(1);
  FightSquad* squadron = fixture.NewSquadron(forces::kFighters, place, 1);
  ASSERT_EQ(squadron->SetIsDecoyed(1, kCtx), 1);
  ASSERT_EQ(squadron->SetFastRepair(1, kCtx), 1);
  ASSERT_EQ(squadron->SetSquadSizeDamage(3, kCtx), 1);  // Damaged and Usable: UnderRepair
  const std::vector<uint32_t> words = Words(*squadron);
  ASSERT_GE(words.size(), 3u);
  // Detector word, repair word, SquadSizeDamage.
  EXPECT_EQ(words[words.size() - 3], 1u);
  EXPECT_EQ(words[words.size() - 2], 3u);
  EXPECT_EQ(words[words.size() - 1], 3u);
  // The data record carries the repair timer: its change count and packed word sit just before the class
  // words on the master, and the views have no record.
  const TimerSpec* timer = squadron->GetRepairTimer();
  EXPECT_EQ(words[words.size() - 5], timer->GetChangeCount());
  EXPECT_EQ(words[words.size() - 4], timer->GetPackedWord());
  EXPECT_EQ(Words(*squadron->GetView(kAllianceView)).size() + 7, words.size());
}

TEST(CombatUnitTest, ScaleRatingHoldsToTheInt32Range) {
  EXPECT_EQ(ScaleRating(6, 7), 42);
  EXPECT_EQ(ScaleRating(-6, 7), -42);
  EXPECT_EQ(ScaleRating(1 << 20, 1 << 20), INT32_MAX);
  EXPECT_EQ(ScaleRating(-(1 << 20), 1 << 20), INT32_MIN);
}

}  // namespace
}  // namespace qor
