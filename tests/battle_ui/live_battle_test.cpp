// The battle screen's contracts over the engine: the in-play test and row look-up of the frame, the panel
// base's empty state, the empty sprite source, and the live source's commands, frames and details.
#include "battle_ui/live_battle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/battle.h"
#include "support/battle_fixture.h"

namespace qor::battle_ui {
namespace {

// The first tests check the frame's rows and the default panel and sprite classes on their own;
// the rest drive a LiveBattle over a real Battle. Step runs the battle on by a tick, while Advance
// only fills a ScreenFrame at a fraction between the last two ticks. Commands go in through
// SubmitCommand, and their effect is read from the Battle itself, through its log, world, options
// or digest, so the source is not checked against its own answers.
TEST(UnitFactsTest, AUnitIsInPlayUnlessWithdrawnDestroyedOrOffThePlane) {
  struct Case {
    uint16_t status;
    bool inPlay;
  };
  // Of the bits tried, 2, 4 and 8 each take a unit out of play, and no other bit brings it back: 2
  // | 256 is still out.
  const Case cases[] = {
      {0, true},  {1, true},    {256, true},  {1 | 256 | 16 | 1024, true}, {2, false},
      {4, false}, {8, false},   {2 | 256, false}, {8 | 1, false},
  };
  for (const Case& c : cases) {
    UnitFacts row;
    row.status = c.status;
    EXPECT_EQ(row.IsInPlay(), c.inPlay) << c.status;
  }
}

TEST(UnitFactsTest, RowsAreFoundByIdAndAMissingIdFindsNone) {
  std::vector<UnitFacts> units(3);
  units[0].id = 4;
  units[1].id = 9;
  units[2].id = 2;
  ASSERT_NE(UnitTable::Find(units, 9), nullptr);
  // The address is compared, so the result must be the caller's own row and not a copy. The ids
  // are unordered and differ from the indexes: 9 is at index 1.
  EXPECT_EQ(UnitTable::Find(units, 9), &units[1]);
  EXPECT_EQ(UnitTable::Find(units, 3), nullptr);
  EXPECT_EQ(UnitTable::Find(units, -1), nullptr);
  EXPECT_EQ(UnitTable::Find({}, 0), nullptr);
}

// Only Draw is overridden, so the saving and restoring tested below are the base class's.
class StatelessPanel final : public HudPanel {
 public:
  void Draw(Ui&, BattleScreen&) override {}
};

TEST(HudPanelTest, TheBaseSavesTheEmptyTextAndRestoresOnlyThat) {
  StatelessPanel panel;
  EXPECT_EQ(panel.SaveState(), "");
  EXPECT_TRUE(panel.RestoreState(""));
  EXPECT_FALSE(panel.RestoreState("x"));
  EXPECT_FALSE(panel.RestoreState(" "));
}

TEST(NoSpriteSourceTest, KnowsNoSprite) {
  NoSpriteSource sprites;
  SpriteFrame frame;
  EXPECT_EQ(sprites.Lookup(3, false), nullptr);
  EXPECT_EQ(sprites.Lookup(3, true), nullptr);
  EXPECT_EQ(sprites.SpriteScale(3), 0);
  EXPECT_FALSE(sprites.DrawSprite(nullptr, 3, false, false, 0, 40, frame));
  sprites.ReleaseAll();
}

class LiveBattleTest : public ::testing::Test {
 protected:
  // Both sides start without AI, so the only orders are those a test submits. A failed assertion
  // here leaves this helper but not the calling test.
  void Make(const battle::BattleSetup& setup) {
    battle::BattleOptions options;
    options.aiControlled = {0, 0};
    battle_ = battle::Battle::Create(setup, options);
    ASSERT_NE(battle_, nullptr);
    source_ = std::make_unique<LiveBattle>(*battle_);
  }
  // The first unit of the side in play, -1 for none.
  int32_t UnitOf(uint8_t side) {
    ScreenFrame frame;
    source_->Advance(1, frame);
    for (const UnitFacts& row : frame.units) {
      // Rows of a kind other than 0 are passed over, so the id can be used where a test needs a
      // unit of kind 0.
      if (row.side == side && row.kind == 0 && row.IsInPlay()) return row.id;
    }
    return -1;
  }
  battle::BattleCommand Hold(uint8_t side, std::vector<int32_t> units, std::vector<int32_t> groups = {}) {
    battle::BattleCommand command = test::CommandOf(battle::CommandKind::kHold, side, std::move(units));
    command.groups = std::move(groups);
    return command;
  }
  // Steps until the outcome is decided; false when it is not within the limit.
  bool StepUntilDecided(int32_t limit = 4000) {
    ScreenFrame frame;
    for (int32_t i = 0; i < limit; ++i) {
      source_->Advance(1, frame);
      // The outcome is read before stepping, so the battle is left at the tick where it was
      // decided and not one beyond it.
      if (frame.decided != 0) return true;
      source_->Step();
    }
    return false;
  }

