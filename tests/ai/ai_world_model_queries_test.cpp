// The world model's queries over the AI galaxy: sectors by claim value and by age, fleets by distance from
// a sector or a system and above a group value with the fleet flag test they share, the nearest other
// sector's system, the system position of what a system holds, and the pick and ranking of the classes
// the side may build.
#include "ai/ai_world_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_map_distance.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_system_eval.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "support/ai_galaxy_builder.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

// The list's scores by key.
std::map<uint32_t, int32_t> Scores(const AiRankedList& list) {
  std::map<uint32_t, int32_t> scores;
  for (const auto& item : list.GetItems()) scores[item->GetKey().Value()] = item->GetScore();
  return scores;
}

class AiWorldModelQueriesTest : public test::AiGalaxyGame {
 protected:
  void SetUp() override {
    AiGalaxyGame::SetUp();
    // Own fleets in the first sector's first system and in the third sector's last system.
    near_ = galaxy_->AddFleet(galaxy_->SystemAt(0, 0), 1, 1);
    far_ = galaxy_->AddFleet(galaxy_->SystemAt(2, 9), 1, 1);
    ASSERT_NE(near_, nullptr);
    ASSERT_NE(far_, nullptr);
    model_->Catalogue().Build(1);
    RunUntilDone([&] { return model_->SystemEvals().SetupStep(); });
    RunUntilDone([&] { return model_->SectorEvals().SetupStep(model_->SystemEvals(), model_.get()); });
    RunUntilDone([&] { return model_->ShipRecords().SetupStep(); });
    for (const auto& [key, node] : model_->ShipRecords().GetItems()) static_cast<AiShipRecord&>(*node).Refresh();
    for (const auto& [key, node] : model_->FleetEvals().GetItems()) static_cast<AiFleetEval&>(*node).Refresh();
    ASSERT_NE(Fleet(near_), nullptr);
    ASSERT_NE(Fleet(far_), nullptr);
    // A fleet record whose fleet stands in no evaluated system.
    auto lost = std::make_unique<AiFleetEval>();
    lost->SetKey(kLost);
    ASSERT_NE(model_->FleetEvals().Insert(lost.get()), 0u);
    lost.release();
    for (const auto& [key, node] : model_->FleetEvals().GetItems()) static_cast<AiFleetEval&>(*node).SetFlags(0x1);
  }

  AiFleetEval* Fleet(const GameObj* fleet) const { return model_->FindFleetEval(fleet->GetKey()); }
  AiSectorEval& SectorEval(int32_t index) const { return *model_->FindSectorEval(galaxy_->SectorAt(index)->GetKey()); }
  AiSystemEval& SystemEval(int32_t sector, int32_t slot) const {
    return *model_->FindSystemEval(galaxy_->SystemAt(sector, slot)->GetKey());
  }

  static constexpr ObjectKey kLost = ObjectKey::Make(0x08, 0x7777);
  qor::Fleet* near_ = nullptr;
  qor::Fleet* far_ = nullptr;
};

TEST_F(AiWorldModelQueriesTest, SectorsRankByClaimValueWithAnUnassignedSectorAt100) {
  SectorEval(0).SetAssignmentId(7);
  SectorEval(1).SetAssignmentId(0);
  SectorEval(2).SetAssignmentId(3);
  // Filtered by the role word: a sector with an excluded role bit is left out.
  SectorEval(2).SetRole(SectorEval(2).GetRole() | 0x8000000);
  const std::unique_ptr<AiRankedList> all = model_->RankSectorsByClaimValue(AiEvalFilter{}, 1);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(Scores(*all), (std::map<uint32_t, int32_t>{{galaxy_->SectorAt(0)->GetKey().Value(), 7},
                                                        {galaxy_->SectorAt(1)->GetKey().Value(), 100},
                                                        {galaxy_->SectorAt(2)->GetKey().Value(), 3}}));
  // Order 1: ascending, so the highest claim value takes the last position.
  EXPECT_EQ(all->GetItems().back()->GetKey(), galaxy_->SectorAt(1)->GetKey());

  AiEvalFilter unmarked;
  unmarked.excluded_role = 0x8000000;
  const std::unique_ptr<AiRankedList> some = model_->RankSectorsByClaimValue(unmarked, 2);
  ASSERT_NE(some, nullptr);
  EXPECT_EQ(some->Size(), 2u);
  EXPECT_EQ(Scores(*some).count(galaxy_->SectorAt(2)->GetKey().Value()), 0u);
}

