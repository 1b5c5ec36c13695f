// Tests of the character manager's rules over the cast: creation and placement, random places,
// recruitment, mystic discovery, encounters and escape attempts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/objects/object_registry.h"
#include "core/objects/side_root.h"
#include "core/objects/typed_lookup.h"
#include "world/story_character.h"
#include "support/synthetic_character_mgr.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

using test::CastRecord;
using test::CharacterMgrWorld;
namespace cast = test::mgr_cast;
namespace param = test::mgr_param;

using ::qor::test::kCtx;

// A cast character's object key carries the same value as its record's type key, so a test can
// name a character by record and find the object without holding a pointer.
ObjectKey KeyOf(TypeKey record) { return ObjectKey(record.Value()); }
template <class T = Character>
T* Find(TypeKey record) {
  // The cast to T is unchecked: T has to be the class the record really creates, as with Tarvo for
  // kTarvo. A null result stays null, so callers test for it before they dereference.
  return static_cast<T*>(FindCharacter(KeyOf(record)));
}
// A null object and an object without a parent both give the null key, so a missing character
// makes a place comparison fail instead of crashing the test.
ObjectKey ParentOf(const GameObj* object) {
  return object != nullptr && object->GetParent() != nullptr ? object->GetParent()->GetKey()
                                                             : ObjectKey::Null();
}

// ---------------------------------------------------------------------------------------------------------
// Creation

TEST(CharacterMgrCreation, MakesEveryRecordOfOneSideAnUncreatedCharacterOfThatSide) {
  // The two records added to the default cast belong to both sides and to neither. Equal side
  // flags are what the loop below takes as the sign that no character may exist.
  std::vector<CastRecord> records = test::DefaultCast();
  records.push_back({.key = TypeKey::Make(0x38, 950), .side_1 = 1, .side_2 = 1});
  records.push_back({.key = TypeKey::Make(0x30, 951), .side_1 = 0, .side_2 = 0});
  CharacterMgrWorld w(records);
  // The answer is 0 although the other records do become characters; the loop checks that two bad
  // records spoil the result but not the rest of the work.
  EXPECT_EQ(w.manager().CreateCharacters(kCtx), 0);  // the two records without a single side
  for (const CastRecord& record : records) {
    const Character* character = Find(record.key);
    if (record.side_1 == record.side_2) {
      EXPECT_EQ(character, nullptr) << record.key.Value();
      continue;
    }
    ASSERT_NE(character, nullptr) << record.key.Value();
    // Control kind 1 stands for side 1 and 2 for side 2. With unequal flags, side_1 alone decides
    // which one is expected.
    EXPECT_EQ(character->GetControlKind(), record.side_1 ? 1 : 2);
    EXPECT_EQ(ParentOf(character), kSideRootKey);
    EXPECT_EQ(character->GetCreated(), 0);
    EXPECT_EQ(character->GetCompleted(), 0);
  }
  // Placing needs an uncreated character.
  System* home = w.AddSystem(cast::kHome, 1);
  EXPECT_EQ(w.manager().PlaceCharacter(KeyOf(cast::kTarvo), home, kCtx), 1);
  EXPECT_EQ(ParentOf(Find(cast::kTarvo)), home->GetKey());
  EXPECT_EQ(Find(cast::kTarvo)->GetCreated(), 1);
  EXPECT_EQ(Find(cast::kTarvo)->GetCompleted(), 1);
  // The first placement set the created flag, so a second one is refused even for the same place.
  EXPECT_EQ(w.manager().PlaceCharacter(KeyOf(cast::kTarvo), home, kCtx), 0);
  // A key that belongs to a system instead of a character is refused as well.
  EXPECT_EQ(w.manager().PlaceCharacter(home->GetKey(), home, kCtx), 0);
}

// ---------------------------------------------------------------------------------------------------------
// New-game placement

// Systems 100, 101 and 289 of side 1 and 265 of side 2, no fleets; the headquarters at 101.
struct PlacementWorld {
  // The world has to stay the first member: members are initialized in order of declaration, and
  // the initializers below all call into it. For the same reason system101 comes before the
  // headquarters that is put there.
  CharacterMgrWorld w;
  System* system100 = w.AddSystem(cast::kSystem100, 1);
  System* system101 = w.AddSystem(cast::kSystem101, 1);
  System* seat = w.AddSystem(cast::kSeat, 2);
  System* home = w.AddSystem(cast::kHome, 1);
  GameObj* headquarters = w.AddPlain(type_code::kAllFacility, system101, 1);

  // The body runs after the member initializers, so the cast is created once the systems and the
  // headquarters exist. Placement is left to the test, which may change the galaxy size or the
  // rules first.
  PlacementWorld() { w.manager().CreateCharacters(kCtx); }

  // The created minor characters of the side that no fixed rule placed.
  int32_t Recruited(int32_t side) const {
    // Counts over a fixed list of seven keys and filters by control kind. Four of them belong to
    // side 1 and three to side 2, which are the highest counts the function can return.
    int32_t count = 0;
    for (TypeKey key : {cast::kRecruit1a, cast::kRecruit1b, cast::kAdept, cast::kDud, cast::kRecruit2a,
                        cast::kRecruit2b, cast::kAdept2}) {
      const Character* character = Find(key);
      if (character != nullptr && character->GetControlKind() == side && character->GetCreated()) ++count;
    }
    return count;
  }
};

