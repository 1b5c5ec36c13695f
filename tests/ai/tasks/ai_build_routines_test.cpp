// The building tasks' shared routines over a real galaxy: the allowances' integer arithmetic, the quota's
// stages, scrapping at planned sites and making room at a site, and the scrap the game carries out.
#include "ai/tasks/ai_build_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ai/ai_ranked_list.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/order_type_ids.h"
#include "core/objects/child_iterator.h"
#include "sim/order_base.h"
#include "sim/orders/manufacture_orders.h"
#include "support/ai_build_game.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

namespace ai_galaxy = test::ai_galaxy;

// The task fields a context points into.
struct TaskFields {
  AiRankedSelector selector;
  ObjectKeySet sites;
  ObjectKeySet current_sites;
  ObjectKey site;
  ObjectKey builder;
  ObjectKey product{0};
  int32_t count = 0;
  int32_t limit = 0;
  int32_t cap = 0;

  AiBuildContext Context(AiWorldModel* model, int32_t share) {
    return AiBuildContext{model, 1, share, &selector, &sites, &current_sites, &site, &builder, &product,
                          &count, &limit, &cap};
  }
};

// A side of the capacity that requires nothing, the site its task's only planned site and choice with what
// it committed, the builder's limit and the site's cap.
struct SitePlan {
  int32_t capacity;
  int32_t committed;
  int32_t limit;
  int32_t cap;
};

class AiBuildRoutinesTest : public test::AiBuildGame {
 protected:
  void SetUp() override {
    test::AiBuildGame::SetUp();
    site_ = galaxy_->SystemAt(2, 0);
  }

  void Means(int32_t capacity, int32_t required) {
    model_->SetSummary(0, capacity);
    model_->SetSummary(1, required);
  }
  void PlanAlone(const AiBuildProfile& profile, const SitePlan& plan) {
    Means(plan.capacity, 0);
    Eval(site_).SetColumn(profile.CommittedColumn(), plan.committed);
    fields_.sites.Clear();
    fields_.sites.InsertKey(site_->GetKey());
    fields_.site = site_->GetKey();
    fields_.limit = plan.limit;
    fields_.cap = plan.cap;
  }

  System* site_ = nullptr;
  TaskFields fields_;
};