TEST_F(AiWorldModelQueriesTest, SectorsRankByAgeOfTheirOtherSystemsReports) {
  const int32_t today = CurrentGameDay();
  // Two foreign systems with role bit 5 of the second sector last reported 12 and 4 days ago, over its
  // two counted other-side and neutral systems: a staleness of 8. The other sectors are fresh.
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t slot = 0; slot < 10; ++slot) SystemEval(i, slot).SetRole(AiSystemEval::kRoleOwn);
  }
  SystemEval(1, 0).SetRole(1u << 5);
  SystemEval(1, 0).SetMissionDay(today - 12);
  SystemEval(1, 1).SetRole(1u << 5);
  SystemEval(1, 1).SetMissionDay(today - 4);
  SectorEval(1).SetColumn(4, 1);
  SectorEval(1).SetColumn(5, 1);
  const std::unique_ptr<AiRankedList> list = model_->RankSectorsByAge(AiEvalFilter{}, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Scores(*list), (std::map<uint32_t, int32_t>{{galaxy_->SectorAt(0)->GetKey().Value(), 0},
                                                         {galaxy_->SectorAt(1)->GetKey().Value(), 8},
                                                         {galaxy_->SectorAt(2)->GetKey().Value(), 0}}));
  AiRankedSelector selector;
  EXPECT_EQ(selector.PickBestOf(model_->RankSectorsByAge(AiEvalFilter{}, 1)), galaxy_->SectorAt(1)->GetKey());
}

// Every fleet query passes a fleet when ((required XOR excluded) AND flags) = required.
TEST_F(AiWorldModelQueriesTest, TheFleetQueriesShareOneFlagTest) {
  struct Case {
    const char* what;
    uint32_t flags;
    uint32_t required;
    uint32_t excluded;
    bool passes;
  };
  const Case cases[] = {
      {"every required bit", 0x5, 0x5, 0x2, true},
      {"a required bit missing", 0x1, 0x5, 0x2, false},
      {"an excluded bit set", 0x7, 0x5, 0x2, false},
      {"bits outside both masks do not count", 0xF1, 0x1, 0x2, true},
      // A bit both required and excluded drops out of the test and can never be matched.
      {"a bit in both masks", 0x1, 0x1, 0x1, false},
  };
  const auto has = [](const std::unique_ptr<AiRankedList>& list, ObjectKey key) {
    return list != nullptr && Scores(*list).count(key.Value()) == 1;
  };
  Fleet(far_)->SetLevel(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fleet(far_)->SetFlags(c.flags);
    EXPECT_EQ(has(model_->RankFleetsByDistance(galaxy_->SectorAt(0)->GetKey(), c.required, c.excluded, 2),
                  far_->GetKey()),
              c.passes);
    EXPECT_EQ(has(model_->RankFleetsByDistanceFromSystem(galaxy_->SystemAt(0, 0)->GetKey(), c.required,
                                                         c.excluded, 2),
                  far_->GetKey()),
              c.passes);
    EXPECT_EQ(has(model_->RankFleetsAbove(0, c.required, c.excluded, 1), far_->GetKey()), c.passes);
    EXPECT_EQ(has(model_->RankFleets(c.required, c.excluded, 0, 1), far_->GetKey()), c.passes);
  }
}