TEST(CharacterMgrPlacement, PlacesTheCastWhereTheStoryWantsIt) {
  PlacementWorld p;
  ASSERT_NE(p.headquarters, nullptr);
  EXPECT_EQ(p.w.manager().PlaceCharacters(kCtx), 1);
  EXPECT_EQ(ParentOf(Find(cast::kRegent)), p.seat->GetKey());
  // Side 2 holds only the capital, so every random place of side 2 is there.
  for (TypeKey key : {cast::kWarlord, cast::kMinor896, cast::kMinor897})
    EXPECT_EQ(ParentOf(Find(key)), p.seat->GetKey());
  // Side 1 has three systems, so the draw is open and the test accepts whichever of them comes up.
  for (TypeKey key : {cast::kMinor898, cast::kMinor899, cast::kMinor908}) {
    const ObjectKey place = ParentOf(Find(key));
    EXPECT_TRUE(place == p.system100->GetKey() || place == p.system101->GetKey() || place == p.home->GetKey())
        << key.Value();
  }
  // The commander's place is the system that holds the headquarters, not the home system where the
  // characters below go.
  EXPECT_EQ(ParentOf(Find(cast::kCommander)), p.system101->GetKey());
  for (TypeKey key :
       {cast::kTarvo, cast::kImsa, cast::kDoskel, cast::kMinor833, cast::kMinor835, cast::kMinor836}) {
    EXPECT_EQ(ParentOf(Find(key)), p.home->GetKey()) << key.Value();
    EXPECT_EQ(Find(key)->GetCreated(), 1);
  }
  // Galaxy size 0 recruits nobody.
  EXPECT_EQ(p.Recruited(1), 0);
  EXPECT_EQ(p.Recruited(2), 0);
  // A record the rules do not place stays where it was created.
  EXPECT_EQ(ParentOf(Find(cast::kVeteran)), kSideRootKey);
}

// The parameter is the galaxy size.
class PlacementRecruits : public ::testing::TestWithParam<int32_t> {};

TEST_P(PlacementRecruits, EachSideRecruitsItsParameterForTheGalaxySize) {
  const int32_t size = GetParam();
  PlacementWorld p;
  p.w.manager().SetGalaxySize(size);
  EXPECT_EQ(p.w.manager().PlaceCharacters(kCtx), 1);
  // The tables start at galaxy size 1, hence the index size - 1: size 3 reads entry 2. Size 0 has
  // no entry and must not be used with this test.
  EXPECT_EQ(p.Recruited(1), param::kRecruits1[size - 1]);
  EXPECT_EQ(p.Recruited(2), param::kRecruits2[size - 1]);
}

INSTANTIATE_TEST_SUITE_P(CharacterMgr, PlacementRecruits, ::testing::Values(1, 2, 3));

TEST(CharacterMgrPlacement, AHugeRecruitCountStillEndsWithEveryCandidateRecruited) {
  PlacementWorld p;
  // The second argument is side 1's value of parameter 5120 and the third is side 2's. A billion
  // recruits each is far beyond the four and three candidates there are, so the stage has to cope
  // with running out of them.
  p.w.rules().SetSide(5120, 1000000000, 1000000000);
  ASSERT_EQ(p.w.ApplyRules(), 1);
  p.w.manager().SetGalaxySize(1);
  EXPECT_EQ(p.w.manager().PlaceCharacters(kCtx), 1);
  EXPECT_EQ(p.Recruited(1), 4);
  EXPECT_EQ(p.Recruited(2), 3);
  // Recruiting the last candidate sets the flag of that side, so both flags are up once nobody is
  // left.
  EXPECT_EQ(p.w.side(1)->GetRecruitmentDone(), 1);
  EXPECT_EQ(p.w.side(2)->GetRecruitmentDone(), 1);
}

// Every recruit round draws its place, also one that finds no place and one after the last candidate: two
// more rounds leave the generator exactly two place draws further on. Only side 2's three uncreated minor
// characters are in the cast, so no other placement draws.
struct RecruitRoundsCase {
  const char* name;
  bool side_2_places;  // side 2 holds two systems; else it has no place at all
  int32_t rounds;
  // How many of the three candidates end up created. The value is the same with two more rounds,
  // since those find either no place or no candidate.
  int32_t recruited;
  int32_t answer;
};

class RecruitRounds : public ::testing::TestWithParam<RecruitRoundsCase> {};

