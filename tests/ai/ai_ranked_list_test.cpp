// Ranked lists and the selector: ordered insertion with one draw per equal score, the selector's vote by
// summed positions, and the saved forms.
#include "ai/ai_ranked_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/random_generator.h"
#include "core/base/save_stream.h"
#include "core/tables/checked_arithmetic.h"
#include "support/saved_form.h"

namespace qor {
namespace {

ObjectKey Key(uint32_t instance) { return ObjectKey::Make(0x30, instance); }

std::vector<uint32_t> Instances(const AiRankedList& list) {
  std::vector<uint32_t> out;
  for (const auto& item : list.GetItems()) out.push_back(item->GetKey().GetInstance());
  return out;
}

std::vector<int32_t> Positions(const AiRankedList& list) {
  std::vector<int32_t> out;
  for (const auto& item : list.GetItems()) out.push_back(item->GetPosition());
  return out;
}

std::unique_ptr<AiRankedList> List(int32_t order, const std::vector<std::pair<uint32_t, int32_t>>& items) {
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [instance, score] : items) list->Add(Key(instance), score);
  list->NumberPositions();
  return list;
}

// The rules generator the draws come from, for the test's life; none before and after.
class AiRankedListTest : public ::testing::Test {
 protected:
  void TearDown() override { SetRulesRandomGenerator(nullptr); }
  void UseGenerator(int32_t seed) {
    generator_ = RandomGenerator(seed);
    SetRulesRandomGenerator(&generator_);
  }
  RandomGenerator generator_;
};

TEST_F(AiRankedListTest, DistinctScoresStandInTheOrdersDirection) {
  auto ascending = List(1, {{1, 30}, {2, 10}, {3, 20}});
  EXPECT_EQ(Instances(*ascending), (std::vector<uint32_t>{2, 3, 1}));
  EXPECT_EQ(Positions(*ascending), (std::vector<int32_t>{1, 2, 3}));
  for (int32_t order : {0, 2, 7}) {
    EXPECT_EQ(Instances(*List(order, {{1, 30}, {2, 10}, {3, 20}})), (std::vector<uint32_t>{1, 3, 2})) << order;
  }
}

TEST_F(AiRankedListTest, WithoutAGeneratorANewEqualItemGoesInFrontOfTheFirstEqualOne) {
  auto list = List(1, {{1, 5}, {2, 5}, {3, 5}, {4, 1}, {5, 5}});
  EXPECT_EQ(Instances(*list), (std::vector<uint32_t>{4, 5, 3, 2, 1}));
}

// Each equal item the walk meets costs one draw of RollBelow(10); the walk stops before the first one
// whose draw is below 5. A reference generator of the same seed tells where that is.
TEST_F(AiRankedListTest, EveryEqualComparisonDrawsOnceAndADrawBelowFiveStopsTheWalk) {
  for (int32_t seed = 1; seed <= 24; ++seed) {
    SetRulesRandomGenerator(nullptr);
    auto list = List(1, {{1, 5}, {2, 5}, {3, 5}, {4, 9}});  // 3, 2, 1, 4 without draws
    UseGenerator(seed);
    RandomGenerator reference(seed);
    std::size_t stop = 0;
    while (stop < 3 && reference.UniformBelow(10) >= 5) ++stop;
    const std::size_t draws = stop < 3 ? stop + 1 : 3;
    list->Add(Key(9), 5);
    std::vector<uint32_t> expected{3, 2, 1, 4};
    expected.insert(expected.begin() + std::ptrdiff_t(stop), 9);
    EXPECT_EQ(Instances(*list), expected) << "seed " << seed;
    RandomGenerator after(seed);
    for (std::size_t i = 0; i < draws; ++i) after.UniformBelow(10);
    EXPECT_EQ(generator_.GetState(), after.GetState()) << "seed " << seed;
  }
}

TEST_F(AiRankedListTest, AddRefusesNullAndUnusableKeys) {
  AiRankedList list(1);
  EXPECT_EQ(list.Add(nullptr), 2);
  EXPECT_EQ(list.Add(ObjectKey::Make(0, 7), 1), 7);
  EXPECT_EQ(list.Add(ObjectKey::Make(0x30, 0), 1), 0);
  EXPECT_EQ(list.Add(Key(12), 1), 12);
  EXPECT_EQ(Instances(list), (std::vector<uint32_t>{12}));
  std::unique_ptr<AiRankedItem> none;
  EXPECT_EQ(list.Insert(std::move(none)), 0);
  auto taken = list.TakeByKey(Key(12));
  ASSERT_NE(taken, nullptr);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.TakeByKey(Key(12)), nullptr);
}

