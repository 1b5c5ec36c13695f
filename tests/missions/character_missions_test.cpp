// The character-target and object-target mission kinds: an assassination done only by a killing wound,
// abductors each capturing the target again, the sabotage checks, and a sabotage destroying its objective.
#include "missions/character_missions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/refusal_reasons.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/tables/rule_param_ids.h"
#include "mission_cast.h"
#include "support/plain_mission.h"
#include "support/synthetic_characters.h"
#include "support/synthetic_forces.h"
#include "support/test_notify_context.h"
#include "support/world_builder.h"
#include "world/character.h"
#include "world/system.h"

namespace qor {
namespace {

using ::qor::test::kCtx;

// Runs missions aimed at a character or at a battle station and checks the marks they leave. The
// fixture registers one key per mission kind and loads rules that make the outcome certain, so no
// test depends on chance. A test aims a mission at its objective with chosen members, notes their
// ratings, calls ResolvePhase, and then reads the task status, the objective's state and the
// rating gains. The feasibility checks are tested apart from that, as plain functions that judge
// an order.
constexpr TypeKey kAbductionKind = TypeKey::Make(MissionAbduction::kTypeCode, 31);
constexpr TypeKey kAssassinationKind = TypeKey::Make(MissionAssassination::kTypeCode, 32);
constexpr TypeKey kSabotageKind = TypeKey::Make(MissionSabotage::kTypeCode, 33);
constexpr TypeKey kOssSabotageKind = TypeKey::Make(MissionOssSabotage::kTypeCode, 34);
constexpr TypeKey kRescueKind = TypeKey::Make(MissionRescue::kTypeCode, 35);
constexpr int32_t kRescueGain = 6;

// The gains 2, 3, 4, 5 and 6 all differ, so a rating raised by the wrong parameter gives a wrong
// sum and shows up.
constexpr int32_t kAbductionGain = 2;
constexpr int32_t kAssassinationGain = 5;
constexpr int32_t kSabotageEspionageGain = 3;
constexpr int32_t kSabotageCombatGain = 4;
// The minor characters' chance to die of a wound.
constexpr int32_t kMinorDeathChanceParam = 2577;
constexpr int32_t kAssassinatedReason = 7;
constexpr int32_t kSabotagedReason = 6;

// Adds a placed battle station to the cast of the base fixture. The constructor lists the mission
// kinds, and a kind used by a test here needs its key in that list.
class CharacterMissionTest : public test::MissionCast {
 protected:
  CharacterMissionTest()
      : MissionCast({{kAbductionKind, test::kOpenMissionKind},
                     {kAssassinationKind, test::kOpenMissionKind},
                     {kSabotageKind, test::kOpenMissionKind},
                     {kOssSabotageKind, test::kOpenMissionKind},
                     {kRescueKind, test::kOpenMissionKind}}) {}

  void SetUp() override {
    // The station's family goes to the builder before the base SetUp, so that its type is known
    // when CreateObjectFromKey makes the station.
    cast_.builder().AddFamilies(
        {{0x14, 0x1C, {{test::forces::kBattleStation, test::ForceRecordWords(test::forces::kBattleStation)}}}});
    MissionCast::SetUp();
    // A fatal failure inside the base SetUp returns only from that function, so it is checked here
    // before the cast is used any further.
    if (HasFatalFailure()) return;
    ASSERT_EQ(LoadRules(0), 1);
    std::unique_ptr<GameObj> station = CreateObjectFromKey(test::forces::kBattleStation);
    ASSERT_NE(station, nullptr);
    // The station's ownership is handed over here; from then on station_ is only a borrowed
    // pointer.
    station_ = test::PlaceNewObject(std::move(station), place_, 2);
    ASSERT_NE(station_, nullptr);
  }

  // Sure successes for every kind; the minor characters die of a wound with the chance.
  int32_t LoadRules(int32_t death_chance) {
    // The single row {-1000, 100} gives the full chance to any score from -1000 up, which makes
    // success sure. The death chance is the one thing left to the caller: 0 means the wound never
    // kills a minor character, 100 that it does.
    return cast_.LoadRules(test::CharacterRules()
                               .SetIntTable(21, {{-1000, 100}})
                               .SetIntTable(22, {{-1000, 100}})
                               .SetIntTable(25, {{-1000, 100}})
                               .SetIntTable(29, {{-1000, 100}})
                               .SetGeneral(kMinorDeathChanceParam, death_chance)
                               .SetGeneral(param::kAbductionRatingGain, kAbductionGain)
                               .SetGeneral(param::kRescueRatingGain, kRescueGain)
                               .SetGeneral(param::kAssassinationRatingGain, kAssassinationGain)
                               .SetGeneral(param::kSabotageEspionageGain, kSabotageEspionageGain)
                               .SetGeneral(param::kSabotageCombatGain, kSabotageCombatGain));
  }

