// The ship record over the AI galaxy: what a carrier's squadrons and regiments add and flag, its fleet
// moves and destruction notes, and the set's saved form with damaged input.
#include "ai/ai_ship_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_unit_class_catalogue.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "support/ai_galaxy_builder.h"
#include "support/saved_form.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

// Fixture holding one side 1 system, a fleet in it and that fleet's first capital ship. A test
// first adds what the ship carries, then builds the records, then looks at the ship's record;
// cargo added after the build needs MarkChanged before a Refresh takes it in.
class AiShipRecordTest : public test::AiGalaxyGame {
 protected:
  // The base set-up has to run first, since model_ and galaxy_ are used straight after it. A
  // failed ASSERT here keeps the test body from running, so tests use the three pointers without
  // checking them again.
  void SetUp() override {
    AiGalaxyGame::SetUp();
    model_->Catalogue().Build(1);
    system_ = galaxy_->SystemAt(1, 1);
    ASSERT_EQ(galaxy_->SetControl(system_, 1), 1);
    fleet_ = galaxy_->AddFleet(system_, 1, 1);
    ASSERT_NE(fleet_, nullptr);
    ship_ = ChildIterator::Existing(fleet_, type_range::kCapitalShips).begin().operator*();
    ASSERT_NE(ship_, nullptr);
  }
  // The ship set built over what is placed now.
  void BuildShips() { RunUntilDone([&] { return model_->ShipRecords().SetupStep(); }); }
  // Looks the record up by key on each call, so the ship set must have been built already. EXPECT
  // is used because ASSERT only works in functions that return void.
  AiShipRecord& Record() {
    AiShipRecord* record = model_->FindShipRecord(ship_->GetKey());
    EXPECT_NE(record, nullptr);
    return *record;
  }
  // The unit moving (EnrouteActive) in both views.
  static void SetMoving(GameObj* unit) {
    // A failed ASSERT leaves only this helper and not the calling test, which runs on with the
    // failure recorded.
    ASSERT_EQ(unit->SetEnrouteActive(1, test::kCtx), 1);
    test::AiGalaxyBuilder::Show(unit);
  }
  const AiFighterClass& Fighters() const {
    const AiClassRecordBase* record = model_->Catalogue().FindClass(test::ai_galaxy::kFighters);
    EXPECT_NE(record, nullptr);
    // The cast is unchecked and relies on the kFighters key naming a fighter class in the
    // catalogue that SetUp built.
    return static_cast<const AiFighterClass&>(*record);
  }

  // Plain pointers to objects got from galaxy_; the fixture deletes none of them.
  System* system_ = nullptr;
  Fleet* fleet_ = nullptr;
  GameObj* ship_ = nullptr;
};

TEST_F(AiShipRecordTest, ACarrierCountsOnlyItsStationarySquadronsButRatesEveryCompletedOne) {
  FightSquad* stationary = galaxy_->AddSquadron(ship_, 1);
  FightSquad* moving = galaxy_->AddSquadron(ship_, 1);
  ASSERT_NE(stationary, nullptr);
  ASSERT_NE(moving, nullptr);
  SetMoving(moving);
  BuildShips();
  AiShipRecord& record = Record();
  ASSERT_EQ(record.Refresh(), 1);
  EXPECT_EQ(record.GetCounter(5), 2);
  // Counter 5 takes both squadrons and counter 6 only the one standing still. Counter 17 is 1 for
  // the ship plus 1 for the stationary squadron, the same sum as in the regiment test below.
  EXPECT_EQ(record.GetCounter(6), 1);
  EXPECT_EQ(record.GetCounter(17), 2);
  EXPECT_NE(record.GetFlags() & 0x100, 0u) << "carries squadrons";
  EXPECT_NE(record.GetFlags() & 0x10000, 0u) << "something aboard is moving";
  // A moving squadron leaves 0x8000 clear as long as it is completed, whereas a moving regiment
  // sets it together with 0x10000.
  EXPECT_EQ(record.GetFlags() & 0x8000, 0u) << "both squadrons are completed";
  EXPECT_NE(record.GetFlags() & AiShipRecord::kOwnSide, 0u);
  EXPECT_NE(record.GetFlags() & AiShipRecord::kUngrouped, 0u);
  // Columns 19 and 20 take the moving squadron too, 14 and 15 only the stationary one.
  const int32_t n = moving->GetSquadSize() - moving->GetSquadSizeDamage();
  const AiFighterClass& fighters = Fighters();
  // With a figure of 0 the differences below would hold even if the moving squadron had been
  // ignored.
  ASSERT_GT(fighters.ScaledPrimary(n), 0);
  // Subtracting the stationary-only column from the one that takes both leaves exactly the moving
  // squadron's share.
  EXPECT_EQ(record.GetCounter(19) - record.GetCounter(14), fighters.ScaledPrimary(n));
  EXPECT_EQ(record.GetCounter(20) - record.GetCounter(15), fighters.ScaledSecondary(n));
  // One squadron's third figure is expected here, not two, while the maintenance in counter 13 is
  // charged for both squadrons.
  EXPECT_EQ(record.GetCounter(16), fighters.ScaledThird(n));
  EXPECT_EQ(record.GetCounter(13), 2 * fighters.GetMaintenanceCost());
  // Nothing marked, nothing recomputed.
  EXPECT_EQ(record.Refresh(), 0);
}