TEST_F(AiRankedListTest, AnEmptySelectorOrCandidateListYieldsTheNullKey) {
  AiRankedSelector selector;
  EXPECT_EQ(selector.PickBest(), ObjectKey::Null());
  selector.AddList(std::make_unique<AiRankedList>(1));
  EXPECT_EQ(selector.PickBest(), ObjectKey::Null());
  selector.AddList(nullptr);
  EXPECT_EQ(selector.GetLists().size(), 1u);
}

TEST_F(AiRankedListTest, ASingleListYieldsItsItemsFromTheLastPositionDown) {
  AiRankedSelector high;
  high.AddList(List(1, {{1, 30}, {2, 10}, {3, 20}}));
  AiRankedSelector near;
  near.AddList(List(2, {{1, 30}, {2, 10}, {3, 20}}));  // a distance: the nearest first
  std::vector<uint32_t> by_high, by_near;
  for (int i = 0; i < 4; ++i) {
    by_high.push_back(high.PickBest().GetInstance());
    by_near.push_back(near.PickBest().GetInstance());
  }
  const uint32_t none = ObjectKey::Null().GetInstance();
  EXPECT_EQ(by_high, (std::vector<uint32_t>{1, 3, 2, none}));
  EXPECT_EQ(by_near, (std::vector<uint32_t>{2, 3, 1, none}));
}

TEST_F(AiRankedListTest, TheSelectorSumsPositionsAndDropsCandidatesOtherListsLack) {
  AiRankedSelector selector;
  // A: 1 (pos 1), 2 (pos 2), 3 (pos 3), 4 (pos 4); B: 4 (1), 1 (2), 2 (3) - 3 is missing from B.
  selector.AddList(List(1, {{1, 10}, {2, 20}, {3, 30}, {4, 40}}));
  selector.AddList(List(1, {{4, 1}, {1, 2}, {2, 3}}));
  // Sums: 1 -> 3, 2 -> 5, 4 -> 5; 2 comes first in A.
  EXPECT_EQ(selector.PickBest(), Key(2));
  EXPECT_EQ(Instances(*selector.GetLists().front()), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(selector.PickBest(), Key(4));
  EXPECT_EQ(selector.PickBest(), Key(1));
  EXPECT_EQ(selector.PickBest(), ObjectKey::Null());
}

TEST_F(AiRankedListTest, PrioritiesOrderTheListsAndARepeatedPriorityIsRefused) {
  AiRankedSelector selector;
  auto seven = List(1, {{1, 1}});
  seven->SetId(7);
  selector.AddList(std::move(seven));
  auto again = List(1, {{2, 1}});
  again->SetId(7);
  selector.AddList(std::move(again));
  selector.AddList(List(1, {{3, 1}}));  // the next priority: 8
  auto three = List(1, {{4, 1}});
  three->SetId(3);
  selector.AddList(std::move(three));
  std::vector<int32_t> priorities;
  for (const auto& list : selector.GetLists()) priorities.push_back(list->GetId());
  EXPECT_EQ(priorities, (std::vector<int32_t>{3, 7, 8}));
  EXPECT_EQ(selector.GetNextPriority(), 9);
  EXPECT_EQ(Instances(*selector.GetLists().front()), (std::vector<uint32_t>{4}));
  selector.Clear();
  EXPECT_TRUE(selector.Empty());
  EXPECT_EQ(selector.GetNextPriority(), 1);
}

// Reading re-adds the items, so ties may come back in another order: the priorities, the order of the
// lists and every key's position stay.
TEST_F(AiRankedListTest, AReloadedSelectorKeepsItsPrioritiesListsAndPositions) {
  AiRankedSelector selector;
  selector.AddList(List(1, {{1, 5}, {2, 5}, {3, 8}, {4, 5}}));
  selector.AddList(List(2, {{1, 3}, {2, 1}, {3, 2}, {4, 9}}));
  const std::vector<uint8_t> bytes = test::WrittenBytes([&](io::ostream& out) { return selector.Save(out); });
  UseGenerator(99);
  AiRankedSelector loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader.Stream()), 1);
  EXPECT_EQ(loaded.GetNextPriority(), selector.GetNextPriority());
  ASSERT_EQ(loaded.GetLists().size(), 2u);
  auto held = selector.GetLists().begin();
  for (const auto& list : loaded.GetLists()) {
    EXPECT_EQ(list->GetId(), (*held)->GetId());
    EXPECT_EQ(list->GetOrder(), (*held)->GetOrder());
    ASSERT_EQ(list->Size(), (*held)->Size());
    for (const auto& item : (*held)->GetItems()) {
      const AiRankedItem* copy = list->FindByKey(item->GetKey());
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->GetPosition(), item->GetPosition());
      EXPECT_EQ(copy->GetScore(), item->GetScore());
    }
    ++held;
  }
}

