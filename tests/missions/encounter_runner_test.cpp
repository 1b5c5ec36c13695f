// Encounters of a side-1 mission with side 2's defenders at a system it does not control: who takes part,
// when no number is drawn, the Vyre sense, betrayal, decoys, detection and the fights of a detected team.
#include "missions/encounter_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/game_root.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/rule_param_ids.h"
#include "missions/mission.h"
#include "missions/mission_kinds.h"
#include "missions/mission_mgr.h"
#include "support/plain_mission.h"
#include "support/synthetic_characters.h"
#include "support/synthetic_forces.h"
#include "support/test_host.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/role.h"
#include "world/special_forces.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

using ::qor::test::kCtx;
namespace cast = test::cast;
using test::MemberList;
using test::PlainMission;
using test::RulesTablesBuilder;

// A rule kind with nothing of its own: at its task in phase 9.
class EncounterRuleMission : public MissionRuleBase {
 public:
  static constexpr uint32_t kTypeCode = 0x7E;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<EncounterRuleMission>(); }
  int32_t GetSuccessChance(const Role&, int32_t*) override { return 1; }
  int32_t PrepareOutcome(const NotifyContext&) override { return 1; }
  int32_t ApplyMemberOutcome(Role&, int32_t, int32_t*, const NotifyContext&) override { return 1; }
  int32_t ApplyEffects(const NotifyContext&) override { return 1; }
};

// The kinds: with encounters, with encounters and giving up once detected, without encounters; a travel kind.
constexpr TypeKey kMeets = TypeKey::Make(EncounterRuleMission::kTypeCode, 1);
constexpr TypeKey kGivesUp = TypeKey::Make(EncounterRuleMission::kTypeCode, 2);
constexpr TypeKey kNeverMeets = TypeKey::Make(EncounterRuleMission::kTypeCode, 3);
constexpr TypeKey kTravels = TypeKey::Make(PlainMission::kTypeCode, 4);

// Where a phase's level sits in the mission's level word.
uint32_t LevelWord(int32_t phase, int32_t level) {
  const int shift = phase == 2 ? 0 : phase == 3 ? 4 : phase == 7 ? 8 : 12;
  return static_cast<uint32_t>(level) << shift;
}

// What each roll of the encounter does, as percent tables every key reads alike.
struct Odds {
  int32_t planet_decoy = 0;  // table 10
  int32_t fleet_decoy = 0;   // table 11
  int32_t detection = 0;     // table 12
  int32_t duel = 0;          // table 13: the member holds
};

