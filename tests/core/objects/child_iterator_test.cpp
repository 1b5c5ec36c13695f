// Tests of the child walker and its typed kinds: ranges, state and side filters, children that leave
// or join the parent during a walk, and the random pick among an iterator's matches.
#include "core/objects/child_iterator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/base/random_generator.h"
#include "core/tables/checked_arithmetic.h"
#include "support/test_game_obj.h"

namespace qor {
namespace {

using test::TestGameObj;

enum class State { kUsable, kExistingOnly, kEnroute, kGone };

// A parent outside any registry with children attached directly, so a test can take a child out
// of the set, or delete it, without the object model's protocol getting in the way. The children are plain
// test objects under codes of the walks' ranges that no class of the game uses (missions have no class
// yet), since a walk tells children apart only by their keys.
class ChildIteratorTest : public ::testing::Test {
 protected:
  void TearDown() override { SetRulesRandomGenerator(nullptr); }

  // Attaches a child of the type, instance and side in the state; the parent owns it.
  TestGameObj* Add(uint32_t type, int32_t instance, int32_t side = 1, State state = State::kUsable) {
    auto child = std::make_unique<TestGameObj>(type);
    child->SetId(instance);
    const NotifyContext ctx;
    EXPECT_EQ(child->SetControlKind(side, ctx), 1);
    if (state != State::kGone) child->SetCreated(1, ctx);
    if (state == State::kUsable || state == State::kEnroute) child->SetCompleted(1, ctx);
    if (state == State::kEnroute) child->SetEnroute(1, ctx);
    TestGameObj* raw = child.get();
    EXPECT_EQ(parent_.AttachChild(child.release(), nullptr), 1);
    return raw;
  }

  // The keys the iterator meets from First on.
  static std::vector<uint32_t> Walk(ChildIterator& iterator) {
    std::vector<uint32_t> keys;
    for (iterator.First(); iterator.GetCurrent() != nullptr; iterator.Next()) {
      keys.push_back(iterator.GetCurrent()->GetKey().Value());
    }
    return keys;
  }

  TestGameObj parent_{test::kTestPlaceCode};
};

TEST_F(ChildIteratorTest, TypedIteratorsSeeOnlyTheirRangeInKeyOrder) {
  // Added out of key order: the walk follows the set's key order, not the order of insertion.
  for (uint32_t type : {0x91u, 0x09u, 0x11u, 0x15u, 0x19u, 0x1Du, 0x26u, 0x53u, 0x36u, 0x39u, 0x3Du,
                        0x56u, 0x93u, 0x99u, 0xA1u, 0xFFu, 0x00u}) {
    Add(type, 7);
  }
  Add(0x93, 3);
  struct Case {
    const char* name;
    ChildIterator iterator;
    std::vector<uint32_t> expected;
  };
  const auto key = [](uint32_t type, uint32_t instance = 7) {
    return ObjectKey::Make(type, instance).Value();
  };
  const StateFilter any = kFilterAny;
  std::vector<Case> cases = {
      {"GameObj", GameObjIterator(&parent_, any),
       {key(0x09), key(0x11), key(0x15), key(0x19), key(0x1D), key(0x26), key(0x36), key(0x39), key(0x3D),
        key(0x53), key(0x56), key(0x91), key(0x93, 3), key(0x93), key(0x99), key(0xA1)}},
      {"System", SystemIterator(&parent_, any), {key(0x91), key(0x93, 3), key(0x93)}},
      {"Fleet", FleetIterator(&parent_, any), {key(0x09)}},
      {"Unit", UnitIterator(&parent_, any),
       {key(0x11), key(0x15), key(0x19), key(0x1D), key(0x26), key(0x36), key(0x39), key(0x3D)}},
      {"CapShip", CapShipIterator(&parent_, any), {key(0x15), key(0x19)}},
      {"CapitalShip", CapitalShipIterator(&parent_, any), {key(0x15)}},
      {"Ossarak", OssarakIterator(&parent_, any), {key(0x19)}},
      {"DefenseFacility", DefenseFacilityIterator(&parent_, any), {key(0x26)}},
      {"DefenseFacility23", DefenseFacility23Iterator(&parent_, any), {}},
      {"Role", RoleIterator(&parent_, any), {key(0x36), key(0x39), key(0x3D)}},
      {"Character", CharacterIterator(&parent_, any), {key(0x36), key(0x39)}},
      {"CharacterRange", CharacterRangeIterator(&parent_, any), {key(0x36)}},
      {"MinorCharacter", MinorCharacterIterator(&parent_, any), {key(0x39)}},
      {"SpecialForce", SpecialForceIterator(&parent_, any), {key(0x3D)}},
      {"MissionTargetKind", MissionTargetKindIterator(&parent_, any), {key(0x53), key(0x56)}},
      {"MissionResearch", MissionResearchIterator(&parent_, any), {key(0x53)}},
      {"MissionIncite", MissionInciteIterator(&parent_, any), {key(0x56)}},
      {"MissionSubdue", MissionSubdueIterator(&parent_, any), {}},
      {"ManuMgr", ManuMgrIterator(&parent_, any), {key(0xA1)}},
  };

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.iterator), c.expected);
    EXPECT_EQ(c.iterator.Count(), static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(c.iterator.GetCurrent(), nullptr) << "Count leaves the iterator at its end";
    EXPECT_EQ(c.iterator.Any(), c.expected.empty() ? 0 : 1);
  }
}

