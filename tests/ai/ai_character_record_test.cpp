// Character records: the bits a record is made with, what a refresh recomputes, the set's build and notes,
// the ranked queries and the saved form.
#include "ai/ai_character_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "ai/ai_ranked_list.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/unit_obj_data.h"
#include "missions/mission_kinds.h"
#include "missions/mission_mgr.h"
#include "support/rules_world.h"
#include "support/saved_form.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"

namespace qor {
namespace {

using test::kCtx;
namespace cast = ::qor::test::cast;
using Record = AiCharacterRecord;

// A side-1 officer and a side-2 recruit at a side-1 place, the side-1 commander, and a model.
class AiCharacterRecordTest : public ::testing::Test {
 protected:
  // Runs anew before each test, so no capture, rating or model flag carries over from one test to
  // the next. A fatal assertion here keeps the test body from running, which is why the tests use
  // the three persons without checking them again.
  void SetUp() override {
    place_ = cast_.AddPlace(1);
    officer_ = cast_.Add<Character>(cast::kOfficer, 1, place_);
    recruit_ = cast_.Add<Character>(cast::kRecruit, 2, place_);
    commander_ = cast_.Add<Character>(cast::kCommander, 1, place_);
    ASSERT_NE(officer_, nullptr);
    ASSERT_NE(recruit_, nullptr);
    ASSERT_NE(commander_, nullptr);
    model_.SetSide(1);
  }
  // Builds a loose record that holds a pointer to model_ but is not entered in the model's own
  // set. The side is passed apart from the model's side, so a test can look at the same person
  // from side 1 or side 2.
  Record Make(const GameObj* person, int32_t side) { return Record(person->GetKey(), side, &model_); }