TEST_F(AiShipRecordTest, ARegimentAboardCountsOnlyWhenCompletedAndStanding) {
  struct Case {
    int32_t completed;
    bool moving;
    int32_t counted;
    uint32_t flags;  // of 0x8000 (not ready) and 0x10000 (moving)
  };
  // 0x18000 is 0x8000 and 0x10000 together: a completed regiment on the move is both not ready and
  // moving, while an uncompleted one standing still is only not ready.
  const Case cases[] = {{1, false, 1, 0}, {1, true, 0, 0x18000}, {0, false, 0, 0x8000}};
  for (const Case& c : cases) {
    // The regiment of the case before is destroyed first, so that counter 8 is 1 in each case
    // instead of growing from pass to pass.
    for (GameObj* troop : ChildIterator::Existing(ship_, type_range::kRegiments)) {
      ASSERT_EQ(troop->SetDestroyed(1, test::kCtx), 1);
    }
    test::AiGalaxyBuilder::Show(ship_);
    TroopReg* troop = galaxy_->AddRegiment(ship_, 1, c.completed);
    ASSERT_NE(troop, nullptr);
    if (c.moving) SetMoving(troop);
    // The set is built once, in the first case and after its regiment is aboard. Later cases reuse
    // the record, which is why it is marked changed before each Refresh.
    if (model_->ShipRecords().Empty()) BuildShips();
    AiShipRecord& record = Record();
    record.MarkChanged();
    ASSERT_EQ(record.Refresh(), 1);
    EXPECT_EQ(record.GetCounter(8), 1) << "completed " << c.completed << " moving " << c.moving;
    EXPECT_EQ(record.GetCounter(9), c.counted) << "completed " << c.completed << " moving " << c.moving;
    // The ship itself gives the 1, so the three cases come to 2, 1 and 1.
    EXPECT_EQ(record.GetCounter(17), 1 + c.counted);
    EXPECT_EQ(record.GetFlags() & 0x18000u, c.flags) << "completed " << c.completed << " moving " << c.moving;
    EXPECT_NE(record.GetFlags() & 0x200, 0u) << "carries regiments";
  }
}