TEST_F(ChildIteratorTest, NothingMatchesWithoutParentOrChildren) {
  TestGameObj no_children(test::kTestPlaceCode);  // never had a child: no child set at all
  ASSERT_EQ(no_children.GetChildSet(), nullptr);
  TestGameObj emptied(test::kTestPlaceCode);
  auto child = std::make_unique<TestGameObj>(0x09);
  child->SetId(1);
  ASSERT_EQ(emptied.AttachChild(child.get(), nullptr), 1);
  ASSERT_EQ(child->Detach(), 1);  // an empty child set
  const GameObj* parents[] = {nullptr, &no_children, &emptied};
  for (const GameObj* parent : parents) {
    auto iterator = GameObjIterator::AnyState(parent);
    EXPECT_EQ(iterator.First()->GetCurrent(), nullptr);
    EXPECT_EQ(iterator.Next()->GetCurrent(), nullptr);
    EXPECT_EQ(iterator.Count(), 0);
    EXPECT_EQ(iterator.Any(), 0);
  }
}

TEST_F(ChildIteratorTest, StateFilterPicksChildrenByState) {
  Add(0x09, 1, 1, State::kUsable);
  Add(0x09, 2, 1, State::kExistingOnly);
  Add(0x09, 3, 1, State::kEnroute);
  Add(0x09, 4, 1, State::kGone);
  const auto fleet = [](uint32_t instance) { return ObjectKey::Make(0x09, instance).Value(); };
  struct Case {
    StateFilter filter;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {kFilterUsable, {fleet(1)}},
      {kFilterEnroute, {fleet(3)}},
      {kFilterExisting, {fleet(1), fleet(2), fleet(3)}},
      {kFilterAny, {fleet(1), fleet(2), fleet(3), fleet(4)}},
      {static_cast<StateFilter>(0), {}},  // not a filter: matches nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    FleetIterator iterator(&parent_, c.filter);
    EXPECT_EQ(Walk(iterator), c.expected);
  }
}