// Runs the stage twice from fresh worlds, the second time with two more rounds, and advances the
// first run's generator by hand by two place draws. If a round skipped its draw, or drew something
// else besides, the two states would differ. In the second case, for example, 3 rounds are
// compared with 5: rounds 4 and 5 have no candidate left but still draw.
TEST_P(RecruitRounds, EveryRoundDrawsItsPlace) {
  const RecruitRoundsCase& c = GetParam();
  std::vector<CastRecord> cast_records;
  for (TypeKey key : {cast::kRecruit2a, cast::kRecruit2b, cast::kAdept2}) {
    for (const CastRecord& record : test::DefaultCast()) {
      if (record.key == key) cast_records.push_back(record);
    }
  }
  // Guards the setup: a key missing from the default cast would leave fewer candidates and make
  // the expected counts meaningless.
  ASSERT_EQ(cast_records.size(), 3u);
  // The generator after the stage with `rounds` side-2 rounds.
  auto run = [&](int32_t rounds, int32_t* recruited, int32_t* answer) {
    CharacterMgrWorld w(cast_records);
    // When side 2 is to have no place, the systems go to side 1 instead of being left out, so the
    // world has the same systems in both cases.
    w.AddSystem(cast::kSystem100, c.side_2_places ? 2 : 1);
    w.AddSystem(cast::kSystem101, c.side_2_places ? 2 : 1);
    // Side 1 gets no rounds, so the draws of the recruit stage come from side 2 alone.
    w.rules().SetSide(5120, 0, rounds);
    EXPECT_EQ(w.ApplyRules(), 1);
    w.manager().SetGalaxySize(1);
    w.manager().CreateCharacters(kCtx);
    *answer = w.manager().PlaceCharacters(kCtx);
    *recruited = 0;
    // Find takes no world, so the characters are counted here, while w still exists.
    for (const CastRecord& record : cast_records) *recruited += Find(record.key)->GetCreated();
    // Returns a copy, because the generator itself belongs to w, which is destroyed at the end of
    // the lambda.
    return RandomGenerator(w.random());
  };
  int32_t recruited = 0;
  int32_t answer = 1;
  // The comparison relies on both runs starting from the same generator state, since each run
  // builds its world anew.
  RandomGenerator expected = run(c.rounds, &recruited, &answer);
  EXPECT_EQ(recruited, c.recruited);
  EXPECT_EQ(answer, c.answer);  // the fixed places and characters are missing in any case
  // A side without a place draws RollUpTo (-1) each round; one with two systems RollUpTo (1).
  for (int i = 0; i < 2; ++i) expected.UniformBetween(c.side_2_places ? 0 : -1, c.side_2_places ? 1 : 0);
  const RandomGenerator after = run(c.rounds + 2, &recruited, &answer);
  EXPECT_EQ(recruited, c.recruited);
  // Compares the whole generator state, not a drawn value, because two different states can happen
  // to give the same next number.
  EXPECT_EQ(after.GetState(), expected.GetState());
}

INSTANTIATE_TEST_SUITE_P(CharacterMgr, RecruitRounds,
                         ::testing::Values(RecruitRoundsCase{"NoPlaceForTheSide", false, 1, 0, 0},
                                           RecruitRoundsCase{"AfterTheLastCandidate", true, 3, 3, 0}),
                         [](const auto& info) { return info.param.name; });

// The stage reports failure at the end instead of stopping at the first gap: the regent and the
// random place are still settled, while the characters bound to the missing places stay under the
// side root.
TEST(CharacterMgrPlacement, AMissingFixedPlaceFailsTheStageButTheRestIsPlaced) {
  CharacterMgrWorld w;
  System* system100 = w.AddSystem(cast::kSystem100, 1);
  System* seat = w.AddSystem(cast::kSeat, 2);
  w.manager().CreateCharacters(kCtx);
  EXPECT_EQ(w.manager().PlaceCharacters(kCtx), 0);  // no home system, no headquarters
  EXPECT_EQ(ParentOf(Find(cast::kRegent)), seat->GetKey());
  // System 100 is side 1's only system here, so the random draw has one possible result.
  EXPECT_EQ(ParentOf(Find(cast::kMinor898)), system100->GetKey());
  EXPECT_EQ(ParentOf(Find(cast::kTarvo)), kSideRootKey);
  EXPECT_EQ(ParentOf(Find(cast::kCommander)), kSideRootKey);
}

// ---------------------------------------------------------------------------------------------------------
// Random places

TEST(CharacterMgrRandomPlace, DrawsOverTheSidesSystemsAndFleetsInKeyOrder) {
  CharacterMgrWorld w;
  System* system100 = w.AddSystem(cast::kSystem100, 1);
  System* home = w.AddSystem(cast::kHome, 1);
  System* seat = w.AddSystem(cast::kSeat, 2);
  Fleet* fleet = w.AddFleet(system100, 1);
  CapShip* ships[] = {w.AddShip(fleet, 1), w.AddShip(fleet, 1)};
  // Side 2's system and fleet are there to be left out. If they counted, the first draw would run
  // over more than three places and the mirror below would go wrong.
  w.AddFleet(seat, 2);
  ASSERT_TRUE(system100 && home && seat && fleet && ships[0] && ships[1]);
  // The order matters: a draw of 0 means system 100 and 1 means the home system. The fleet comes
  // after the systems, as 2.
  const std::vector<GameObj*> systems = {system100, home};
  std::vector<GameObj*> chosen;
  for (int i = 0; i < 24; ++i) {
    // Two systems and one fleet; a drawn fleet draws again over its two ships.
    RandomGenerator mirror = w.random();
    const int32_t r = mirror.UniformBetween(0, 2);
    // For r = 2 the result is one of the ships, not the fleet, so a character is put aboard a
    // ship. The second draw happens in that case alone.
    GameObj* expected = r < 2 ? systems[static_cast<size_t>(r)] : ships[mirror.UniformBetween(0, 1)];
    GameObj* place = nullptr;
    ASSERT_EQ(w.manager().PickRandomPlace(1, &place, kCtx), 1);
    EXPECT_EQ(place, expected);
    chosen.push_back(place);
  }
  // Makes sure that the passes really covered both systems and both ships. Each ship has a chance
  // of 1/3 * 1/2 = 1/6 per pass; a run that missed the fleet would leave the second draw untested.
  for (GameObj* place : {static_cast<GameObj*>(system100), static_cast<GameObj*>(home),
                         static_cast<GameObj*>(ships[0]), static_cast<GameObj*>(ships[1])}) {
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), place), chosen.end());
  }
}