TEST_F(AiWorldModelQueriesTest, FleetsRankByDistanceFromTheSectorOrTheSystemThatHoldsTheObject) {
  const AiSectorEval& sector = SectorEval(0);
  const AiSystemEval& home = SystemEval(0, 0);
  const AiSystemEval& away = SystemEval(2, 9);
  // From the sector's own position (the reference is the sector, whatever the object in it), and from the
  // system holding a fleet; the fleet outside any evaluated system stands at 0, 0.
  const ObjectKey fleet = near_->GetKey();
  struct Case {
    const char* what;
    std::unique_ptr<AiRankedList> list;
    int32_t x;
    int32_t y;
  };
  Case cases[] = {
      {"from a sector", model_->RankFleetsByDistance(galaxy_->SectorAt(0)->GetKey(), 0x1, 0, 2), sector.GetMapX(),
       sector.GetMapY()},
      {"from a system of the sector", model_->RankFleetsByDistance(home.GetKey(), 0x1, 0, 2), sector.GetMapX(),
       sector.GetMapY()},
      {"from a fleet's system", model_->RankFleetsByDistanceFromSystem(fleet, 0x1, 0, 2), home.GetMapX(),
       home.GetMapY()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.list, nullptr);
    const std::map<uint32_t, int32_t> scores = Scores(*c.list);
    const std::pair<ObjectKey, int32_t> expected[] = {
        {near_->GetKey(), SquaredMapDistance(c.x, c.y, home.GetMapX(), home.GetMapY())},
        {far_->GetKey(), SquaredMapDistance(c.x, c.y, away.GetMapX(), away.GetMapY())},
        {kLost, SquaredMapDistance(c.x, c.y, 0, 0)}};
    for (const auto& [key, distance] : expected) {
      ASSERT_EQ(scores.count(key.Value()), 1u);
      EXPECT_EQ(scores.at(key.Value()), distance);
    }
  }
  // A system record's fleets only, measured the same way.
  Fleet(near_)->SetOwnerRecordId(5);
  model_->FindFleetEval(kLost)->SetOwnerRecordId(5);
  const std::unique_ptr<AiRankedList> owned = model_->RankRecordFleetsByDistance(home.GetKey(), 5, 0x1, 0, 2);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(Scores(*owned), (std::map<uint32_t, int32_t>{
                                {near_->GetKey().Value(), 0},
                                {kLost.Value(), SquaredMapDistance(home.GetMapX(), home.GetMapY(), 0, 0)}}));
  // Order 2 on a distance: the fleet in the system itself wins.
  AiRankedSelector selector;
  EXPECT_EQ(selector.PickBestOf(model_->RankFleetsByDistanceFromSystem(home.GetKey(), 0x1, 0, 2)), near_->GetKey());
  // Nothing to measure from: no sector or system holds the key.
  EXPECT_EQ(model_->RankFleetsByDistance(ObjectKey::Make(0x8F, 0x7777), 0x1, 0, 2), nullptr);
  EXPECT_EQ(model_->RankFleetsByDistanceFromSystem(kLost, 0x1, 0, 2), nullptr);
}

TEST_F(AiWorldModelQueriesTest, FleetsAboveTheThresholdRankByTheirGroupValue) {
  Fleet(near_)->SetLevel(4);
  Fleet(far_)->SetLevel(9);
  model_->FindFleetEval(kLost)->SetLevel(5);
  const std::unique_ptr<AiRankedList> list = model_->RankFleetsAbove(4, 0x1, 0, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Scores(*list), (std::map<uint32_t, int32_t>{{far_->GetKey().Value(), 9}, {kLost.Value(), 5}}));
  AiRankedSelector selector;
  EXPECT_EQ(selector.PickBestOf(model_->RankFleetsAbove(4, 0x1, 0, 1)), far_->GetKey());
  EXPECT_TRUE(model_->RankFleetsAbove(9, 0x1, 0, 1)->Empty());
}