// Each step truncates: capacity × share / 100 × percent / 100 less what is spent; nothing when the free
// capacity does not cover it; negative when overspent.
TEST_F(AiBuildRoutinesTest, TheWorldAllowanceIsATruncatedShareOfTheFreeCapacity) {
  struct Case {
    const char* what;
    int32_t capacity;
    int32_t required;
    int32_t share;
    int32_t spent;
    int32_t allowance;
  };
  // The fleet task's profile: 90 percent, spent in summary entry 50.
  const Case cases[] = {
      {"a plain share", 1000, 0, 30, 20, 250},
      // 119 × 10 / 100 = 11, 11 × 90 / 100 = 9 (one product and division would give 10).
      {"truncated at each step", 119, 0, 10, 0, 9},
      {"the free capacity falls short", 1000, 800, 30, 0, 0},
      {"exactly covered", 1000, 730, 30, 0, 270},
      {"overspent", 1000, 0, 30, 400, -130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Means(c.capacity, c.required);
    model_->SetSummary(kAiTask11Profile.WorldSpentEntry(), c.spent);
    EXPECT_EQ(fields_.Context(model_.get(), c.share).WorldAllowance(kAiTask11Profile), c.allowance);
  }
}

// The site allowance takes off what the planned sites with an evaluation have committed.
TEST_F(AiBuildRoutinesTest, TheSiteAllowanceTakesOffWhatThePlannedSitesCommitted) {
  System* second = galaxy_->SystemAt(2, 1);
  Eval(site_).SetColumn(kAiTask2Profile.CommittedColumn(), 5);
  Eval(second).SetColumn(kAiTask2Profile.CommittedColumn(), 7);
  fields_.sites.InsertKey(site_->GetKey());
  fields_.sites.InsertKey(second->GetKey());
  // A planned key without an evaluation commits nothing.
  fields_.sites.InsertKey(galaxy_->SystemAt(2, 2)->GetKey());
  Means(1000, 0);
  // 1000 × 3 / 100 × 100 / 100 = 30, less 12.
  EXPECT_EQ(fields_.Context(model_.get(), 3).SiteAllowance(kAiTask2Profile), 18);
  Eval(second).SetColumn(kAiTask2Profile.CommittedColumn(), 40);
  EXPECT_EQ(fields_.Context(model_.get(), 3).SiteAllowance(kAiTask2Profile), -15);
}

// The quota counts what the site allowance buys of the cheapest construction-yard class, bounded by the
// builder's limit, the site's cap and its free energy; below the cost it buys nothing and the activity
// ends, as it does when a bound leaves no unit to order (the game refuses a manufacture order of none); a
// negative allowance goes to the overspent stage.
TEST_F(AiBuildRoutinesTest, TheQuotaCountsWhatTheSiteAllowanceBuys) {
  ObjectKey type;
  const int32_t cost = model_->PickBuildableClass(&type, 42, kAiTask2Profile.ClassMask(), 0x4000, 2);
  ASSERT_GT(cost, 0) << "the side can build no construction-yard class " << std::hex << type.Value();
  AiSystemEval& site = Eval(site_);
  struct Case {
    const char* what;
    SitePlan plan;
    int32_t free_energy;
    int32_t stage;
    int32_t count;
  };
  // Share 100 of the production facility profile's 100 percent: the allowance is capacity less committed.
  const Case cases[] = {
      {"affordable", {5 * cost, 0, 9, 9}, 100, kAiTask2Profile.StageIfAffordable(), 5},
      {"bounded by the limit", {5 * cost, 0, 2, 9}, 100, kAiTask2Profile.StageIfAffordable(), 2},
      {"bounded by the cap", {5 * cost, 0, 9, 3}, 100, kAiTask2Profile.StageIfAffordable(), 3},
      {"bounded by the free energy", {5 * cost, 0, 9, 9}, 1, kAiTask2Profile.StageIfAffordable(), 1},
      {"no free energy at the site", {5 * cost, 0, 9, 9}, 0, 0, 0},
      {"a site without cap", {5 * cost, 0, 9, 0}, 100, 0, 0},
      {"a positive allowance below the cost", {cost - 1, 0, 9, 9}, 100, 0, 0},
      {"nothing left", {cost, cost, 9, 9}, 100, 0, 0},
      {"overspent", {cost, cost + 1, 9, 9}, 100, kAiTask2Profile.StageIfOverspent(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanAlone(kAiTask2Profile, c.plan);
    site.SetColumn(15, c.free_energy);
    fields_.count = 7;
    AiBuildContext context = fields_.Context(model_.get(), 100);
    EXPECT_EQ(context.CheckQuota(kAiTask2Profile), c.stage);
    EXPECT_EQ(fields_.count, c.count);
  }
}

// A product key without a type code (no class of the mask) never yields a count, however rich the side.
TEST_F(AiBuildRoutinesTest, AProductKeyWithoutATypeCodeNeverYieldsACount) {
  AiBuildProfile profile = kAiTask2Profile;
  profile.words[12] = 0x40000000;  // a class mask no facility class holds
  Eval(site_).SetColumn(15, 100);
  fields_.site = site_->GetKey();
  fields_.limit = 9;
  fields_.cap = 9;
  Means(1000000, 0);
  EXPECT_EQ(fields_.Context(model_.get(), 100).CheckQuota(profile), 0);
  EXPECT_LE(fields_.product.Value(), 0xffffffu);
  EXPECT_EQ(fields_.count, 0);
}

// The guard every building task's sizing shares: no count without a known cost and a real class key (an order
// for product 0 would only be refused, costing the task its turn); else the count the allowance buys.
TEST(AiBuildRoutinesFitTest, ACountWithoutAClassToBuyIsZeroAndOtherwiseWhatTheAllowanceBuys) {
  const ObjectKey cruiser(0x10000002u);
  struct Case {
    int32_t allowance;
    int32_t cost;
    ObjectKey product;
    int32_t count;
    int32_t fitted;
  };
  const Case cases[] = {{100, 0, cruiser, 5, 0},           {100, 10, ObjectKey(0x2u), 5, 0},
                        {100, 10, ObjectKey(0xffffffu), 5, 0}, {100, 10, cruiser, 5, 5},
                        {35, 10, cruiser, 5, 3},           {9, 10, cruiser, 5, 0}};
  for (const Case& c : cases) {
    int32_t count = c.count;
    ai_build::FitCountToAllowance(c.allowance, c.cost, c.product, &count);
    EXPECT_EQ(count, c.fitted) << "allowance " << c.allowance << ", cost " << c.cost << ", product "
                               << std::hex << c.product.Value();
  }
}

// The building tasks' pick over several rankings makes the last list first (each may draw for its ties) and
// takes its candidates from the first; the selector is left empty.
TEST(AiBuildRoutinesPickTest, APickOverSeveralRankingsMakesTheLastListFirstAndTakesTheFirstsCandidates) {
  const auto list = [](const std::vector<std::pair<uint32_t, int32_t>>& items) {
    auto made = std::make_unique<AiRankedList>(1);
    for (const auto& [instance, score] : items) made->Add(ObjectKey::Make(0x30, instance), score);
    made->NumberPositions();
    return made;
  };
  AiRankedSelector selector;
  std::vector<int32_t> made;
  // Both keys sum to 3 positions; the tie goes to the first in the candidates' order, 1 in the first list.
  const ObjectKey best = ai_build::PickOf(
      selector,
      [&] {
        made.push_back(0);
        return list({{1, 10}, {2, 20}});
      },
      [&] {
        made.push_back(1);
        return list({{2, 10}, {1, 20}});
      });
  EXPECT_EQ(made, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(best, ObjectKey::Make(0x30, 1));
  EXPECT_TRUE(selector.Empty());
}

// Planned sites without room leave the set and lose their mark; a site with a usable manufacturing
// facility and room above 1 is taken; the last room of a lone site is kept.
TEST_F(AiBuildRoutinesTest, ScrappingAtPlannedSitesKeepsALoneSiteWithRoomOne) {
  const AiBuildProfile& profile = kAiTask11Profile;
  const uint32_t mark = profile.SiteMark();
  ASSERT_NE(galaxy_->AddFacility(site_, ai_galaxy::kShipyard, 1), nullptr);
  AiSystemEval& site = Eval(site_);
  site.SetCondition(0x1000 | mark);
  site.SetColumn(profile.RoomColumn(), 1);
  fields_.sites.InsertKey(site_->GetKey());
  AiBuildContext context = fields_.Context(model_.get(), 30);
  EXPECT_EQ(context.ScrapAtPlannedSite(profile, 0), nullptr);
  EXPECT_EQ(fields_.sites.Size(), 1u);

  // With a second planned site (one that cannot build yet) the last room is given up: the site is taken,
  // unplanned and its first shipyard scrapped.
  System* second = galaxy_->SystemAt(2, 1);
  AiSystemEval& second_eval = Eval(second);
  second_eval.SetCondition(mark);
  second_eval.SetColumn(profile.RoomColumn(), 3);
  fields_.sites.InsertKey(second->GetKey());
  std::unique_ptr<OrderBase> scrap = context.ScrapAtPlannedSite(profile, 0);
  ASSERT_NE(scrap, nullptr);
  EXPECT_EQ(scrap->TypeId(), kScrapOrder);
  EXPECT_EQ(scrap->GetSide(), 1);
  EXPECT_EQ(scrap->Objects().Size(), 1u);
  EXPECT_EQ(fields_.site, site_->GetKey());
  EXPECT_EQ(site.GetCondition() & mark, 0u);
  EXPECT_EQ(fields_.sites.Find(site_->GetKey()), nullptr);
  EXPECT_NE(fields_.sites.Find(second->GetKey()), nullptr);

  // A site without room leaves the set and loses its mark.
  second_eval.SetColumn(profile.RoomColumn(), 0);
  EXPECT_EQ(context.ScrapAtPlannedSite(profile, 0), nullptr);
  EXPECT_TRUE(fields_.sites.Empty());
  EXPECT_EQ(second_eval.GetCondition() & mark, 0u);
  Carry(std::move(scrap));
  EXPECT_EQ(ChildIterator::Usable(site_, TypeCodeRange{0x28, 0x29}).Count(), 0);
}

// Making room clears the families whose guard bits are clear at the site, never a guarded one.
TEST_F(AiBuildRoutinesTest, MakingRoomLeavesGuardedFamiliesUntouched) {
  const AiBuildProfile& profile = kAiTask2Profile;  // families 0 (guard 0x200000) and 1 (guard 0x400000)
  const ObjectKey shipyard = galaxy_->AddFacility(site_, ai_galaxy::kShipyard, 1)->GetKey();
  const ObjectKey training = galaxy_->AddFacility(site_, ai_galaxy::kTrainingFacility, 1)->GetKey();
  const ObjectKey yard = galaxy_->AddFacility(site_, ai_galaxy::kConstructionYard, 1)->GetKey();
  struct Case {
    const char* what;
    uint32_t guards;
    std::set<uint32_t> scrapped;
  };
  const Case cases[] = {
      {"no guard", 0, {shipyard.Value(), training.Value()}},
      {"shipyards guarded", 0x200000, {training.Value()}},
      {"training facilities guarded", 0x400000, {shipyard.Value()}},
  };
  AiSystemEval& site = Eval(site_);
  site.SetColumn(15, 1);
  fields_.site = site_->GetKey();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    site.SetCondition(c.guards);
    std::unique_ptr<OrderBase> scrap = fields_.Context(model_.get(), 3).MakeRoomAtSite(profile);
    ASSERT_NE(scrap, nullptr);
    EXPECT_EQ(KeysOf(*scrap), c.scrapped);
    EXPECT_EQ(KeysOf(*scrap).count(yard.Value()), 0u);
  }
  // Both guarded and the site still has free energy: nothing is in the way.
  site.SetCondition(0x600000);
  EXPECT_EQ(fields_.Context(model_.get(), 3).MakeRoomAtSite(profile), nullptr);

  site.SetCondition(0x200000);
  Carry(fields_.Context(model_.get(), 3).MakeRoomAtSite(profile));
  EXPECT_EQ(ChildIterator::Usable(site_, TypeCodeRange{0x28, 0x29}).Count(), 1);
  EXPECT_EQ(ChildIterator::Usable(site_, TypeCodeRange{0x29, 0x2a}).Count(), 0);
}

// With nothing else in the way and no free energy, a site gives up one mine for the task's facility only when
// the site allowance buys one, the builder's limit and the site's cap leave room for it, and the side's
// maintenance without the mine's capacity still carries the facility's upkeep: otherwise the mine stays, and
// the task's turn cannot scrap it and then put a mine back in the empty slot.
TEST_F(AiBuildRoutinesTest, MakingRoomGivesUpAMineOnlyForAFacilityTheSideCanPayForAndKeep) {
  const AiBuildProfile& profile = kAiTask2Profile;
  ObjectKey type;
  const int32_t cost = model_->PickBuildableClass(&type, 42, profile.ClassMask(), 0x4000, 2);
  ASSERT_GT(cost, 0);
  GameObj* mine = galaxy_->AddFacility(site_, ai_galaxy::kMine, 1);
  ASSERT_NE(mine, nullptr);
  test::AiGalaxyBuilder::Show(site_);
  const GameObj* seen = FindGameObjView(1, mine->GetKey());
  ASSERT_NE(seen, nullptr);
  const int32_t upkeep = ai_build::UpkeepCapacityOf(*seen);
  ASSERT_GT(upkeep, 0) << "a mine gives its side maintenance capacity";
  AiSystemEval& site = Eval(site_);
  site.SetCondition(0x600000);  // the manufacturing families are another task's
  site.SetColumn(15, 0);
  site.SetColumn(2, 1);
  model_->SetSummary(19, 5);
  model_->SetSummary(20, 5);
  struct Case {
    const char* what;
    SitePlan plan;
    bool scrapped;
  };
  // Share 100 of the profile's 100 percent: the allowance is the capacity less what is committed.
  const Case cases[] = {
      {"affordable and carried", {cost + upkeep, 0, 9, 9}, true},
      {"the allowance buys none", {cost - 1, 0, 9, 9}, false},
      {"the upkeep falls short without the mine", {cost + upkeep - 1, upkeep - 1, 9, 9}, false},
      {"no room under the builder's limit", {cost + upkeep, 0, 0, 9}, false},
      {"no room under the site's cap", {cost + upkeep, 0, 9, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanAlone(profile, c.plan);
    std::unique_ptr<OrderBase> scrap = fields_.Context(model_.get(), 100).MakeRoomAtSite(profile);
    if (!c.scrapped) {
      EXPECT_EQ(scrap, nullptr);
      continue;
    }
    ASSERT_NE(scrap, nullptr);
    ASSERT_EQ(KeysOf(*scrap).size(), 1u);
    EXPECT_EQ(ObjectKey(*KeysOf(*scrap).begin()).GetTypeCode(), 0x2Cu);
  }
}

// The builder's orders: a destination order to a system from a construction yard, the manufacture order
// with the product and the count; a builder or destination of another range gives none.
TEST_F(AiBuildRoutinesTest, TheBuildersOrdersNeedABuilderAndADestinationOfTheirRanges) {
  const ManuMgr* manager = site_->FindManuMgr(1);
  ASSERT_NE(manager, nullptr);
  fields_.builder = manager->GetKey();
  fields_.product = ObjectKey(ai_galaxy::kMine.Value());
  fields_.count = 2;
  AiBuildContext context = fields_.Context(model_.get(), 3);
  std::unique_ptr<OrderBase> destination = context.MakeDestinationOrder(site_->GetKey(), 0xa0, 0x90, 0x98);
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(destination->TypeId(), kDestinationOrder);
  EXPECT_EQ(destination->GetTarget(), site_->GetKey());
  EXPECT_EQ(KeysOf(*destination), std::set<uint32_t>{manager->GetKey().Value()});
  std::unique_ptr<OrderBase> order = context.MakeManufactureOrder(kManufactureOrder210, 0xa0);
  ASSERT_NE(order, nullptr);
  const auto& manufacture = dynamic_cast<const ManufactureOrderBase&>(*order);
  EXPECT_EQ(manufacture.TypeId(), kManufactureOrder210);
  EXPECT_EQ(manufacture.GetProductType(), ai_galaxy::kMine);
  EXPECT_EQ(manufacture.GetCount(), 2);

  EXPECT_EQ(context.MakeDestinationOrder(galaxy_->SectorAt(2)->GetKey(), 0xa0, 0x90, 0x98), nullptr);
  EXPECT_EQ(context.MakeManufactureOrder(kManufactureOrder211, 0xa2), nullptr);
  fields_.builder = site_->GetKey();
  EXPECT_EQ(context.MakeDestinationOrder(site_->GetKey(), 0xa0, 0x90, 0x98), nullptr);
}

}  // namespace
}  // namespace qor