TEST_F(ChildIteratorTest, SideFilterMatchesTheControlKind) {
  Add(0x09, 1, 1);
  Add(0x09, 2, 2);
  Add(0x09, 3, 3);
  Add(0x09, 4, 2, State::kGone);
  Add(0x15, 5, 2);
  const auto fleet = [](uint32_t instance) { return ObjectKey::Make(0x09, instance).Value(); };

  FleetIterator side2 = FleetIterator::AnyState(&parent_).Controlled(2);
  EXPECT_EQ(side2.IsSideFilterOn(), 1);
  EXPECT_EQ(Walk(side2), (std::vector<uint32_t>{fleet(2), fleet(4)}));
  FleetIterator side2_existing = FleetIterator::Existing(&parent_).Controlled(2);
  EXPECT_EQ(Walk(side2_existing), (std::vector<uint32_t>{fleet(2)}));
  FleetIterator side3 = FleetIterator::AnyState(&parent_).Controlled(3);
  EXPECT_EQ(Walk(side3), (std::vector<uint32_t>{fleet(3)}));
  auto unfiltered = FleetIterator::AnyState(&parent_);
  EXPECT_EQ(unfiltered.IsSideFilterOn(), 0);
  EXPECT_EQ(unfiltered.Count(), 4);

  // The general form with the caller's range, and the count of the same walk.
  ChildIterator units =
      ChildIterator::Existing(&parent_, TypeCodeRange{0x08, 0x20}).Controlled(2);
  EXPECT_EQ(units.Count(), 2);
  EXPECT_EQ(CountChildrenWithControl(&parent_, TypeCodeRange{0x08, 0x20}, 2, kFilterExisting), 2);
  EXPECT_EQ(CapShipIterator::AnyState(&parent_).Controlled(1).Count(), 0);
}

TEST_F(ChildIteratorTest, RemovingTheCurrentChildEndsTheWalk) {
  TestGameObj* first = Add(0x09, 1);
  Add(0x09, 2);
  Add(0x09, 3);
  auto iterator = FleetIterator::AnyState(&parent_);
  ASSERT_EQ(iterator.First()->GetCurrent(), first);
  std::unique_ptr<GameObj> taken(first);
  ASSERT_EQ(first->Detach(), 1);
  EXPECT_EQ(iterator.Next()->GetCurrent(), nullptr);
  EXPECT_EQ(iterator.Next()->GetCurrent(), nullptr);
  // A fresh walk sees the children that stayed.
  EXPECT_EQ(iterator.Count(), 2);
}