  test::SyntheticCharacters cast_;
  GameObj* place_ = nullptr;
  Character* officer_ = nullptr;
  Character* recruit_ = nullptr;
  Character* commander_ = nullptr;
  // Declared last and so destroyed first: the cast outlives the model, and the raw pointers above
  // stay usable for as long as the model exists.
  AiWorldModel model_;
};

// A captive's allegiance is its captor's side: the officer of side 1, once captured, stands with side 2.
TEST_F(AiCharacterRecordTest, TheHandsBitsFollowCaptureAndAllegiance) {
  // One row per mix of capture and side. A free person is in the side's own hands when its
  // allegiance equals the side; for a captive the comparison turns round. In row three the captive
  // officer has allegiance 2, which differs from side 1, so side 1 gets kOwnHands.
  struct Case {
    const char* what;
    bool captured;
    int32_t side;
    int32_t allegiance;
    uint32_t hands;
  };
  const Case cases[] = {
      {"a free person of the side's allegiance", false, 1, 1, Record::kOwnHands},
      {"a free person of another allegiance", false, 2, 1, Record::kOtherHands},
      {"a captive of another allegiance", true, 1, 2, Record::kOwnHands},
      {"a captive of the side's allegiance", true, 2, 2, Record::kOtherHands},
  };
  for (const Case& c : cases) {
    // The second row sets 0 on an officer that is already free and still expects 1, so the result
    // does not tell whether the value changed.
    ASSERT_EQ(officer_->SetCaptured(c.captured ? 1 : 0, kCtx), 1);
    // In this fixture a changed person is revealed before a record of it is made or refreshed.
    // Keep that order when adding cases.
    test::SyntheticCharacters::Reveal(officer_);
    const Record record = Make(officer_, c.side);
    EXPECT_EQ(record.GetAllegiance(), c.allegiance) << c.what;
    // Masking with both bits and comparing for equality also fails a record that carries both or
    // neither.
    EXPECT_EQ(record.GetFlags() & (Record::kOwnHands | Record::kOtherHands), c.hands) << c.what;
    EXPECT_EQ((record.GetFlags() & Record::kCaptured) != 0, c.captured) << c.what;
    EXPECT_TRUE(record.HasFlags(Record::kAvailable | Record::kCharacter)) << c.what;
  }
}

TEST_F(AiCharacterRecordTest, ACaptureAfterwardsAddsTheCapturedBitButKeepsTheHands) {
  Record record = Make(officer_, 1);
  ASSERT_EQ(officer_->SetCaptured(1, kCtx), 1);
  test::SyntheticCharacters::Reveal(officer_);
  // Refresh works only on a marked record. Without this call it would return 0 and kCaptured would
  // not be added.
  record.MarkChanged();
  EXPECT_EQ(record.Refresh(), 1);
  // The officer's allegiance has moved to side 2 by now, so a bare comparison with side 1 would
  // give kOtherHands. The hands bits chosen at creation must survive the refresh.
  EXPECT_TRUE(record.HasFlags(Record::kOwnHands | Record::kCaptured));
  EXPECT_FALSE(record.HasFlags(Record::kOtherHands));
  EXPECT_FALSE(record.HasFlags(Record::kChanged));
  EXPECT_EQ(record.Refresh(), 0);  // not changed again
}

TEST_F(AiCharacterRecordTest, TraitsAndStoryPersonsAreMarkedAtCreation) {
  const Record officer = Make(officer_, 1);
  // The cast's character records carry traits 46 and 47, not 48.
  EXPECT_EQ(officer.GetMissionKinds(), 0x1000000u | 0x2000000u);
  EXPECT_FALSE(officer.HasFlags(Record::kFixedPerson));
  const Record commander = Make(commander_, 1);
  EXPECT_TRUE(commander.HasFlags(Record::kFixedPerson | Record::kStoryPerson));
  EXPECT_EQ(commander.GetMissionKinds(), 0u);
  // The model's mode is read while a record is being made, so the check needs a new record; the
  // commander record made above already has its story bit.
  model_.SetFlagBits(AiWorldModel::kVictoryMode);
  EXPECT_FALSE(Make(commander_, 1).HasFlags(Record::kStoryPerson));
}

TEST_F(AiCharacterRecordTest, ASpecialForceCarriesItsKindBitForItsOwnSideOnly) {
  GameObj* commandos = cast_.AddRole(cast::kCommandos, 1, place_);
  ASSERT_NE(commandos, nullptr);
  Record own = Make(commandos, 1);
  // The flags are compared whole, which also proves that kCharacter is absent: a special force is
  // no character, though it gets the same hands bits.
  EXPECT_EQ(own.GetFlags(), Record::kAvailable | Record::kSpecialForce | Record::kOwnHands);
  EXPECT_EQ(own.GetMissionKinds(), 0x10000000u);  // by the type key 0x3c000001
  const Record other = Make(commandos, 2);
  EXPECT_EQ(other.GetFlags(), Record::kAvailable | Record::kSpecialForce | Record::kOtherHands);
  EXPECT_EQ(other.GetMissionKinds(), 0u);
  own.MarkChanged();
  ASSERT_EQ(own.Refresh(), 1);
  // For a special force the refresh fills the maintenance rating from the unit's cost, while a
  // character's rating such as Vyre stays 0.
  EXPECT_EQ(own.GetRating(Record::kMaintenanceRating), GetMaintenanceCost(*commandos));
  EXPECT_EQ(own.GetRating(Record::kVyreRating), 0);
}

TEST_F(AiCharacterRecordTest, ADiplomatIsUsefulFromEighty) {
  // Enhanced diplomacy is Base + Base * Vyre / 100 with the cast's Vyre of 20.
  for (const auto& [base, enhanced, useful] :
       std::vector<std::tuple<int32_t, int32_t, bool>>{{67, 80, true}, {66, 79, false}}) {
    // The division drops the fraction: 67 + 67 * 20 / 100 is 67 + 13 = 80, and 66 + 66 * 20 / 100
    // is 66 + 13 = 79. The two bases therefore fall on either side of the limit, which applies to
    // the enhanced value and not to the base.
    ASSERT_EQ(officer_->SetBaseDiplomacy(base, kCtx), 1);
    test::SyntheticCharacters::Reveal(officer_);
    Record record = Make(officer_, 1);
    // Replaces the kinds found at creation. The refresh leaves them as set here, and it needs the
    // diplomacy bit as well as the rating to grant kUseful.
    record.SetMissionKinds(Record::kLeadsDiplomacy);
    record.MarkChanged();
    ASSERT_EQ(record.Refresh(), 1);
    ASSERT_EQ(record.GetRating(Record::kDiplomacyRating), enhanced);
    EXPECT_EQ(record.HasFlags(Record::kUseful), useful) << enhanced;
    // Without the diplomacy bit the rating alone is not enough.
    record.SetMissionKinds(0);
    // In the first row the rating is still 80 and kUseful is set, so this pass shows that a
    // refresh also takes the bit away.
    record.MarkChanged();
    record.Refresh();
    EXPECT_FALSE(record.HasFlags(Record::kUseful));
  }
}

TEST_F(AiCharacterRecordTest, AResearcherIsUsefulUntilItsLineIsCompleted) {
  Record record = Make(officer_, 1);
  record.SetMissionKinds(Record::kLeadsTrainingResearch);
  record.MarkChanged();
  record.Refresh();
  EXPECT_TRUE(record.HasFlags(Record::kUseful));
  // Another line's completion must not matter: the record leads training research, so only
  // kTrainingLineDone below ends its use. The refresh reads the model's flags afresh, but the
  // record has to be marked again after each change to them.
  model_.SetFlagBits(AiWorldModel::kShipyardLineDone);
  record.MarkChanged();
  record.Refresh();
  EXPECT_TRUE(record.HasFlags(Record::kUseful));
  model_.SetFlagBits(AiWorldModel::kTrainingLineDone);
  record.MarkChanged();
  record.Refresh();
  EXPECT_FALSE(record.HasFlags(Record::kUseful));
}

TEST_F(AiCharacterRecordTest, APersonMissingFromTheViewRefreshesToTheKeptFlags) {
  // No person has this key. The record still counts as a character, and with no allegiance to
  // match it falls to kOtherHands.
  Record record(ObjectKey::Make(0x38, 0x7777), 1, &model_);
  record.AddFlags(Record::kSentOnMission | Record::kOnMission | Record::kInjured);
  record.SetRating(3, 44);
  record.MarkChanged();
  // A missing person still counts as a completed refresh. Of the three flags added above only
  // kSentOnMission is kept; kOnMission and kInjured are dropped, and rating 3 falls from 44 to 0.
  EXPECT_EQ(record.Refresh(), 1);
  EXPECT_EQ(record.GetFlags(), Record::kAvailable | Record::kCharacter | Record::kOtherHands | Record::kSentOnMission);
  EXPECT_EQ(record.GetRating(3), 0);
}

TEST_F(AiCharacterRecordTest, ARefreshReadsTheRatingsAndTheLocation) {
  Record record = Make(officer_, 1);
  record.MarkChanged();
  ASSERT_EQ(record.Refresh(), 1);
  // The position in this list is the rating's index, so 0 is diplomacy, 5 combat and 8 Vyre. The
  // ranked queries and SetRating take the same indexes as bare numbers, so a new order would
  // silently change what they mean. Index 9 is 0 for a character.
  const std::vector<int32_t> expected = {officer_->GetDiplomacy(),
                                         officer_->GetEspionage(),
                                         officer_->GetShipyardRD(),
                                         officer_->GetTrainingFacilRD(),
                                         officer_->GetConstructionYardRD(),
                                         officer_->GetCombat(),
                                         officer_->GetLeadership(),
                                         officer_->GetLoyalty(),
                                         officer_->GetVyre(),
                                         0};
  std::vector<int32_t> ratings;
  for (int32_t i = 0; i < Record::kRatingCount; ++i) ratings.push_back(record.GetRating(i));
  EXPECT_EQ(ratings, expected);
  EXPECT_EQ(record.GetLocation(), place_->GetKey());
}

TEST_F(AiCharacterRecordTest, TheSetBuildsOnePersonPerCallAndCountsOpenRecruitment) {
  AiCharacterRecordSet& set = model_.CharacterRecords();
  EXPECT_EQ(set.BuildStep(), 0);  // starts the walk
  // Counts the calls that still return 0 after the starting one: one for each of the three
  // persons. The call that ends the loop is the fifth in all. The limit of 10 stops a build that
  // never finishes.
  int32_t calls = 0;
  while (set.BuildStep() == 0) ASSERT_LT(++calls, 10);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(set.IsBuilt(), 1);
  EXPECT_EQ(set.Size(), 3u);
  // The officer is the side's only free ordinary character.
  EXPECT_EQ(set.GetOpenRecruitment(), -1);
  // The build leaves its records marked, so their first Refresh computes them without a
  // MarkChanged.
  EXPECT_TRUE(set.FindRecord(officer_->GetKey())->HasFlags(Record::kChanged));
}

TEST_F(AiCharacterRecordTest, NotesBeforeTheBuildIgnorePersonsWithoutARecord) {
  AiCharacterRecordSet& set = model_.CharacterRecords();
  // Before the build has finished, a note about an unknown person is dropped. The same note after
  // the build, further down, makes the record.
  set.NoteCharacter(officer_->GetKey());
  EXPECT_EQ(set.Size(), 0u);
  while (set.BuildStep() == 0) {
  }
  set.Forget(officer_->GetKey());
  EXPECT_EQ(set.FindRecord(officer_->GetKey()), nullptr);
  set.NoteCharacter(officer_->GetKey());
  ASSERT_NE(set.FindRecord(officer_->GetKey()), nullptr);
  // Passes the person, the old parent and the new one. The officer itself has not moved; the
  // record takes the new location straight from the note, with no refresh.
  set.NoteParentChanged(officer_->GetKey(), place_->GetKey(), ObjectKey::Make(0x90, 42));
  EXPECT_EQ(set.FindRecord(officer_->GetKey())->GetLocation(), ObjectKey::Make(0x90, 42));
}

TEST_F(AiCharacterRecordTest, RankedQueriesFilterByBitsRatingAndAvailability) {
  AiCharacterRecordSet& set = model_.CharacterRecords();
  while (set.BuildStep() == 0) {
  }
  // The queries below filter on stored ratings, so each record is refreshed first.
  for (const auto& [key, node] : set.GetItems()) static_cast<Record&>(*node).Refresh();
  Record& officer = *set.FindRecord(officer_->GetKey());
  Record& recruit = *set.FindRecord(recruit_->GetKey());
  // Characters of the side's hands with the trait 0x1000000 in the high word.
  auto list = set.RankByRating(Record::kOwnHands, 0x1000000, 0, 0, 5, 0, 1000, 1);
  ASSERT_NE(list, nullptr);
  // The recruit fails on the hands bit and the commander on the trait, its mission kinds being 0,
  // which leaves the officer alone. Rating 5 is combat, with 0 to 1000 as the accepted range.
  std::vector<ObjectKey> keys;
  for (const auto& item : list->GetItems()) keys.push_back(item->GetKey());
  EXPECT_EQ(keys, (std::vector<ObjectKey>{officer_->GetKey()}));
  EXPECT_EQ(list->GetItems().front()->GetPosition(), 1);
  // Outside the rating range, or excluded: nothing.
  EXPECT_TRUE(set.RankByRating(0, 0, 0, 0, 5, 1000, 2000, 1)->Empty());
  // The third argument excludes by flag: of three persons the commander drops out as a fixed
  // person.
  EXPECT_EQ(set.RankByRating(0, 0, Record::kFixedPerson, 0, 5, 0, 1000, 1)->Size(), 2u);
  // Taken persons pass RankAvailable only when reserved above the threshold.
  officer.ClearFlags(Record::kAvailable);
  // The threshold is strict: a reservation of 5 passes 4 but not 5. The recruit has to lose
  // kAvailable too, or it would pass without any reservation.
  officer.SetReservation(5);
  recruit.ClearFlags(Record::kAvailable);
  EXPECT_EQ(set.RankAvailable(4, 0, 0, Record::kFixedPerson, 0, 5, 0, 1000, 1)->Size(), 1u);
  EXPECT_TRUE(set.RankAvailable(5, 0, 0, Record::kFixedPerson, 0, 5, 0, 1000, 1)->Empty());
}

TEST_F(AiCharacterRecordTest, DistanceRanksFromTheSystemThatHoldsTheKey) {
  AiCharacterRecordSet& set = model_.CharacterRecords();
  while (set.BuildStep() == 0) {
  }
  // Without a system record of the place nothing ranks.
  EXPECT_TRUE(set.RankByDistance(place_->GetKey(), 0, 0, 0, 0, 2)->Empty());
  model_.SystemEvals().AddEval(place_->GetKey())->SetMapPosition(3, 4);
  // The start may be a person's key: it resolves to the system holding the officer. All three
  // persons stand there, so every distance is 0.
  auto list = set.RankByDistance(officer_->GetKey(), 0, 0, 0, 0, 2);
  EXPECT_EQ(list->Size(), 3u);
  for (const auto& item : list->GetItems()) EXPECT_EQ(item->GetScore(), 0);
}

TEST_F(AiCharacterRecordTest, TheSetRoundTripsAndDropsARepeatedKey) {
  AiCharacterRecordSet& set = model_.CharacterRecords();
  while (set.BuildStep() == 0) {
  }
  set.FindRecord(officer_->GetKey())->SetAssignment(7);
  // Index 9 is 0 for a character after a refresh, so a 12 in the loaded set can only come from the
  // saved bytes.
  set.FindRecord(officer_->GetKey())->SetRating(9, 12);
  const auto bytes = test::WrittenBytes([&](io::ostream& out) { return set.Save(out); });
  AiWorldModel other;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(other.CharacterRecords().Load(reader.Stream()), 1);
  EXPECT_EQ(other.CharacterRecords().Size(), 3u);
  EXPECT_EQ(other.CharacterRecords().IsBuilt(), 1);
  const Record* loaded = other.CharacterRecords().FindRecord(officer_->GetKey());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetAssignment(), 7);
  EXPECT_EQ(loaded->GetRating(9), 12);
  // Loaded records must point to the model that loads them, not to the one that saved them.
  EXPECT_EQ(loaded->GetModel(), &other);
  // Saving the loaded set again must give identical bytes, which covers the fields not compared
  // one by one.
  EXPECT_EQ(test::WrittenBytes([&](io::ostream& out) { return other.CharacterRecords().Save(out); }), bytes);