  std::unique_ptr<battle::Battle> battle_;
  std::unique_ptr<LiveBattle> source_;
};

TEST_F(LiveBattleTest, QueryingAnIdThatNamesNoUnitLeavesTheDefaults) {
  Make(test::TwoFleetSetup());
  // A unit's id is its index in the world's list, so the count itself is the first id that names
  // nothing.
  const auto count = static_cast<int32_t>(battle_->GetWorld().units.size());
  ASSERT_GT(count, 0);
  for (const int32_t id : {-1, count, 100000}) {
    UnitDetails details;
    // Stale values are put in first, to show that a failed query resets the caller's object and
    // does not merely leave it alone.
    details.name = "left over";
    details.knownAlliance = 0;
    UnitDetails& out = source_->QueryUnit(details, id);
    EXPECT_EQ(&out, &details);
    EXPECT_EQ(details.id, -1) << id;
    EXPECT_TRUE(details.name.empty()) << id;
    EXPECT_TRUE(details.roleName.empty()) << id;
    EXPECT_EQ(details.knownAlliance, 1) << id;
    EXPECT_EQ(details.knownEmpire, 1) << id;
  }
  UnitDetails first;
  source_->QueryUnit(first, 0);
  EXPECT_EQ(first.id, 0);
}

TEST_F(LiveBattleTest, AdvanceInterpolatesFromTheLastTicksPositionsToTheCurrentOnes) {
  Make(test::TwoFleetSetup());
  const int32_t ship = UnitOf(0);
  ASSERT_GE(ship, 0);
  // The target is far off so that the ship is still under way after the 40 steps below.
  ASSERT_TRUE(source_->SubmitCommand(test::CommandOf(battle::CommandKind::kMove, 0, {ship},
                                                     battle::PointOrder{20000, 20000, 0, 0})));
  ScreenFrame before;
  ScreenFrame at0;
  ScreenFrame at1;
  for (int32_t i = 0; i < 40; ++i) source_->Step();
  // This is the position after the 40th step. After one more, a fraction of 0 must give exactly
  // this position and a fraction of 1 the new one.
  source_->Advance(1, before);
  source_->Step();
  source_->Advance(0, at0);
  source_->Advance(1, at1);
  const UnitFacts* was = UnitTable::Find(before.units, ship);
  const UnitFacts* from = UnitTable::Find(at0.units, ship);
  const UnitFacts* to = UnitTable::Find(at1.units, ship);
  ASSERT_TRUE(was != nullptr && from != nullptr && to != nullptr);
  EXPECT_EQ(from->position.x, was->position.x);
  EXPECT_EQ(from->position.y, was->position.y);
  const battle::Point now = battle_->GetWorld().units[static_cast<size_t>(ship)].position;
  EXPECT_EQ(to->position.x, now.x);
  EXPECT_EQ(to->position.y, now.y);
  // Without movement the checks above would hold even if the fraction were ignored.
  EXPECT_NE(to->position.x, from->position.x);  // it moved in that tick
  EXPECT_EQ(at1.tick, source_->CurrentTick());
}

TEST_F(LiveBattleTest, CommandsNamingMissingOrForeignUnitsOrGroupsAreRefused) {
  Make(test::TwoFleetSetup());
  const int32_t own = UnitOf(0);
  const int32_t foreign = UnitOf(1);
  ASSERT_GE(own, 0);
  ASSERT_GE(foreign, 0);
  ScreenFrame frame;
  source_->Advance(1, frame);
  int32_t ownGroup = -1;
  int32_t foreignGroup = -1;
  int32_t highestGroup = -1;
  for (const GroupView& group : frame.groups) {
    if (group.side == 0 && ownGroup < 0) ownGroup = group.id;
    if (group.side == 1 && foreignGroup < 0) foreignGroup = group.id;
    highestGroup = std::max(highestGroup, group.id);
  }
  // The length is taken before the refusals, to show that none of them reaches the log.
  const size_t logged = battle_->GetCommandLog().size();
  EXPECT_FALSE(source_->SubmitCommand(Hold(0, {foreign})));
  // One foreign unit refuses the whole command; the side's own unit is not ordered on its own.
  EXPECT_FALSE(source_->SubmitCommand(Hold(0, {own, foreign})));
  EXPECT_FALSE(source_->SubmitCommand(Hold(0, {static_cast<int32_t>(frame.units.size())})));
  EXPECT_FALSE(source_->SubmitCommand(Hold(0, {-1})));
  EXPECT_FALSE(source_->SubmitCommand(Hold(0, {own}, {highestGroup + 1})));
  // Both groups must exist, or the next checks would run on -1 and prove nothing about ownership.
  ASSERT_GE(foreignGroup, 0);
  ASSERT_GE(ownGroup, 0);
  EXPECT_FALSE(source_->SubmitCommand(Hold(0, {own}, {foreignGroup})));
  EXPECT_EQ(battle_->GetCommandLog().size(), logged);
  // The same kinds of order pass once the ids belong to the ordering side, so the refusals above
  // came from the ids and not from the command.
  EXPECT_TRUE(source_->SubmitCommand(Hold(0, {own})));
  EXPECT_TRUE(source_->SubmitCommand(Hold(0, {}, {ownGroup})));
  EXPECT_TRUE(source_->SubmitCommand(Hold(1, {foreign})));
}

TEST_F(LiveBattleTest, AnAcceptedCommandOfAnOlderTickIsRaisedToTheCurrentOne) {
  Make(test::TwoFleetSetup());
  const int32_t own = UnitOf(0);
  for (int32_t i = 0; i < 5; ++i) source_->Step();
  ASSERT_EQ(source_->CurrentTick(), 5);
  battle::BattleCommand command = Hold(0, {own});
  // The battle is at tick 5, so a command stamped 2 is already late; it is logged at 5 with its
  // units unchanged.
  command.tick = 2;
  ASSERT_TRUE(source_->SubmitCommand(command));
  ASSERT_FALSE(battle_->GetCommandLog().empty());
  EXPECT_EQ(battle_->GetCommandLog().back().tick, 5);
  EXPECT_EQ(battle_->GetCommandLog().back().units, std::vector<int32_t>{own});
}

TEST_F(LiveBattleTest, OnceDecidedEveryCommandIsRefusedAndOnlyThenSkippingEndsTheAftermath) {
  test::BattleSetupBuilder builder;
  const int32_t ship = builder.AddShip(0);
  builder.AddShip(1, 0, "", 0);
  Make(builder.Setup());
  // Before the decision skipping changes nothing.
  const uint64_t digest = battle_->StateDigest();
  source_->SkipAftermath();
  EXPECT_EQ(battle_->StateDigest(), digest);
  EXPECT_FALSE(source_->IsFinished());

  ASSERT_TRUE(StepUntilDecided());
  // These are sent before any skipping, so it is the decision itself that closes the battle to
  // orders, not the end of the aftermath.
  EXPECT_FALSE(source_->SubmitCommand(Hold(0, {ship})));
  EXPECT_FALSE(source_->SubmitCommand(test::CommandOf(battle::CommandKind::kWithdraw, 0, {ship})));
  // The battle may already be finished when the decision is seen, and then there is no aftermath
  // to skip.
  if (!source_->IsFinished()) {
    source_->SkipAftermath();
    EXPECT_TRUE(source_->IsFinished());
  }
  const int64_t tick = source_->CurrentTick();
  source_->Step();  // a finished battle does not step
  EXPECT_EQ(source_->CurrentTick(), tick);
  EXPECT_FALSE(source_->SubmitCommand(Hold(0, {ship})));
}

TEST_F(LiveBattleTest, AiControlIsHandedToTheBattle) {
  Make(test::TwoFleetSetup());
  // Side 1 starts at 0 from Make, so setting it and clearing it again shows a change in both
  // directions.
  source_->SetAiControl(1, true);
  EXPECT_EQ(battle_->GetOptions().aiControlled[1], 1);
  source_->SetAiControl(1, false);
  EXPECT_EQ(battle_->GetOptions().aiControlled[1], 0);
}

}  // namespace
}  // namespace qor::battle_ui