// Who is aboard, by whose people they are: the side's own people are passengers to land or captives to
// rescue; the other side's are prisoners, or targets, its story leaders apart.
TEST_F(AiShipRecordTest, PeopleAboardAreFlaggedByWhoseTheyAreAndWhetherCaptured) {
  // Returns the side's first character who is, or is not, one of the five leader keys, and null
  // when there is none; the loop below asserts on that.
  auto first = [](int32_t side, bool leader) -> Character* {
    for (Character* person : test::AiGalaxyBuilder::CharactersOf(side)) {
      const ObjectKey key = person->GetKey();
      const bool is_leader = key == kMajorChar30Key || key == kImsaKey || key == kTarvoKey || key == kDoskelKey ||
                             key == kMajorChar34Key;
      if (is_leader == leader) return person;
    }
    return nullptr;
  };
  struct Case {
    const char* who;
    Character* person;
    bool captured;
    uint32_t flags;  // of 0x40000 0x80000 0x100000 0x200000 0x400000
  };
  // The free and captured rows of a side pick the same character, so each pass has to undo what it
  // did to that person.
  const Case cases[] = {
      {"own, free", first(1, false), false, 0x400000},     {"own, captured", first(1, false), true, 0x80000},
      {"theirs, free", first(2, false), false, 0x100000},  {"theirs, captured", first(2, false), true, 0x200000},
      {"their leader, free", first(2, true), false, 0x40000},
  };
  // The other side's people have records only where the side has seen them.
  for (const Case& c : cases) {
    ASSERT_NE(c.person, nullptr) << c.who;
    ASSERT_NE(galaxy_->MoveCharacter(c.person->GetKey(), system_), nullptr) << c.who;
  }
  model_->SetSide(1);
  RunUntilDone([&] { return model_->Build(); });
  constexpr uint32_t kPeople = 0x40000 | 0x80000 | 0x100000 | 0x200000 | 0x400000;
  for (const Case& c : cases) {
    // The order matters: the person is moved, captured and shown, then their own record is
    // refreshed, and only then the ship's, so the ship is worked out over an up-to-date character
    // record.
    ASSERT_NE(galaxy_->MoveCharacter(c.person->GetKey(), ship_), nullptr) << c.who;
    ASSERT_EQ(c.person->SetCaptured(c.captured ? 1 : 0, test::kCtx), 1);
    test::AiGalaxyBuilder::Show(c.person);
    AiCharacterRecord* person = model_->CharacterRecords().FindRecord(c.person->GetKey());
    ASSERT_NE(person, nullptr) << c.who;
    person->MarkChanged();
    person->Refresh();
    AiShipRecord& record = Record();
    record.MarkChanged();
    ASSERT_EQ(record.Refresh(), 1);
    // The mask spans all five people flags, so equality also proves that the other four are clear.
    EXPECT_EQ(record.GetFlags() & kPeople, c.flags) << c.who;
    // Freed and put back in the system, the person cannot add a flag to the next case.
    ASSERT_EQ(c.person->SetCaptured(0, test::kCtx), 1);
    ASSERT_NE(galaxy_->MoveCharacter(c.person->GetKey(), system_), nullptr) << c.who;
  }
}

TEST_F(AiShipRecordTest, TheShipsSecondAndThirdFiguresAreItsFighterAndTroopBerthsSoItsFleetKnowsTheRoomLeft) {
  ASSERT_NE(galaxy_->AddSquadron(ship_, 1), nullptr);
  ASSERT_NE(galaxy_->AddRegiment(ship_, 1, 1), nullptr);
  EvaluateGalaxy();
  const AiClassRecordBase* cruiser = model_->Catalogue().FindClass(test::ai_galaxy::kAllianceShip);
  ASSERT_NE(cruiser, nullptr);
  // Two fighter berths (class word 61) and one troop berth (word 62); its secondary battery is no berth.
  ASSERT_EQ(cruiser->Value(0x80), 2);
  ASSERT_EQ(cruiser->Value(0x100), 1);
  // If this value were also 2, counter 7 could be filled from the wrong class value and the test
  // would still pass.
  ASSERT_NE(cruiser->Value(0x400), 2);
  AiShipRecord& record = Record();
  EXPECT_EQ(record.GetCounter(7), 2);
  EXPECT_EQ(record.GetCounter(10), 1);
  EXPECT_EQ(record.GetCounter(5), 1);
  EXPECT_EQ(record.GetCounter(8), 1);
  // The fleet's berths (13 troops, 10 fighters) and its room left (22 troops, 23 fighters).
  AiFleetEval* fleet = model_->FindFleetEval(fleet_->GetKey());
  ASSERT_NE(fleet, nullptr);
  // With a single ship in the fleet, the fleet's berths must equal that ship's own: 1 for troops
  // and 2 for fighters.
  ASSERT_EQ(fleet->ShipCount(), 1u);
  EXPECT_EQ(fleet->GetCounter(13), 1);
  EXPECT_EQ(fleet->GetCounter(10), 2);
  // Room left is berths less what is aboard: 1 - 1 = 0 for troops and 2 - 1 = 1 for fighters.
  EXPECT_EQ(fleet->GetCounter(22), 0);
  EXPECT_EQ(fleet->GetCounter(23), 1);
}