TEST(CharacterMgrRandomPlace, FindsNoPlaceWithoutAUsableSystemOrShipOfTheSide) {
  CharacterMgrWorld w;
  System* seat = w.AddSystem(cast::kSeat, 2);
  // Starts out non-null, so that the null check below proves that a failed pick clears the output.
  GameObj* place = seat;
  EXPECT_EQ(w.manager().PickRandomPlace(1, &place, kCtx), 0);
  EXPECT_EQ(place, nullptr);
  // Side 1's only place is a fleet without a ship.
  w.AddFleet(seat, 1);
  EXPECT_EQ(w.manager().PickRandomPlace(1, &place, kCtx), 0);
  EXPECT_EQ(place, nullptr);
  // And no recruit comes of it.
  w.AddUncreated(cast::kRecruit1a);
  // Size 0 recruits nobody in any case, so the size has to be set for the check of the uncreated
  // recruit to mean something.
  w.manager().SetGalaxySize(1);
  EXPECT_EQ(w.manager().PlaceCharacters(kCtx), 0);
  EXPECT_EQ(Find(cast::kRecruit1a)->GetCreated(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Recruitment

TEST(CharacterMgrRecruitment, RecruitsTheSidesUncreatedMinorsAndTheLastOneEndsRecruitment) {
  CharacterMgrWorld w;
  System* home = w.AddSystem(cast::kHome, 1);
  Character* first = w.AddUncreated(cast::kRecruit1a);
  Character* second = w.AddUncreated(cast::kRecruit1b);
  w.AddUncreated(cast::kRecruit2a);
  w.AddCharacter(cast::kMinor898, home);  // already created: no candidate
  ASSERT_TRUE(first && second);
  Side* alliance = w.side(1);
  Side* empire = w.side(2);
  ASSERT_TRUE(alliance && empire);

  // Mirrors the candidate draw. The range 0 to 1 holds only if side 2's recruit and the created
  // minor are left out; counting them would widen it to four candidates.
  RandomGenerator mirror = w.random();
  Character* expected = mirror.UniformBetween(0, 1) == 0 ? first : second;
  ObjectKey recruit;
  EXPECT_EQ(w.manager().RecruitMinorCharacter(home, 1, &recruit, kCtx), 1);
  EXPECT_EQ(recruit, expected->GetKey());
  EXPECT_EQ(ParentOf(expected), home->GetKey());
  EXPECT_EQ(expected->GetCreated(), 1);
  EXPECT_EQ(expected->GetCompleted(), 1);
  // One candidate is still uncreated, so recruitment goes on.
  EXPECT_EQ(alliance->GetRecruitmentDone(), 0);

  Character* last = expected == first ? second : first;
  EXPECT_EQ(w.manager().RecruitMinorCharacter(home, 1, &recruit, kCtx), 1);
  EXPECT_EQ(recruit, last->GetKey());
  EXPECT_EQ(last->GetCreated(), 1);
  EXPECT_EQ(alliance->GetRecruitmentDone(), 1);
  EXPECT_EQ(empire->GetRecruitmentDone(), 0);

  // Nobody left: nothing happens.
  EXPECT_EQ(w.manager().RecruitMinorCharacter(home, 1, &recruit, kCtx), 1);
  // The variable still held the last recruit's key, so the null key shows that the call resets it.
  // The answer stays 1, and callers have to look at the key to learn whether somebody was
  // recruited.
  EXPECT_EQ(recruit, ObjectKey::Null());
  // Side 2's last candidate ends its recruitment.
  EXPECT_EQ(w.manager().RecruitMinorCharacter(home, 2, &recruit, kCtx), 1);
  // The home system belongs to side 1, yet side 2's recruit is accepted there: the call does not
  // match the place against the side.
  EXPECT_EQ(recruit, KeyOf(cast::kRecruit2a));
  EXPECT_EQ(empire->GetRecruitmentDone(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Mystic discovery

struct DiscoveryCase {
  const char* name;
  TypeKey discoverer;
  TypeKey candidate;
  // Tells the test to set the heritage flag on Tarvo, whoever the discoverer is.
  bool hero_knows_heritage;
  // Changes the candidate after it is placed and before the discovery; nullptr leaves it as it is.
  std::function<void(Character&)> prepare;
  // Finding nobody is still a success and gives 1. Among the cases, 0 comes up only for a
  // discoverer without the discovering flag.
  int32_t answer;
  bool discovered;
};

class Discovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(Discovery, MakesTheDiscoverersCompanionsWithThePotentialAware) {
  const DiscoveryCase& c = GetParam();
  CharacterMgrWorld w;
  System* home = w.AddSystem(cast::kHome, 1);
  Character* discoverer = w.AddCharacter(c.discoverer, home);
  Character* candidate = w.AddCharacter(c.candidate, home);
  ASSERT_TRUE(discoverer && candidate);
  if (c.hero_knows_heritage) {
    // Tarvo is already in the world when he is the discoverer. In NotImsaByAnother the veteran is,
    // so Tarvo has to be added to hold the knowledge, which then must not help the veteran.
    if (Find(cast::kTarvo) == nullptr) {
      ASSERT_NE(w.AddCharacter(cast::kTarvo, home), nullptr);
    }
    ASSERT_EQ(Find<Tarvo>(cast::kTarvo)->SetKnowsHeritage(1, kCtx), 1);
  }
  if (c.prepare) c.prepare(*candidate);
  // Read after the preparation, because MakeAware raises it to 1. That case then expects the
  // awareness to stay at 1 without a discovery being recorded.
  const int32_t was_aware = candidate->GetVyreAware();

  EXPECT_EQ(w.manager().DiscoverVyreUsers(discoverer, kCtx), c.answer);
  EXPECT_EQ(candidate->GetVyreAware(), c.discovered ? 1 : was_aware);
  // The discoverer's key separates a new discovery from a candidate who was aware before, which
  // the awareness flag alone cannot do.
  EXPECT_EQ(discoverer->GetVyreUserDiscoveredKey(), c.discovered ? candidate->GetKey() : ObjectKey::Null());
  // Imsa's discovery also tells him of his heritage. The cast to Imsa is valid only behind this
  // key check.
  if (candidate->GetKey() == KeyOf(cast::kImsa)) {
    EXPECT_EQ(static_cast<Imsa*>(candidate)->GetKnowsHeritage(), c.discovered ? 1 : 0);
  }
}

void Capture(Character& character) { character.SetState(kStateCaptured, kCtx); }
void SendAway(Character& character) { character.SetMovingBetweenMissions(1, kCtx); }
void MakeAware(Character& character) { character.SetVyreAware(1, kCtx); }

INSTANTIATE_TEST_SUITE_P(
    CharacterMgr, Discovery,
    ::testing::Values(
        DiscoveryCase{"AnAdept", cast::kTarvo, cast::kAdept, false, nullptr, 1, true},
        DiscoveryCase{"ByAnyDiscoverer", cast::kVeteran, cast::kAdept, false, nullptr, 1, true},
        DiscoveryCase{"NotACaptive", cast::kTarvo, cast::kAdept, false, Capture, 1, false},
        DiscoveryCase{"NotOneAway", cast::kTarvo, cast::kAdept, false, SendAway, 1, false},
        DiscoveryCase{"NotOneAlreadyAware", cast::kTarvo, cast::kAdept, false, MakeAware, 1, false},
        DiscoveryCase{"NotWithoutThePotential", cast::kTarvo, cast::kDud, false, nullptr, 1, false},
        DiscoveryCase{"NotOfTheOtherSide", cast::kTarvo, cast::kAdept2, false, nullptr, 1, false},
        DiscoveryCase{"ImsaOnlyByTheHeroKnowingHisHeritage", cast::kTarvo, cast::kImsa, true, nullptr, 1,
                      true},
        DiscoveryCase{"NotImsaBeforeHeKnows", cast::kTarvo, cast::kImsa, false, nullptr, 1, false},
        DiscoveryCase{"NotImsaByAnother", cast::kVeteran, cast::kImsa, true, nullptr, 1, false},
        DiscoveryCase{"NothingWithoutTheDiscoveringFlag", cast::kCommander, cast::kAdept, false, nullptr, 0,
                      false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------------------
// Encounters

TEST(CharacterMgrEncounter, BeginsOnlyBetweenTwoCharactersFreeOfEncounters) {
  CharacterMgrWorld w;
  System* home = w.AddSystem(cast::kHome, 1);
  Character* a = w.AddCharacter(cast::kCommander, home);
  Character* b = w.AddCharacter(cast::kMinor896, home);
  Character* c = w.AddCharacter(cast::kWarlord, home);
  ASSERT_TRUE(a && b && c);
  // Shown first so that both sides have views of the pair; the checks through GetView further down
  // dereference them.
  for (GameObj* character : {a, b}) test::SyntheticGalaxy::ShowToBothSides(character);
  EXPECT_EQ(w.manager().ResolveEncounter(a, b, kCtx), 0);  // not paired yet
  EXPECT_EQ(w.manager().BeginEncounter(a, b, kCtx), 1);
  EXPECT_EQ(a->GetEncounterKey(), b->GetKey());
  EXPECT_EQ(b->GetEncounterKey(), a->GetKey());
  EXPECT_NE(a->GetEncounterSerial(), 0);
  EXPECT_EQ(a->GetEncounterSerial(), b->GetEncounterSerial());
  // Both sides learn of it.
  for (int32_t view : {kAllianceView, kEmpireView}) {
    EXPECT_EQ(static_cast<const Character*>(b->GetView(view))->GetEncounterKey(), a->GetKey()) << view;
  }
  // The busy character is tried once as the second and once as the first of the pair, since each
  // of the two has to be free.
  EXPECT_EQ(w.manager().BeginEncounter(c, a, kCtx), 0);
  EXPECT_EQ(w.manager().BeginEncounter(b, c, kCtx), 0);
  EXPECT_EQ(c->GetEncounterKey(), ObjectKey::Null());
  EXPECT_EQ(w.manager().ResolveEncounter(a, c, kCtx), 0);
  // A pair whose serials differ was not made by one encounter.
  b->SetEncounterSerial(a->GetEncounterSerial() + 1);
  EXPECT_EQ(w.manager().ResolveEncounter(a, b, kCtx), 0);
  // A refused resolution leaves the pairing in place, unlike a resolution that starts and then
  // fails.
  EXPECT_EQ(a->GetEncounterKey(), b->GetKey());
}

struct DuelCase {
  const char* name;
  // The chance that the first character, a, withstands the duel: 0 makes the loss certain and 100
  // rules it out, so the outcome does not depend on the roll.
  int32_t duel_percent;        // table 13
  int32_t defeat_wound_floor;  // general 2565
  int32_t wound_chance_floor;  // general 2571
  // Only a can be captured here: losing makes it b's captive, and the captor is recorded as the
  // source of the state.
  bool a_captured;
  bool a_wounded;
  bool b_wounded;
};

class EncounterDuel : public ::testing::TestWithParam<DuelCase> {};

TEST_P(EncounterDuel, SettlesThePairAndWhoeverWoundsTheOtherGainsCombat) {
  const DuelCase& c = GetParam();
  std::vector<CastRecord> records = test::DefaultCast();
  for (CastRecord& record : records) {
    // Equal ratings for both keep the duel even, so the rules set below decide the result. The
    // base of 100 is also what the experience checks start from.
    if (record.key == cast::kCommander || record.key == cast::kMinor896) record.combat = 100;  // Enhanced 120
  }
  CharacterMgrWorld w(records);
  w.rules()
      .SetIntTable(13, {{-1000, c.duel_percent}})
      .SetGeneral(2565, c.defeat_wound_floor)
      .SetGeneral(2571, c.wound_chance_floor);
  ASSERT_EQ(w.ApplyRules(), 1);
  System* home = w.AddSystem(cast::kHome, 1);
  Character* a = w.AddCharacter(cast::kCommander, home);
  Character* b = w.AddCharacter(cast::kMinor896, home);
  ASSERT_TRUE(a && b);
  for (GameObj* character : {a, b}) test::SyntheticGalaxy::ShowToBothSides(character);
  ASSERT_EQ(w.manager().BeginEncounter(a, b, kCtx), 1);
  // Confirms that the empire's view carried the pairing before the duel, so the null key checked
  // there afterwards proves an update and not a view that was never set.
  ASSERT_EQ(static_cast<const Character*>(a->GetView(kEmpireView))->GetEncounterKey(), b->GetKey());

  EXPECT_EQ(w.manager().ResolveEncounter(a, b, kCtx), 1);
  EXPECT_EQ(a->GetCaptured(), c.a_captured ? 1 : 0);
  if (c.a_captured) {
    EXPECT_EQ(a->GetStateSourceKey(), b->GetKey());
  }
  EXPECT_EQ(a->GetInjury() != 0, c.a_wounded);
  EXPECT_EQ(b->GetInjury() != 0, c.b_wounded);
  // Combat experience goes to whoever wounded the other, so a gains by b's wound and b by a's.
  // With wounds on both sides both gain, and in the unhurt case both stay at 100.
  EXPECT_EQ(a->GetBaseCombat(), 100 + (c.b_wounded ? param::kCombatExperience : 0));
  EXPECT_EQ(b->GetBaseCombat(), 100 + (c.a_wounded ? param::kCombatExperience : 0));
  for (const Character* side : {a, b}) {
    EXPECT_EQ(side->GetEncounterKey(), ObjectKey::Null());
    EXPECT_EQ(side->GetEncounterSerial(), 0);
    EXPECT_EQ(static_cast<const Character*>(side->GetView(kEmpireView))->GetEncounterKey(),
              ObjectKey::Null());
  }
}

INSTANTIATE_TEST_SUITE_P(
    CharacterMgr, EncounterDuel,
    ::testing::Values(DuelCase{"LostAndCapturedWithAWound", 0, 100, 0, true, true, false},
                      DuelCase{"WithstoodUnhurt", 100, 0, 0, false, false, false},
                      DuelCase{"WithstoodWithWoundsOnBothSides", 100, 0, 100, false, true, true}),
    [](const auto& info) { return info.param.name; });

TEST(CharacterMgrEncounter, AMissingDuelTableFailsButEndsTheEncounter) {
  CharacterMgrWorld w;
  System* home = w.AddSystem(cast::kHome, 1);
  Character* a = w.AddCharacter(cast::kCommander, home);
  Character* b = w.AddCharacter(cast::kMinor896, home);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(w.manager().BeginEncounter(a, b, kCtx), 1);
  // Table 13 is not set in this world, so the duel has no chance to roll against. The answer is 0
  // and nobody is captured, but both characters are released; otherwise they could not enter
  // another encounter.
  EXPECT_EQ(w.manager().ResolveEncounter(a, b, kCtx), 0);
  EXPECT_EQ(a->GetCaptured(), 0);
  EXPECT_EQ(a->GetEncounterKey(), ObjectKey::Null());
  EXPECT_EQ(b->GetEncounterKey(), ObjectKey::Null());
}

struct StoryCase {
  const char* name;
  TypeKey a;
  TypeKey b;
  std::function<void(CharacterMgrWorld&)> prepare;
  TypeKey hero;
  int32_t experience;  // the hero's VyreExperience afterwards
  int32_t knows_heritage;
  // Compared as the growth over the injury held before the encounter and, like knows_heritage,
  // checked for Tarvo alone.
  int32_t wound;  // the hero's injury afterwards
};

class StoryEncounter : public ::testing::TestWithParam<StoryCase> {};

TEST_P(StoryEncounter, TheStoryHeroesLearnFromTheEmpiresMystics) {
  const StoryCase& c = GetParam();
  std::vector<CastRecord> records = test::DefaultCast();
  // Tarvo (Vyre 40) and Imsa are strong enough that the duel itself never wounds them.
  for (CastRecord& record : records) {
    if (record.key == cast::kTarvo || record.key == cast::kImsa) record.combat = 100;
  }
  CharacterMgrWorld w(records);
  // With a certain defence and no wound floor on defeat, the duel adds no injury of its own, so
  // what is measured is the story's wound.
  w.rules().SetIntTable(13, {{-1000, 100}}).SetGeneral(2565, 0);
  ASSERT_EQ(w.ApplyRules(), 1);
  System* home = w.AddSystem(cast::kHome, 1);
  Character* a = w.AddCharacter(c.a, home);
  Character* b = w.AddCharacter(c.b, home);
  ASSERT_TRUE(a && b);
  // Has to follow AddCharacter: the preparations look up their hero with Find and use the result
  // without a null check.
  if (c.prepare) c.prepare(w);
  Character* hero = Find(c.hero);
  const int32_t wound_before = hero->GetInjury();
  ASSERT_EQ(w.manager().BeginEncounter(a, b, kCtx), 1);
  EXPECT_EQ(w.manager().ResolveEncounter(a, b, kCtx), 1);
  // The total, including what the hero started with. Tarvo's 60 is his 40 plus a gain of 20.
  EXPECT_EQ(hero->GetVyreExperience(), c.experience);
  if (hero->GetKey() == KeyOf(cast::kTarvo)) {
    EXPECT_EQ(static_cast<Tarvo*>(hero)->GetKnowsHeritage(), c.knows_heritage);
    EXPECT_EQ(hero->GetInjury() - wound_before, c.wound);
  }
}

void TarvoKnows(CharacterMgrWorld&) { Find<Tarvo>(cast::kTarvo)->SetKnowsHeritage(1, kCtx); }
// Awareness is what lets Imsa gain: from Vyre 20 against 80 the gap is 60, half of it is 30, and
// he ends at 50. Unaware, he stays at 0.
void ImsaAware(CharacterMgrWorld&) { Find(cast::kImsa)->SetVyreAware(1, kCtx); }
// A captive gets neither experience nor a wound but still learns of his heritage, so the case
// expects 40, 1 and 0.
void TarvoCaptured(CharacterMgrWorld&) { Find(cast::kTarvo)->SetState(kStateCaptured, kCtx); }
// Training of 60 on top of Vyre 40 lifts him above the mystics' 80. No gap is left to learn from,
// so the base gain applies.
void TarvoStrong(CharacterMgrWorld&) { Find(cast::kTarvo)->SetVyreTraining(60, kCtx); }

// Tarvo's Vyre 40 against the mystics' 80: a gain of 50% of the gap, 20, above every base gain.
INSTANTIATE_TEST_SUITE_P(
    CharacterMgr, StoryEncounter,
    ::testing::Values(
        StoryCase{"TarvoMeetsTheWarlordAndLearnsWhoHeIs", cast::kTarvo, cast::kWarlord, nullptr, cast::kTarvo,
                  60, 1, param::kHeritageWound},
        StoryCase{"TheOrderOfThePairDoesNotMatter", cast::kWarlord, cast::kTarvo, nullptr, cast::kTarvo, 60,
                  1, param::kHeritageWound},
        StoryCase{"KnowingAlreadyHeIsNotWounded", cast::kTarvo, cast::kWarlord, TarvoKnows, cast::kTarvo, 60,
                  1, 0},
        StoryCase{"TheRegentTeachesToo", cast::kTarvo, cast::kRegent, nullptr, cast::kTarvo, 60, 0, 0},
        StoryCase{"AStrongerHeroGainsTheBase", cast::kTarvo, cast::kRegent, TarvoStrong, cast::kTarvo,
                  40 + param::kGainBase[1], 0, 0},
        StoryCase{"ACaptiveOnlyLearnsWhoHeIs", cast::kWarlord, cast::kTarvo, TarvoCaptured, cast::kTarvo, 40,
                  1, 0},
        StoryCase{"AnAwareImsaLearns", cast::kImsa, cast::kWarlord, ImsaAware, cast::kImsa, 20 + 30, 0, 0},
        StoryCase{"AnAwareImsaLearnsFromTheRegent", cast::kRegent, cast::kImsa, ImsaAware, cast::kImsa,
                  20 + 30, 0, 0},
        StoryCase{"AnUnawareImsaDoesNot", cast::kImsa, cast::kRegent, nullptr, cast::kImsa, 0, 0, 0},
        StoryCase{"NobodyElseDoes", cast::kCommander, cast::kWarlord, nullptr, cast::kCommander, 20, 0, 0}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------------------
// Escape

struct EscapeCase {
  const char* name;
  // With 0 no escape is tried and the captive stays, yet the answer is 1, as this counts as a
  // normal result.
  int32_t flag;
  bool captive;
  std::vector<TypeKey> guards;  // placed with the captive; a captured guard is the second captive below
  bool captured_companion;
  int32_t regiments;
  int32_t table_key;  // table 44: 100% at this key, 0% at every other; 0: no table at all
  // Tells whether the attempt could be handled, not whether it succeeded: a failed escape still
  // gives 1. A missing table or a character who is no captive gives 0.
  int32_t answer;
  int32_t escaped;
};

class EscapeAttempt : public ::testing::TestWithParam<EscapeCase> {};

// The table lets the captive out at one exact key, so each case pins the computed number. One
// guard of combat 90 gives 96 - 90 = 6. Two such guards also give 6, because their ratings are
// averaged; a sum would give -84. Two regiments take off one each, which leaves 4. Were the
// captured companion counted as a guard, the average would be (90 + 60) / 2 = 75 and the key 21
// instead of 6.
TEST_P(EscapeAttempt, RollsTheCaptivesRatingsAgainstItsGuardsAndTroops) {
  const EscapeCase& c = GetParam();
  CharacterMgrWorld w;
  if (c.table_key != 0) {
    // The zero entries on either side keep neighbouring keys from succeeding, which is why table
    // keys 5 and 7 fail when the real key is 6.
    w.rules().SetIntTable(44, {{c.table_key - 1, 0}, {c.table_key, 100}, {c.table_key + 1, 0}});
    ASSERT_EQ(w.ApplyRules(), 1);
  }
  System* seat = w.AddSystem(cast::kSeat, 2);
  // The commander's Enhanced combat 60 and espionage 36 (Vyre 20): a key of 96 before guards and troops.
  Character* captive = w.AddCharacter(cast::kCommander, seat);
  ASSERT_NE(captive, nullptr);
  if (c.captive) {
    ASSERT_EQ(captive->SetState(kStateCaptured, kCtx), 1);
  }
  for (TypeKey guard : c.guards) ASSERT_NE(w.AddCharacter(guard, seat), nullptr);
  // Captures the last guard listed, so a case that sets captured_companion needs a non-empty list.
  if (c.captured_companion) Find(c.guards.back())->SetState(kStateCaptured, kCtx);
  for (int32_t i = 0; i < c.regiments; ++i) ASSERT_NE(w.AddRegiment(seat, 2), nullptr);
  // If this regiment counted, the unguarded key would drop from 96 to 95 and that escape would
  // fail.
  w.AddRegiment(seat, 1);  // not of the captors' side

  EXPECT_EQ(w.manager().ResolveEscapeAttempt(captive, c.flag, kCtx), c.answer);
  // The missing-table case expects the escaped state together with the answer 0, so a caller must
  // not read 0 as proof that the captive is still held.
  EXPECT_EQ(captive->GetState(),
            c.escaped ? kStateEscaped : (c.captive ? kStateCaptured : kStateNeverCaptured));
}

// The regent and the warlord have Enhanced combat 90 (Vyre 80); a captured side-1 companion has 60.
INSTANTIATE_TEST_SUITE_P(
    CharacterMgr, EscapeAttempt,
    ::testing::Values(
        EscapeCase{"NoAttempt", 0, true, {}, false, 0, 96, 1, 0},
        EscapeCase{"Unguarded", 1, true, {}, false, 0, 96, 1, 1},
        EscapeCase{"OneGuard", 1, true, {cast::kRegent}, false, 0, 6, 1, 1},
        EscapeCase{"GuardsAverage", 1, true, {cast::kRegent, cast::kWarlord}, false, 0, 6, 1, 1},
        EscapeCase{"TroopsCount", 1, true, {cast::kRegent}, false, 2, 4, 1, 1},
        EscapeCase{"CaptivesDoNotGuard", 1, true, {cast::kRegent, cast::kDoskel}, true, 0, 6, 1, 1},
        EscapeCase{"TooWellGuarded", 1, true, {cast::kRegent}, false, 0, 5, 1, 0},
        EscapeCase{"TooLittleGuarded", 1, true, {cast::kRegent}, false, 0, 7, 1, 0},
        EscapeCase{"AMissingTableLetsItEscapeButFails", 1, true, {cast::kRegent}, false, 0, 0, 0, 1},
        EscapeCase{"NotACaptive", 1, false, {}, false, 0, 96, 0, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qor