TEST_F(AiWorldModelQueriesTest, TheNearestSectorSystemSkipsTheSectorItselfAndSectorsWithoutACandidate) {
  constexpr uint32_t kMark = 1u << 29;
  AiEvalFilter marked;
  marked.required_role = kMark;
  // Only the third sector's fifth system and the first sector's own systems carry the mark.
  for (int32_t slot = 0; slot < 10; ++slot) SystemEval(0, slot).SetRole(kMark);
  SystemEval(2, 4).SetRole(kMark);
  EXPECT_EQ(model_->NearestSectorSystem(galaxy_->SectorAt(0)->GetKey(), marked), galaxy_->SystemAt(2, 4)->GetKey());
  // From the third sector the first is the one with candidates.
  const ObjectKey from_third = model_->NearestSectorSystem(galaxy_->SectorAt(2)->GetKey(), marked);
  EXPECT_EQ(model_->FindSystemEval(from_third)->GetSector(), &SectorEval(0));
  SystemEval(2, 4).SetRole(0);
  EXPECT_FALSE(model_->NearestSectorSystem(galaxy_->SectorAt(0)->GetKey(), marked).IsValid());
  EXPECT_FALSE(model_->NearestSectorSystem(ObjectKey::Make(0x8F, 0x7777), marked).IsValid());
}

TEST_F(AiWorldModelQueriesTest, TheSystemPositionIsThatOfTheSystemHoldingTheObject) {
  const AiSystemEval& home = SystemEval(0, 0);
  const int32_t packed = int32_t(uint32_t(uint16_t(home.GetMapX())) | uint32_t(uint16_t(home.GetMapY())) << 16);
  ASSERT_NE(packed, 0);
  const ObjectKey ship = Fleet(near_)->Ships().GetItems().begin()->first;
  struct Case {
    const char* what;
    ObjectKey key;
    int32_t position;
  };
  const Case cases[] = {
      {"the system", home.GetKey(), packed},
      {"a fleet there", near_->GetKey(), packed},
      {"a ship of the fleet", ship, packed},
      {"a sector", galaxy_->SectorAt(0)->GetKey(), 0},
      {"an unknown key", kLost, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(model_->GetSystemPosition(c.key), c.position) << c.what;
}

TEST_F(AiWorldModelQueriesTest, TheBuildableClassPickIsTheBestOfItsRanking) {
  // The first construction-yard level researched opens its classes to the side.
  Side* side = FindGameObj<Side>(lookup_key::kAllianceSide);
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(side->SetConstructionYardRdOrder(1, test::kCtx), 1);
  test::AiGalaxyBuilder::Show(side);
  // Order 1 prefers the highest value, order 2 the lowest: the pick holds that end of the ranking.
  for (const int32_t order : {1, 2}) {
    SCOPED_TRACE(order);
    ObjectKey picked;
    const int32_t cost = model_->PickBuildableClass(&picked, 42, 0x10000, 0x4000, order);
    const std::unique_ptr<AiRankedList> ranked = model_->RankBuildableClasses(42, 0x10000, 0x4000, order);
    ASSERT_NE(ranked, nullptr);
    ASSERT_FALSE(ranked->Empty()) << "the side builds no construction-yard class";
    EXPECT_GT(cost, 0);
    const std::map<uint32_t, int32_t> scores = Scores(*ranked);
    ASSERT_EQ(scores.count(picked.Value()), 1u);
    int32_t lowest = scores.begin()->second;
    int32_t highest = lowest;
    for (const auto& [key, score] : scores) {
      lowest = std::min(lowest, score);
      highest = std::max(highest, score);
    }
    EXPECT_EQ(scores.at(picked.Value()), order == 1 ? highest : lowest);
  }
  // A model of no side has no Side object to build for.
  AiWorldModel sideless;
  ObjectKey none;
  EXPECT_EQ(sideless.PickBuildableClass(&none, 42, 0x10000, 0x4000, 2), 0);
  EXPECT_LE(none.Value(), 0xffffffu);
}

}  // namespace
}  // namespace qor