TEST_F(AiShipRecordTest, ADestroyedNoteAboutTheShipDropsItsRecordAndOneAboutWhatItCarriedMarksIt) {
  FightSquad* squadron = galaxy_->AddSquadron(ship_, 1);
  ASSERT_NE(squadron, nullptr);
  BuildShips();
  AiShipRecord& record = Record();
  record.Refresh();
  ASSERT_FALSE(record.IsChanged());
  // The result tells whether the note was about the ship itself: 0 for its squadron, which only
  // marks the record and its fleet's evaluation, and 1 for the ship's own key further down.
  EXPECT_EQ(record.NoteDestroyed(squadron->GetKey()), 0);
  EXPECT_TRUE(record.IsChanged());
  EXPECT_TRUE(model_->FindFleetEval(fleet_->GetKey())->IsDirty());
  model_->ShipRecords().NoteDestroyed(ship_->GetKey(), squadron->GetKey());
  EXPECT_NE(model_->FindShipRecord(ship_->GetKey()), nullptr);

  EXPECT_EQ(record.NoteDestroyed(ship_->GetKey()), 1);
  const AiFleetEval* fleet = model_->FindFleetEval(fleet_->GetKey());
  // Either outcome will do: the evaluation is gone, or it remains without this ship.
  EXPECT_TRUE(fleet == nullptr || !fleet->HasShip(ship_->GetKey())) << "the ship left its fleet's evaluation";
  // The set takes the record's key first and the destroyed object's second; when they match it
  // drops the record, so the reference above must not be used after this call.
  model_->ShipRecords().NoteDestroyed(ship_->GetKey(), ship_->GetKey());
  EXPECT_EQ(model_->FindShipRecord(ship_->GetKey()), nullptr);
}

TEST_F(AiShipRecordTest, ADestroyedShipKeepsOnlyItsKeptFlagsAndNoColumns) {
  BuildShips();
  AiShipRecord& record = Record();
  record.Refresh();
  // Shows the columns were not all zero beforehand, so the zeros at the end come from the refresh
  // after the destruction.
  ASSERT_GT(record.GetCounter(17), 0);
  record.SetFlags(record.GetFlags() | 0x1000000u | AiShipRecord::kOwnSide | 0x100);
  ASSERT_EQ(ship_->SetDestroyed(1, test::kCtx), 1);
  test::AiGalaxyBuilder::Show(ship_);
  record.MarkChanged();
  ASSERT_EQ(record.Refresh(), 1);
  EXPECT_EQ(record.GetFlags() & ~AiShipRecord::kKeptFlags, 0u);
  // Clearing every flag would satisfy the check above as well; this one proves that a kept flag
  // outlives the refresh.
  EXPECT_NE(record.GetFlags() & 0x1000000u, 0u);
  for (int32_t i = 0; i < AiShipRecord::kColumnCount; ++i) EXPECT_EQ(record.GetCounter(i), 0) << "column " << i;
}

TEST_F(AiShipRecordTest, TheSetReadsBackWhatItWroteAndStopsAtDamagedInput) {
  ASSERT_NE(galaxy_->AddSquadron(ship_, 1), nullptr);
  BuildShips();
  Record().Refresh();
  // Set after the refresh to two different values, so a field that was skipped or swapped on
  // reading would show.
  Record().SetOwner(7);
  Record().SetGroupValue(3);
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(model_->ShipRecords().Write(writer), 1);
  const std::vector<uint8_t> bytes = writer.TakeBytes();

  AiWorldModel loaded;
  loaded.SetSide(1);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.ShipRecords().Read(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.ShipRecords().IsBuilt(), 1);
  const AiShipRecord* read = loaded.FindShipRecord(ship_->GetKey());
  ASSERT_NE(read, nullptr);
  const AiShipRecord& was = Record();
  EXPECT_EQ(read->GetFlags(), was.GetFlags());
  EXPECT_EQ(read->GetClassKey(), was.GetClassKey());
  EXPECT_EQ(read->GetFleet(), was.GetFleet());
  EXPECT_EQ(read->GetOwner(), 7);
  EXPECT_EQ(read->GetGroupValue(), 3);
  for (int32_t i = 0; i < AiShipRecord::kColumnCount; ++i) EXPECT_EQ(read->GetCounter(i), was.GetCounter(i));
  EXPECT_EQ(read->IsChanged(), was.IsChanged()) << "the changed mark reads as saved";

  // Each damaged form is read into a new model, so nothing left by an earlier attempt can affect
  // the result.
  test::ExpectDamagedFormsRefused(bytes, 4, [](io::istream& in) {
    AiWorldModel damaged;
    return damaged.ShipRecords().Read(in);
  });
}

}  // namespace
}  // namespace qor