TEST_F(ChildIteratorTest, RemovingTheChildAfterNextKeepsTheWalk) {
  Add(0x09, 1);
  Add(0x09, 2);
  Add(0x09, 3);
  auto iterator = FleetIterator::AnyState(&parent_);
  std::vector<uint32_t> seen;
  // The usual walk: remember the child, move on, then take the child out and delete it.
  for (iterator.First(); iterator.GetCurrent() != nullptr;) {
    GameObj* child = iterator.GetCurrent();
    iterator.Next();
    seen.push_back(child->GetKey().Value());
    ASSERT_EQ(child->Detach(), 1);
    delete child;
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_TRUE(parent_.GetChildSet()->Empty());
}

TEST_F(ChildIteratorTest, ADeletedCurrentChildIsNeverTouched) {
  TestGameObj* doomed = Add(0x09, 1);
  Add(0x09, 2);
  auto iterator = FleetIterator::AnyState(&parent_);
  ASSERT_EQ(iterator.First()->GetCurrent(), doomed);
  ASSERT_EQ(doomed->Detach(), 1);
  delete doomed;  // the sanitizer would catch any use of the dangling current child
  EXPECT_EQ(iterator.Next()->GetCurrent(), nullptr);
}

TEST_F(ChildIteratorTest, AChildReplacedUnderTheCurrentKeyEndsTheWalk) {
  TestGameObj* current = Add(0x09, 1);
  Add(0x09, 2);
  auto iterator = FleetIterator::AnyState(&parent_);
  ASSERT_EQ(iterator.First()->GetCurrent(), current);
  std::unique_ptr<GameObj> taken(current);
  ASSERT_EQ(current->Detach(), 1);
  Add(0x09, 1);  // another object now filed under the same key
  EXPECT_EQ(iterator.Next()->GetCurrent(), nullptr);
}

TEST_F(ChildIteratorTest, ChildrenAddedBehindTheCurrentOneAreReached) {
  Add(0x09, 5);
  auto iterator = FleetIterator::AnyState(&parent_);
  ASSERT_NE(iterator.First()->GetCurrent(), nullptr);
  Add(0x09, 2);  // before the current child: not reached
  Add(0x09, 9);  // behind it: reached
  EXPECT_EQ(iterator.Next()->GetCurrent()->GetKey(), ObjectKey::Make(0x09, 9));
  EXPECT_EQ(iterator.Next()->GetCurrent(), nullptr);
}

// The range-for forms walk exactly what First and Next walk: the named filters select the states their
// names say, As hands the matches over as the class, and a named iterator is left where the loop left it.
TEST_F(ChildIteratorTest, RangeForWalksTheMatchesOfTheNamedState) {
  Add(0x09, 1, 1, State::kUsable);
  Add(0x09, 2, 1, State::kExistingOnly);
  Add(0x09, 3, 1, State::kEnroute);
  Add(0x09, 4, 1, State::kGone);
  Add(0x15, 5, 1, State::kUsable);
  const auto keys_of = [](auto&& range) {
    std::vector<uint32_t> keys;
    for (const GameObj* child : range) keys.push_back(child->GetKey().Value());
    return keys;
  };
  struct Case {
    const char* name;
    ChildIterator named;
    StateFilter filter;
  };
  Case cases[] = {
      {"Usable", FleetIterator::Usable(&parent_), kFilterUsable},
      {"Enroute", FleetIterator::Enroute(&parent_), kFilterEnroute},
      {"Existing", FleetIterator::Existing(&parent_), kFilterExisting},
      {"AnyState", FleetIterator::AnyState(&parent_), kFilterAny},
      {"AnyState over a range", ChildIterator::AnyState(&parent_, TypeCodeRange{0x08, 0x20}), kFilterAny},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.named.GetStateFilter(), c.filter);
    ChildIterator by_hand(&parent_, c.named.GetRange(), c.filter);
    const std::vector<uint32_t> expected = Walk(by_hand);
    EXPECT_EQ(keys_of(c.named), expected);
    EXPECT_EQ(c.named.GetCurrent(), nullptr) << "a finished loop leaves the iterator at its end";
    EXPECT_EQ(keys_of(ChildIterator(c.named).As<TestGameObj>()), expected);
    EXPECT_EQ(keys_of(c.named.LookAhead()), expected);
  }

  // A loop that stops early leaves a named iterator at the child it stopped on.
  FleetIterator fleets = FleetIterator::Existing(&parent_);
  for (TestGameObj* fleet : fleets.As<TestGameObj>()) {
    if (fleet->GetId() == 2) break;
  }
  ASSERT_NE(fleets.GetCurrent(), nullptr);
  EXPECT_EQ(fleets.GetCurrent()->GetKey(), ObjectKey::Make(0x09, 2));
}

TEST_F(ChildIteratorTest, RangeForEndsWhereTheBodyTakesTheCurrentChildOut) {
  Add(0x09, 1);
  Add(0x09, 2);
  Add(0x09, 3);
  std::vector<std::unique_ptr<GameObj>> taken;
  int32_t visits = 0;
  for (GameObj* child : FleetIterator::AnyState(&parent_)) {
    ++visits;
    ASSERT_EQ(child->Detach(), 1);
    taken.emplace_back(child);
  }
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(FleetIterator::AnyState(&parent_).Count(), 2);
}