  // The same record twice: the second is dropped.
  std::vector<int32_t> words = test::SavedWords(bytes);
  // Three words come before the records, the third being their count, and a record takes 19 words.
  // The doubled form is thus 3 + 19 + 19 + 1 = 42 words. A change to the saved record must change
  // the 19 here.
  const std::vector<int32_t> first(words.begin() + 3, words.begin() + 3 + 19);
  std::vector<int32_t> doubled = {1, 0, 2};
  doubled.insert(doubled.end(), first.begin(), first.end());
  doubled.insert(doubled.end(), first.begin(), first.end());
  doubled.push_back(1);
  io::MemoryWriter writer(1 << 12);
  for (int32_t word : doubled) WriteInt32(writer.Stream(), word);
  const auto doubled_bytes = writer.TakeBytes();
  io::MemoryReader doubled_reader(doubled_bytes);
  AiCharacterRecordSet again;
  // A repeated key does not fail the load. The second copy's words still have to be read, since
  // one more word follows it.
  ASSERT_EQ(again.Load(doubled_reader.Stream()), 1);
  EXPECT_EQ(again.Size(), 1u);
}

// The mission kinds a record lists come from the mission order's own list: the mission manager offers
// every kind whose record and check let a lone character of the side lead it, never a hidden one.
TEST(AiCharacterRecordMissionKindsTest, TheKindsTheSideCouldOrderWithThePersonAloneSetTheirBits) {
  test::TwoSectorGalaxy galaxy;
  // Side 1 or 2 may order it, characters take part, any objective side.
  const auto kind = [](int32_t hidden) -> test::RecordWords {
    // Pairs of field number and value. Only field 27, the hidden mark, differs between the kinds
    // below.
    return {{20, 1},      {21, 1}, {22, 0x0F}, {23, MissionTeamSummary::kCharacterBit},
            {27, hidden}, {35, 1}, {36, 1},    {37, 1}};
  };
  const TypeKey officer = TypeKey::Make(0x38, 801);
  galaxy.world.galaxy().builder().AddFamilies({{0x38, 0x3C, {{officer, {{20, 1}}}}},
                                               {0x40,
                                                0x80,
                                                {{TypeKey(0x41000001), kind(0)},      // travel: no bit of its own
                                                 {TypeKey(0x51000010), kind(0)},      // diplomacy
                                                 {TypeKey(0x53000020), kind(0)},      // shipyard research
                                                 {TypeKey(0x62000017), kind(1)}}}});  // abduction, never offered
  // The mission kinds are asked of this manager, so it has to exist before the record is made.
  ASSERT_NE(galaxy.world.galaxy().builder().AddFixed<MissionMgr>(FixedObject::kMissionMgr), nullptr);
  GameObj* person = galaxy.world.NewUnit(officer, galaxy.s100, 1);
  ASSERT_NE(person, nullptr);
  // Research is offered only to someone with a rating in its line.
  ASSERT_EQ(dynamic_cast<Role&>(*person).SetBaseShipyardRD(10, kCtx), 1);
  // Setup is finished before the record is made, because the constructor itself works out the
  // mission kinds; no Refresh follows.
  galaxy.world.world().FinishSetup();
  AiWorldModel model;
  model.SetSide(1);
  const AiCharacterRecord record(person->GetKey(), 1, &model);
  // Compared whole: of the four kinds, diplomacy and shipyard research each give a bit, travel has
  // none, and the hidden abduction must add nothing.
  EXPECT_EQ(record.GetMissionKinds(), AiCharacterRecord::kLeadsDiplomacy | AiCharacterRecord::kLeadsShipyardResearch);
}

}  // namespace
}  // namespace qor