// Side 1's roles at `front_`, a system of side 2's with a side-2 major and minor character; `home_` is
// side 1's. The Vyre of every aware character is 20; both thresholds are 10, and the sense always
// succeeds (offset 100). Units are added by the tests.
class EncounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every kind takes objectives of any allegiance.
    auto kind = [](test::RecordWords words) {
      for (int word : {mission_word::kOwnSideObjective, mission_word::kNeutralObjective,
                       mission_word::kOpposingObjective}) {
        words.emplace(word, 1);
      }
      return words;
    };
    std::vector<test::TypeRecordFamily> families = {
        {0x40, 0x80,
         {{kMeets, kind({{mission_word::kEncounters, 1}})},
          {kGivesUp, kind({{mission_word::kEncounters, 1}, {mission_word::kMayResign, 1}})},
          {kNeverMeets, kind({})},
          {kTravels, kind({{mission_word::kEncounters, 1}})}}},
        {0x08, 0x10, {{test::forces::kFleet, test::ForceRecordWords(test::forces::kFleet)}}},
        {0x10, 0x14, {{test::forces::kRegiment, test::ForceRecordWords(test::forces::kRegiment)}}},
        {0x14, 0x1C, {{test::forces::kCruiser, test::ForceRecordWords(test::forces::kCruiser)}}},
        {0x1C, 0x20, {{test::forces::kFighters, test::ForceRecordWords(test::forces::kFighters)}}},
    };
    serials_.next_cause_serial = [this] { return ++cause_serial_; };
    cast_.builder().AddFamilies(families);
    cast_.world().FinishSetup();
    cast_.builder().RunRoot();
    ASSERT_NE(cast_.builder().AddFixed<CharacterMgr>(FixedObject::kCharacterMgr), nullptr);
    SetOdds({});
    home_ = dynamic_cast<System*>(cast_.AddPlace(1));
    front_ = dynamic_cast<System*>(cast_.AddPlace(2));
    ASSERT_NE(home_, nullptr);
    ASSERT_NE(front_, nullptr);
    ASSERT_EQ(front_->GetControlKind(), 2);
    commander_ = cast_.Add<Character>(cast::kCommander, 1, front_);
    imsa_ = cast_.Add<Character>(cast::kImsa, 1, front_);
    officer_ = cast_.Add<Character>(cast::kOfficer, 1, front_);
    commandos_ = cast_.Add<Role>(cast::kCommandos, 1, front_);
    regent_ = cast_.Add<Character>(cast::kRegent, 2, front_);
    recruit_ = cast_.Add<Character>(cast::kRecruit, 2, front_);
    const std::vector<const GameObj*> cast = {commander_, imsa_, officer_, commandos_, regent_, recruit_};
    for (const GameObj* made : cast) {
      ASSERT_NE(made, nullptr);
    }
  }

  void SetOdds(const Odds& odds, int32_t sense_offset = 100) {
    RulesTablesBuilder tables = test::CharacterRules();
    tables.SetIntTable(10, {{-1000, odds.planet_decoy}})
        .SetIntTable(11, {{-1000, odds.fleet_decoy}})
        .SetIntTable(12, {{-1000, odds.detection}})
        .SetIntTable(13, {{-1000, odds.duel}})
        .SetGeneral(param::kMissionOdds12Offset, 0)
        .SetGeneral(param::kMissionFirstThreshold, 10)
        .SetGeneral(param::kMissionSecondThreshold, 10)
        .SetGeneral(param::kMissionBonusOffset, sense_offset)
        .SetGeneral(param::kMissionOddsPercent, 0)
        .SetGeneral(3589, 0);
    ASSERT_EQ(cast_.LoadRules(tables), 1);
  }

  // A side-1 mission of the kind from `front_` (to `home_` when `distant`), with the team and decoys, in
  // the phase with the level.
  template <class Kind = EncounterRuleMission>
  Mission* Launch(TypeKey kind, std::initializer_list<const GameObj*> team,
                  std::initializer_list<const GameObj*> decoys, int32_t phase, int32_t level, bool distant = false) {
    auto made = std::make_unique<Kind>();
    if (!made->SetTypeRecord(FindTypeRecord(kind))) return nullptr;
    auto* mission = dynamic_cast<Mission*>(test::PlaceNewObject(std::move(made), cast_.world().GameRoot(), 1));
    if (mission == nullptr) return nullptr;
    mission->SetOriginLocationKey(front_->GetKey(), kCtx);
    mission->SetTargetKey((distant ? home_ : front_)->GetKey(), kCtx);
    mission->SetTargetLocationKey((distant ? home_ : front_)->GetKey(), kCtx);
    mission->SetObjectiveKey((distant ? home_ : front_)->GetKey(), kCtx);
    if (!mission->AddTeam(MemberList(team), MemberList(decoys), kCtx)) return nullptr;
    mission->MutableMissionData()->GetLevels().SetWord(LevelWord(phase, level));
    if (!mission->SetPhase(phase, kCtx)) return nullptr;
    return mission;
  }

  // A runner for the mission at `front_`.
  std::unique_ptr<EncounterRunner> RunnerFor(Mission* mission) {
    auto runner = std::make_unique<EncounterRunner>();
    runner->Context().system = front_;
    runner->Context().mission = mission;
    return runner;
  }

  // A side-2 fleet at the front with one cruiser.
  CapShip* AddEnemyCruiser(int32_t side = 2) {
    auto* fleet = dynamic_cast<Fleet*>(cast_.builder().Place(test::forces::kFleet, front_, side));
    if (fleet == nullptr) return nullptr;
    auto* cruiser = dynamic_cast<CapShip*>(cast_.builder().Place(test::forces::kCruiser, fleet, side));
    // What the change events of the ship's arrival would do.
    if (cruiser == nullptr || !fleet->RecomputeUsable(kCtx)) return nullptr;
    return cruiser;
  }

  static void SetLoyalty(Character* character, int32_t value) {
    ASSERT_EQ(character->SetBaseLoyalty(value, kCtx), 1);
    ASSERT_EQ(character->RecomputeEnhancedLoyalty(kCtx), 1);
    ASSERT_EQ(character->GetLoyalty(), value);
  }

  int32_t GeneratorState() { return cast_.builder().generator().GetState(); }

  test::SyntheticCharacters cast_;
  // Encounters are numbered by cause serials, as in a running game.
  test::TestGameServices serials_;
  int32_t cause_serial_ = 0;
  System* home_ = nullptr;
  System* front_ = nullptr;
  Character* commander_ = nullptr;
  Character* imsa_ = nullptr;
  Character* officer_ = nullptr;
  Role* commandos_ = nullptr;
  Character* regent_ = nullptr;
  Character* recruit_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// No encounter: nothing drawn