// Making a list draws for its ties, so which ranking runs first is part of the game: the last one runs
// first, whatever order a compiler gives a call's arguments, and each list comes back in its ranking's
// place with the draws that order gave it.
TEST_F(AiRankedListTest, RankingsAreMadeLastFirstAndEachListComesBackInItsRankingsPlace) {
  const std::vector<std::pair<uint32_t, int32_t>> tied{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}};
  UseGenerator(17);
  std::vector<std::vector<uint32_t>> expected(3);
  for (int32_t index = 2; index >= 0; --index) expected[size_t(index)] = Instances(*List(1, tied));
  const int32_t state_after = generator_.GetState();
  ASSERT_NE(expected[0], expected[2]) << "the seed must tell the orders apart";

  UseGenerator(17);
  std::vector<int32_t> made;
  auto ranking = [&](int32_t index) {
    return [&made, &tied, index] {
      made.push_back(index);
      return List(1, tied);
    };
  };
  const auto lists = MakeRankingsLastFirst(ranking(0), ranking(1), ranking(2));
  EXPECT_EQ(made, (std::vector<int32_t>{2, 1, 0}));
  for (size_t index = 0; index < lists.size(); ++index) {
    ASSERT_NE(lists[index], nullptr);
    EXPECT_EQ(Instances(*lists[index]), expected[index]) << "ranking " << index;
  }
  EXPECT_EQ(generator_.GetState(), state_after);
}

TEST_F(AiRankedListTest, ALoadRefusesCountsBeyondItsBounds) {
  for (const std::vector<int32_t>& words : std::vector<std::vector<int32_t>>{
           {1, int32_t(AiRankedSelector::kMaxReadCount) + 1},       // lists
           {1, 1, 0, 1, int32_t(AiRankedList::kMaxReadCount) + 1},  // items
           {1, -1},
           {1, 1, 0, 1},  // a list cut short
       }) {
    io::MemoryWriter writer(1 << 10);
    for (int32_t word : words) WriteInt32(writer.Stream(), word);
    const auto bytes = writer.TakeBytes();
    io::MemoryReader reader(bytes);
    AiRankedSelector selector;
    EXPECT_EQ(selector.Load(reader.Stream()), 0);
    EXPECT_FALSE(io::IsStreamGood(reader.Stream()));
  }
}

}  // namespace
}  // namespace qor