  // What a sabotage check of an order with the objective answers.
  CheckResult CheckOrder(MissionFeasibilityCheck check, TypeKey kind, const GameObj* objective) {
    const MissionCheckArgs& args = CheckArgs(kind, objective, {commander_});
    CheckResult verdict;
    int32_t code = 0;
    // The check answers 1 whether it accepts or refuses the order; the decision itself is in the
    // verdict.
    EXPECT_EQ(check(args, &verdict, &code), 1);
    if (verdict.IsRefused()) {
      EXPECT_EQ(code, -1) << "an order's refusal finishes no running mission";
    }
    return verdict;
  }

  GameObj* station_ = nullptr;
};

TEST_F(CharacterMissionTest, AnAssassinationIsDoneOnlyWhenTheWoundKills) {
  // The surviving case must come first, because the second one destroys the recruit that both of
  // them aim at.
  const struct Case {
    const char* what;
    int32_t death_chance;
    int32_t task_status;
    int32_t gain;
  } cases[] = {
      {"the target survives", 0, 2, 0},
      {"the wound kills", 100, 3, kAssassinationGain},
  };
  for (const Case& c : cases) {
    // The rules are loaded again for each case, since the death chance is the only difference
    // between the two.
    ASSERT_EQ(LoadRules(c.death_chance), 1) << c.what;
    auto* mission = AimedAt<MissionAssassination>(kAssassinationKind, place_, recruit_, {commander_});
    ASSERT_NE(mission, nullptr) << c.what;
    const int32_t combat = commander_->GetBaseCombat();
    // The recruit enters the second case already hurt by the first, so the test compares with the
    // injury just before the mission and not with zero.
    const int32_t injury = static_cast<Character*>(recruit_)->GetInjury();
    ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1) << c.what;
    // The wound lands in both cases. Only a death turns the task status from 2 into 3 and earns
    // the gain.
    EXPECT_GT(static_cast<Character*>(recruit_)->GetInjury(), injury) << c.what;
    EXPECT_EQ(recruit_->GetDestroyed(), c.death_chance != 0 ? 1 : 0) << c.what;
    EXPECT_EQ(mission->GetTaskStatus(), c.task_status) << c.what;
    EXPECT_EQ(commander_->GetBaseCombat(), combat + c.gain) << c.what;
    if (recruit_->GetDestroyed()) {
      EXPECT_EQ(recruit_->GetDestroyedReason(), kAssassinatedReason);
    }
    // The next case starts with the commander free again.
    ASSERT_EQ(mission->RemoveMember(commander_->GetKey(), 0, kCtx), 1) << c.what;
  }
}

TEST_F(CharacterMissionTest, EveryAbductorCapturesTheTargetAgainAndOnlyCharactersLearn) {
  auto* mission = AimedAt<MissionAbduction>(kAbductionKind, place_, recruit_, {commander_, imsa_, commandos_});
  ASSERT_NE(mission, nullptr);
  auto* target = static_cast<Character*>(recruit_);
  // The ratings are noted before the mission resolves, because the gains are written straight into
  // the base values.
  const int32_t commander_combat = commander_->GetBaseCombat();
  const int32_t imsa_combat = imsa_->GetBaseCombat();
  const int32_t commandos_combat = commandos_->GetBaseCombat();
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  EXPECT_EQ(mission->GetTaskStatus(), 3);
  EXPECT_EQ(target->IsCaptured(), 1);
  // Characters in key order, then the special forces: the last capture names the commandos.
  EXPECT_EQ(target->GetStateSourceKey(), commandos_->GetKey());
  EXPECT_EQ(commander_->GetBaseCombat(), commander_combat + kAbductionGain);
  EXPECT_EQ(imsa_->GetBaseCombat(), imsa_combat + kAbductionGain);
  // The commandos took part in the capture, but as special forces they gain no rating from it.
  EXPECT_EQ(commandos_->GetBaseCombat(), commandos_combat);
}

TEST_F(CharacterMissionTest, AbductionWithoutATargetCharacterHasNoChance) {
  // The station is no character, so there is nobody to measure the abductor against; the chance
  // query has to answer 0 and not treat the objective as one.
  auto* mission = AimedAt<MissionAbduction>(kAbductionKind, place_, station_, {commander_});
  ASSERT_NE(mission, nullptr);
  int32_t percent = 0;
  EXPECT_EQ(mission->GetSuccessChance(*commander_, &percent), 0);
  EXPECT_EQ(percent, 0);
}

TEST_F(CharacterMissionTest, EachSabotageKindRefusesTheObjectivesOfTheOther) {
  // A character is refused by both kinds, each with its own reason, while the battle station is
  // refused by the plain kind and accepted by the other.
  const struct Case {
    const char* what;
    MissionFeasibilityCheck check;
    TypeKey kind;
    const GameObj* objective;
    CheckResult verdict;
  } cases[] = {
      {"sabotage of the battle station", &CheckSabotageMission, kSabotageKind, station_,
       (CheckResult{kMissionDomain, kMissionObjectiveIsBattleStation})},
      {"sabotage of a character", &CheckSabotageMission, kSabotageKind, recruit_,
       (CheckResult{kMissionDomain, kMissionObjectiveIsCharacter})},
      {"battle-station sabotage of a character", &CheckOssSabotageMission, kOssSabotageKind, recruit_,
       (CheckResult{kMissionDomain, kMissionObjectiveNotBattleStation})},
      {"battle-station sabotage of the battle station", &CheckOssSabotageMission, kOssSabotageKind, station_,
       CheckResult::Accepted()},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckOrder(c.check, c.kind, c.objective), c.verdict) << c.what;
  MissionKindFunctions functions;
  // Ties each class to its own check. With the two functions swapped, orders would be judged by
  // the other kind's rules even though the direct calls above still pass.
  EXPECT_EQ(MissionSabotage().GetKindFunctions(&functions), 1);
  EXPECT_EQ(functions.check, &CheckSabotageMission);
  EXPECT_EQ(MissionOssSabotage().GetKindFunctions(&functions), 1);
  EXPECT_EQ(functions.check, &CheckOssSabotageMission);
}

TEST_F(CharacterMissionTest, ADoneBattleStationSabotageDestroysTheStationAndRaisesBothRatings) {
  // Table 27 and these two gain parameters are not part of LoadRules, so the test loads its own
  // set, again with a sure success.
  ASSERT_EQ(cast_.LoadRules(test::CharacterRules()
                                .SetIntTable(27, {{-1000, 100}})
                                .SetGeneral(param::kOssSabotageEspionageGain, kSabotageEspionageGain)
                                .SetGeneral(param::kOssSabotageCombatGain, kSabotageCombatGain)),
            1);
  auto* mission = AimedAt<MissionOssSabotage>(kOssSabotageKind, place_, station_, {commander_});
  ASSERT_NE(mission, nullptr);
  const int32_t espionage = commander_->GetBaseEspionage();
  const int32_t combat = commander_->GetBaseCombat();
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  EXPECT_EQ(mission->GetTaskStatus(), 3);
  // The objective is destroyed by the mission itself, and the reason code marks it as sabotaged
  // and not as assassinated.
  EXPECT_EQ(station_->GetDestroyed(), 1);
  EXPECT_EQ(station_->GetDestroyedReason(), kSabotagedReason);
  // One success raises two ratings, by 3 and by 4; since these differ, swapped parameters would be
  // noticed.
  EXPECT_EQ(commander_->GetBaseEspionage(), espionage + kSabotageEspionageGain);
  EXPECT_EQ(commander_->GetBaseCombat(), combat + kSabotageCombatGain);
}

TEST_F(CharacterMissionTest, AFailedSabotageLeavesItsObjective) {
  // The same single row with a value of 0 in place of 100 makes the failure certain.
  ASSERT_EQ(cast_.LoadRules(test::CharacterRules().SetIntTable(22, {{-1000, 0}})), 1);
  // CheckSabotageMission would refuse this objective in an order, but ResolvePhase runs for it all
  // the same, so the station can serve as the thing left standing.
  auto* mission = AimedAt<MissionSabotage>(kSabotageKind, place_, station_, {commander_});
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  EXPECT_EQ(mission->GetTaskStatus(), 2);
  EXPECT_EQ(station_->GetDestroyed(), 0);
}

TEST_F(CharacterMissionTest, ARescuerFreesTheCaptiveAndIsNamedAsItsRescuer) {
  auto* captive = static_cast<Character*>(recruit_);
  // The officer makes the capture, so the source key names the officer first. The later comparison
  // with the commander can hold only if the rescue rewrote it.
  ASSERT_EQ(captive->Capture(officer_->GetKey(), kCtx), 1);
  ASSERT_EQ(captive->IsCaptured(), 1);
  auto* mission = AimedAt<MissionRescue>(kRescueKind, place_, captive, {commander_});
  ASSERT_NE(mission, nullptr);
  const int32_t combat = commander_->GetBaseCombat();
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  EXPECT_EQ(mission->GetTaskStatus(), 3);
  // The captive ends in a state of its own for freed characters, and the source key now tells who
  // brought that state about.
  EXPECT_EQ(captive->GetState(), kStateFreed);
  EXPECT_EQ(captive->GetStateSourceKey(), commander_->GetKey());
  EXPECT_EQ(commander_->GetBaseCombat(), combat + kRescueGain);
}

}  // namespace
}  // namespace qor