struct QuietCase {
  const char* name;
  TypeKey kind;
  int32_t phase;
  int32_t level;
  bool in_transit;
};

TEST_F(EncounterTest, WithoutEncountersOrOutsideTheirPhasesNothingIsDrawnOrChanged) {
  SetOdds({.planet_decoy = 100, .fleet_decoy = 100, .detection = 100, .duel = 0});
  CapShip* cruiser = AddEnemyCruiser();
  ASSERT_NE(cruiser, nullptr);
  const QuietCase cases[] = {
      {"kind without encounters", kNeverMeets, 9, 4, false},
      {"phase 5", kMeets, 5, 4, false},
      {"phase 8", kMeets, 8, 4, false},
      {"phase 9 with level 0", kMeets, 9, 0, false},
  };
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mission* mission = Launch(c.kind, {commander_, commandos_}, {officer_}, c.phase, c.level);
    ASSERT_NE(mission, nullptr);
    SetLoyalty(commander_, 0);
    const int32_t before = GeneratorState();
    auto runner = RunnerFor(mission);
    EXPECT_EQ(runner->Run(kCtx), 1);
    EXPECT_EQ(GeneratorState(), before);
    EXPECT_EQ(runner->IsDetected(), 0);
    EXPECT_EQ(runner->Context().unit_count, 0);
    EXPECT_EQ(mission->GetCompletionStatus(), 0);
    EXPECT_EQ(commander_->GetState(), kStateNeverCaptured);
    EXPECT_FALSE(commander_->GetEncounterKey().IsValid());
    EXPECT_EQ(officer_->GetIsDecoying(), 0);
    ASSERT_EQ(mission->Destroy(kDestroyedScrapped, kCtx), 1);
    for (Role* member : std::vector<Role*>{commander_, commandos_, officer_}) {
      ASSERT_EQ(member->SetMissionKey(ObjectKey::Null(), kCtx), 1);
    }
  }
  // The same team in the objective phase with a level does meet the defenders.
  Mission* mission = Launch(kMeets, {commander_, commandos_}, {officer_}, 9, 4);
  ASSERT_NE(mission, nullptr);
  const int32_t before = GeneratorState();
  auto runner = RunnerFor(mission);
  runner->Run(kCtx);
  EXPECT_NE(GeneratorState(), before);
  EXPECT_EQ(runner->IsDetected(), 1);
}