TEST_F(ChildIteratorTest, LookAheadLetsTheBodyDeleteItsChild) {
  Add(0x09, 1);
  Add(0x09, 2);
  Add(0x09, 3);
  Add(0x15, 4);
  std::vector<uint32_t> seen;
  // The sanitizer would catch a look at a deleted child.
  for (GameObj* child : FleetIterator::AnyState(&parent_).LookAhead()) {
    seen.push_back(child->GetKey().Value());
    ASSERT_EQ(child->Detach(), 1);
    delete child;
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{ObjectKey::Make(0x09, 1).Value(), ObjectKey::Make(0x09, 2).Value(),
                                         ObjectKey::Make(0x09, 3).Value()}));
  EXPECT_EQ(GameObjIterator::AnyState(&parent_).Count(), 1);
}

TEST_F(ChildIteratorTest, AnyStopsAtTheFirstMatch) {
  Add(0x36, 1, 1, State::kGone);
  TestGameObj* usable = Add(0x39, 2);
  Add(0x39, 3);
  auto iterator = CharacterIterator::Usable(&parent_);
  EXPECT_EQ(iterator.Any(), 1);
  EXPECT_EQ(iterator.GetCurrent(), usable);
  EXPECT_EQ(iterator.CurrentAs<TestGameObj>(), usable);
}

// ---- the random pick among the matches ----

TEST_F(ChildIteratorTest, PickRandomChildWithNothingToPick) {
  Add(0x15, 1);
  RandomGenerator generator(12345);
  const int32_t before = generator.GetState();
  SetRulesRandomGenerator(&generator);
  auto iterator = FleetIterator::AnyState(&parent_);
  EXPECT_EQ(PickRandomChild(iterator), 1);
  EXPECT_EQ(iterator.GetCurrent(), nullptr);
  EXPECT_EQ(generator.GetState(), before) << "no draw without a match";
}

TEST_F(ChildIteratorTest, PickRandomChildWithoutGeneratorTakesTheFirstMatch) {
  Add(0x09, 1, 1, State::kGone);
  TestGameObj* first_usable = Add(0x09, 2);
  Add(0x09, 3);
  auto iterator = FleetIterator::Usable(&parent_);
  EXPECT_EQ(PickRandomChild(iterator), 1);
  EXPECT_EQ(iterator.GetCurrent(), first_usable);
}

TEST_F(ChildIteratorTest, PickRandomChildOfOneMatchDrawsNothing) {
  TestGameObj* only = Add(0x09, 1);
  RandomGenerator generator(777);
  const int32_t before = generator.GetState();
  SetRulesRandomGenerator(&generator);
  auto iterator = FleetIterator::AnyState(&parent_);
  EXPECT_EQ(PickRandomChild(iterator), 1);
  EXPECT_EQ(iterator.GetCurrent(), only);
  EXPECT_EQ(generator.GetState(), before);
}

TEST_F(ChildIteratorTest, PickRandomChildDrawsOnceOverTheMatches) {
  std::vector<GameObj*> matches;
  for (int32_t i = 1; i <= 5; ++i) {
    matches.push_back(Add(0x09, i * 10));
    Add(0x15, i * 10);  // never matches a fleet walk
  }
  const int32_t seed = 424242;
  SCOPED_TRACE(seed);
  RandomGenerator picker(seed);
  RandomGenerator expected(seed);
  SetRulesRandomGenerator(&picker);
  std::vector<int> times_picked(matches.size(), 0);
  for (int round = 0; round < 200; ++round) {
    auto iterator = FleetIterator::AnyState(&parent_);
    ASSERT_EQ(PickRandomChild(iterator), 1);
    // The same seed gives the same pick: the k-th match of one draw over [0, count - 1].
    const int32_t k = expected.UniformBetween(0, 4);
    ASSERT_EQ(iterator.GetCurrent(), matches[k]) << "round " << round;
    ++times_picked[k];
  }
  EXPECT_EQ(picker.GetState(), expected.GetState());
  for (int picked : times_picked) EXPECT_GT(picked, 0);
}

}  // namespace
}  // namespace qor