TEST_F(EncounterTest, AMissionOfNeitherSideOrWithoutAPlaceIsRefused) {
  Mission* mission = Launch(kMeets, {commander_}, {}, 9, 4);
  ASSERT_NE(mission, nullptr);
  EncounterRunner no_system;
  no_system.Context().mission = mission;
  EXPECT_EQ(no_system.Run(kCtx), 0);
  EncounterRunner no_mission;
  no_mission.Context().system = front_;
  EXPECT_EQ(no_mission.Run(kCtx), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The Vyre sense

TEST_F(EncounterTest, ADecoySensingAnEnemyVyreUserDoesNotRevealTheMissionATeamMemberDoes) {
  // Commandos are no Vyre users: only the character senses, as a decoy in the first mission.
  Mission* decoyed = Launch(kMeets, {commandos_}, {commander_}, 2, 2);
  ASSERT_NE(decoyed, nullptr);
  auto first = RunnerFor(decoyed);
  first->Run(kCtx);
  EXPECT_EQ(first->IsDetected(), 0);
  // It was paired with an enemy and the pair was settled in the decoy step.
  EXPECT_FALSE(commander_->GetEncounterKey().IsValid());
  EXPECT_FALSE(regent_->GetEncounterKey().IsValid());
  EXPECT_FALSE(recruit_->GetEncounterKey().IsValid());

  Mission* open = Launch(kMeets, {imsa_}, {}, 2, 2);
  ASSERT_NE(open, nullptr);
  auto second = RunnerFor(open);
  second->Run(kCtx);
  EXPECT_EQ(second->IsDetected(), 1);
}

TEST_F(EncounterTest, NoVyreSenseBelowTheThresholdsOrWithANonPositiveChance) {
  SetOdds({}, -100);
  Mission* mission = Launch(kMeets, {imsa_}, {}, 2, 2);
  ASSERT_NE(mission, nullptr);
  auto runner = RunnerFor(mission);
  runner->Run(kCtx);
  EXPECT_EQ(runner->IsDetected(), 0);
  EXPECT_FALSE(imsa_->GetEncounterKey().IsValid());
}

// ---------------------------------------------------------------------------------------------------------
// Betrayal

struct BetrayalCase {
  const char* name;
  int32_t phase;
  int32_t loyalty;
  bool betrays;
};

TEST_F(EncounterTest, BetrayalIsRolledOnlyAtTheTaskAndNeverByAFullyLoyalMember) {
  // No enemy is a Vyre user here, so only a betrayal can give the team away.
  RulesTablesBuilder tables = test::CharacterRules();
  tables.SetGeneral(param::kMissionSecondThreshold, 1000).SetGeneral(param::kMissionFirstThreshold, 1000);
  ASSERT_EQ(cast_.LoadRules(tables), 1);
  const BetrayalCase cases[] = {
      {"phase 9, loyalty 0", 9, 0, true},
      {"phase 9, loyalty 100", 9, 100, false},
      {"phase 7, loyalty 0", 7, 0, false},
      {"phase 3, loyalty 0", 3, 0, false},
  };
  for (const BetrayalCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetLoyalty(commander_, c.loyalty);
    Mission* mission = Launch(kMeets, {commander_}, {}, c.phase, 2);
    ASSERT_NE(mission, nullptr);
    auto runner = RunnerFor(mission);
    runner->Run(kCtx);
    EXPECT_EQ(runner->Context().traitor_key.IsValid(), c.betrays);
    EXPECT_EQ(runner->IsDetected(), c.betrays ? 1 : 0);
    ASSERT_EQ(mission->Destroy(kDestroyedScrapped, kCtx), 1);
    ASSERT_EQ(commander_->SetMissionKey(ObjectKey::Null(), kCtx), 1);
  }
}

TEST_F(EncounterTest, AnotherMemberDiscoversTheTraitorButTheTraitorNeverItself) {
  RulesTablesBuilder tables = test::CharacterRules();
  tables.SetGeneral(param::kMissionSecondThreshold, 1000).SetGeneral(param::kMissionFirstThreshold, 1000);
  ASSERT_EQ(cast_.LoadRules(tables), 1);
  SetLoyalty(commander_, 0);
  SetLoyalty(imsa_, 100);
  // Imsa's Vyre is raised to 100, so her discovery roll always succeeds.
  ASSERT_EQ(imsa_->SetVyreTraining(80, kCtx), 1);
  ASSERT_EQ(imsa_->RecomputeVyre(kCtx), 1);
  ASSERT_EQ(imsa_->GetVyre(), 100);
  Mission* mission = Launch(kMeets, {commander_, imsa_}, {}, 9, 2);
  ASSERT_NE(mission, nullptr);
  auto runner = RunnerFor(mission);
  runner->Run(kCtx);
  ASSERT_EQ(runner->Context().traitor_key, commander_->GetKey());
  EXPECT_EQ(imsa_->GetTraitorDiscoveredKey(), commander_->GetKey());
  EXPECT_FALSE(commander_->GetTraitorDiscoveredKey().IsValid());
}

// ---------------------------------------------------------------------------------------------------------
// Decoys, detection and fights

TEST_F(EncounterTest, ADecoyDrawsTheUnitAwaySoItCannotDetectTheTeam) {
  SetOdds({.fleet_decoy = 100, .detection = 100}, -100);
  CapShip* cruiser = AddEnemyCruiser();
  ASSERT_NE(cruiser, nullptr);
  // Level 1 at the origin of a distant target: the fleets meet every member.
  Mission* mission = Launch(kMeets, {imsa_}, {officer_}, 2, 1, true);
  ASSERT_NE(mission, nullptr);
  auto runner = RunnerFor(mission);
  ASSERT_EQ(runner->PreparePass(kCtx), 1);
  EXPECT_EQ(runner->Context().unit_count, 1);
  EXPECT_EQ(runner->Context().team_count, 1);
  EXPECT_EQ(runner->Context().decoy_count, 1);
  ASSERT_EQ(runner->DecoyStep(kCtx), 1);
  EXPECT_EQ(cruiser->GetIsDecoyed(), 1);
  EXPECT_EQ(officer_->GetIsDecoying(), 1);
  EXPECT_EQ(runner->Context().unit_count, 0);
  ASSERT_EQ(runner->DetectionWalk(), 1);
  EXPECT_EQ(runner->IsDetected(), 0);
}

TEST_F(EncounterTest, ADecoyThatFailsFightsTheUnitAndIsTakenByIt) {
  SetOdds({.fleet_decoy = 0, .detection = 0, .duel = 0}, -100);
  CapShip* cruiser = AddEnemyCruiser();
  ASSERT_NE(cruiser, nullptr);
  Mission* mission = Launch(kMeets, {imsa_}, {officer_}, 2, 1, true);
  ASSERT_NE(mission, nullptr);
  auto runner = RunnerFor(mission);
  EXPECT_EQ(runner->Run(kCtx), 1);
  EXPECT_EQ(runner->IsDetected(), 0);
  // No commander aboard: the ship itself takes the decoy.
  EXPECT_EQ(officer_->GetState(), kStateCaptured);
  EXPECT_EQ(officer_->GetStateSourceKey(), cruiser->GetKey());
  EXPECT_EQ(imsa_->GetState(), kStateNeverCaptured);
}

TEST_F(EncounterTest, ADetectedTeamFightsAndAKindThatGivesUpEndsBeforeOrAfterItsTarget) {
  SetOdds({.detection = 100, .duel = 0}, -100);
  CapShip* cruiser = AddEnemyCruiser();
  ASSERT_NE(cruiser, nullptr);
  Mission* mission = Launch(kGivesUp, {imsa_, commandos_}, {}, 2, 1, true);
  ASSERT_NE(mission, nullptr);
  auto runner = RunnerFor(mission);
  runner->Run(kCtx);
  EXPECT_EQ(runner->IsDetected(), 1);
  EXPECT_EQ(mission->GetCompletionStatus(), 3);
  EXPECT_EQ(imsa_->GetState(), kStateCaptured);
  EXPECT_EQ(imsa_->GetStateSourceKey(), cruiser->GetKey());
  // Special forces that lose are lost.
  EXPECT_EQ(commandos_->GetDestroyed(), 1);
  EXPECT_EQ(commandos_->GetDestroyedReason(), kSpecialForcesCapturedReason);
}

TEST_F(EncounterTest, AKindThatGivesUpAfterReachingItsTargetEndsWithFour) {
  SetOdds({.detection = 100, .duel = 100}, -100);
  // Aimed at the system itself, level 4 meets the planet's defenders.
  ASSERT_NE(cast_.builder().Place(test::forces::kRegiment, front_, 2), nullptr);
  Mission* mission = Launch(kGivesUp, {imsa_}, {}, 7, 4);
  ASSERT_NE(mission, nullptr);
  auto runner = RunnerFor(mission);
  runner->Run(kCtx);
  EXPECT_EQ(runner->IsDetected(), 1);
  EXPECT_EQ(mission->GetCompletionStatus(), 4);
  // A held duel: the member stays free.
  EXPECT_EQ(imsa_->GetState(), kStateNeverCaptured);
}

TEST_F(EncounterTest, ADetectedKindThatKeepsGoingIsNotFinished) {
  SetOdds({.detection = 100, .duel = 100}, -100);
  ASSERT_NE(AddEnemyCruiser(), nullptr);
  Mission* mission = Launch(kMeets, {imsa_}, {}, 2, 1, true);
  ASSERT_NE(mission, nullptr);
  auto runner = RunnerFor(mission);
  runner->Run(kCtx);
  EXPECT_EQ(runner->IsDetected(), 1);
  EXPECT_EQ(mission->GetCompletionStatus(), 0);
}

TEST_F(EncounterTest, ATeamWithoutANonDecoyingMemberIsNeverDetectedByTheUnits) {
  SetOdds({.detection = 100}, -100);
  ASSERT_NE(AddEnemyCruiser(), nullptr);
  Mission* mission = Launch<PlainMission>(kTravels, {imsa_}, {}, 2, 1, true);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(imsa_->SetMissionResignRequest(1, kCtx), 1);
  auto runner = RunnerFor(mission);
  runner->Run(kCtx);
  EXPECT_EQ(runner->Context().team_count, 0);
  EXPECT_EQ(runner->IsDetected(), 0);
}

TEST_F(EncounterTest, TheMissionSidesOwnFleetAloneCallsUpNoDefendersAndTheLevelSaysWhereTheyStand) {
  ASSERT_NE(AddEnemyCruiser(1), nullptr);
  ASSERT_NE(cast_.builder().Place(test::forces::kRegiment, front_, 2), nullptr);
  ASSERT_NE(cast_.builder().Place(test::forces::kFighters, front_, 2), nullptr);
  // Only side 1's own fleet at the front: no enemy fleet, so level 1 selects no unit.
  Mission* approach = Launch(kMeets, {imsa_}, {}, 2, 1, true);
  ASSERT_NE(approach, nullptr);
  auto first = RunnerFor(approach);
  ASSERT_EQ(first->PreparePass(kCtx), 1);
  EXPECT_EQ(first->Context().fleet_defenders, 0);
  EXPECT_EQ(first->Context().unit_count, 0);
  ASSERT_EQ(approach->Destroy(kDestroyedScrapped, kCtx), 1);
  ASSERT_EQ(imsa_->SetMissionKey(ObjectKey::Null(), kCtx), 1);

  // With an enemy fleet too, level 3 meets the fleets first and adds the planet in its second pass; the
  // squadron on the planet then takes part.
  ASSERT_NE(AddEnemyCruiser(2), nullptr);
  Mission* mission = Launch(kMeets, {imsa_}, {}, 3, 3, true);
  ASSERT_NE(mission, nullptr);
  auto runner = RunnerFor(mission);
  ASSERT_EQ(runner->PreparePass(kCtx), 1);
  EXPECT_EQ(runner->Context().planet_defenders, 0);
  // Both fleets' cruisers: the mission side's own one counts once the other side's fleet has called the
  // fleets up.
  EXPECT_EQ(runner->Context().unit_count, 2);
  // The second pass recounts: both cruisers, the regiment and the squadron on the planet.
  auto both = RunnerFor(mission);
  ASSERT_EQ(both->Run(kCtx), 1);
  EXPECT_EQ(both->Context().planet_defenders, 1);
  EXPECT_EQ(both->Context().fleet_defenders, 1);
  EXPECT_EQ(both->Context().unit_count, 4);
}

// What the generator holds after the detection roll and after the fight step in the case below, from the
// fixture's seed; the pick is the index drawn over the two cruisers.
constexpr int32_t kOwnFleetDetectionState = 64616601;
constexpr int32_t kOwnFleetFightState = 139059825;
constexpr int32_t kOwnFleetPick = 1;

// Side 1's own fleet stands at the front with the other side's: its cruiser comes first in key order, so
// it makes the first detection roll, and the detected member's opponent is drawn over both cruisers.
TEST_F(EncounterTest, WithTheMissionSidesOwnFleetPresentEveryUsableFleetDetectsAndIsPickedFrom) {
  SetOdds({.detection = 100, .duel = 0}, -100);
  CapShip* own = AddEnemyCruiser(1);
  CapShip* enemy = AddEnemyCruiser(2);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(enemy, nullptr);
  ASSERT_LT(own->GetParent()->GetKey(), enemy->GetParent()->GetKey());
  Mission* mission = Launch(kMeets, {imsa_}, {}, 2, 1, true);
  ASSERT_NE(mission, nullptr);
  const int32_t before = GeneratorState();
  auto runner = RunnerFor(mission);
  ASSERT_EQ(runner->PreparePass(kCtx), 1);
  EXPECT_EQ(runner->Context().unit_count, 2);
  EXPECT_EQ(GeneratorState(), before) << "counting draws nothing";
  ASSERT_EQ(runner->DetectionWalk(), 1);
  EXPECT_EQ(runner->IsDetected(), 1);
  const int32_t after_detection = GeneratorState();
  ASSERT_EQ(runner->FightStep(kCtx), 1);
  // The draws of this seed: one detection roll, then the pick over two units and the duel.
  EXPECT_EQ(after_detection, kOwnFleetDetectionState);
  EXPECT_EQ(GeneratorState(), kOwnFleetFightState);
  EXPECT_EQ(imsa_->GetState(), kStateCaptured);
  EXPECT_EQ(imsa_->GetStateSourceKey(), kOwnFleetPick == 0 ? own->GetKey() : enemy->GetKey());
}

TEST_F(EncounterTest, AtTheTaskWithoutAnObjectiveOnlyTheFleetsDefendAndThePassFails) {
  ASSERT_NE(AddEnemyCruiser(), nullptr);
  ASSERT_NE(cast_.builder().Place(test::forces::kRegiment, front_, 2), nullptr);
  Mission* mission = Launch(kMeets, {imsa_}, {}, 9, 4);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->SetObjectiveKey(ObjectKey::Null(), kCtx), 1);
  auto runner = RunnerFor(mission);
  EXPECT_EQ(runner->PreparePass(kCtx), 0);
  EXPECT_EQ(runner->Context().fleet_defenders, 1);
  EXPECT_EQ(runner->Context().planet_defenders, 0);
  EXPECT_EQ(runner->Context().unit_count, 1);
}

// ---------------------------------------------------------------------------------------------------------
// The manager's encounter step

TEST_F(EncounterTest, TheManagerMeetsTheDefendersAtTheOriginBeforeTheTargetAndAtTheTargetAfter) {
  auto* manager = cast_.builder().AddFixed<MissionMgr>(FixedObject::kMissionMgr);
  ASSERT_NE(manager, nullptr);
  SetOdds({.detection = 100, .duel = 100}, -100);
  ASSERT_NE(AddEnemyCruiser(), nullptr);
  // From the front to home: still at the front in phase 2, met and given up there.
  Mission* leaving = Launch(kGivesUp, {imsa_}, {}, 2, 1, true);
  ASSERT_NE(leaving, nullptr);
  EXPECT_EQ(manager->RunMissionEncounter(*leaving, kCtx), 1);
  EXPECT_EQ(leaving->GetCompletionStatus(), 3);
  // The other side's view learns that the mission ended.
  auto* empire_view = dynamic_cast<Mission*>(leaving->GetView(kEmpireView));
  ASSERT_NE(empire_view, nullptr);
  EXPECT_EQ(empire_view->GetCompletionStatus(), 3);
  // A concluded mission meets nobody again: nothing is drawn.
  const int32_t before = GeneratorState();
  EXPECT_EQ(manager->RunMissionEncounter(*leaving, kCtx), 1);
  EXPECT_EQ(GeneratorState(), before);

  // Past its target, a mission from the front meets the defenders of its target, home, where there are none.
  ASSERT_NE(cast_.builder().Place(test::forces::kRegiment, front_, 2), nullptr);
  Mission* arrived = Launch(kGivesUp, {commander_}, {}, 7, 4, true);
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(manager->RunMissionEncounter(*arrived, kCtx), 1);
  EXPECT_EQ(arrived->GetCompletionStatus(), 0);
  // Aimed at the front from home, it meets them at the front.
  ASSERT_EQ(arrived->SetOriginLocationKey(home_->GetKey(), kCtx), 1);
  ASSERT_EQ(arrived->SetTargetKey(front_->GetKey(), kCtx), 1);
  ASSERT_EQ(arrived->SetTargetLocationKey(front_->GetKey(), kCtx), 1);
  ASSERT_EQ(arrived->SetObjectiveKey(front_->GetKey(), kCtx), 1);
  EXPECT_EQ(manager->RunMissionEncounter(*arrived, kCtx), 1);
  EXPECT_EQ(arrived->GetCompletionStatus(), 4);
}

TEST_F(EncounterTest, TheManagerMeetsNobodyWhereThereIsNoSystem) {
  auto* manager = cast_.builder().AddFixed<MissionMgr>(FixedObject::kMissionMgr);
  ASSERT_NE(manager, nullptr);
  Mission* mission = Launch(kMeets, {imsa_}, {}, 2, 1, true);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->SetOriginLocationKey(commander_->GetKey(), kCtx), 1);
  const int32_t before = GeneratorState();
  EXPECT_EQ(manager->RunMissionEncounter(*mission, kCtx), 0);
  EXPECT_EQ(GeneratorState(), before);
}

}  // namespace
}  // namespace qor
