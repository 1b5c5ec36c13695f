// The system-target mission kinds: what a successful member and a done task change, which outcomes draw
// no random number, and the kind checks that refuse an order or finish a running mission.
#include "missions/system_target_missions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/refusal_reasons.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/rule_param_ids.h"
#include "mission_cast.h"
#include "support/plain_mission.h"
#include "support/saved_form.h"
#include "support/synthetic_characters.h"
#include "support/synthetic_forces.h"
#include "support/world_builder.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"
#include "world/side.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

using ::qor::test::kCtx;
using test::MemberList;

constexpr TypeKey kDiplomacyKind = TypeKey::Make(MissionDiplomacy::kTypeCode, 21);
constexpr TypeKey kReconKind = TypeKey::Make(MissionRecon::kTypeCode, 22);
constexpr TypeKey kSystemTargetSubdueKind = TypeKey::Make(MissionSubdue::kTypeCode, 23);
constexpr TypeKey kEspionageKind = TypeKey::Make(MissionEspionage::kTypeCode, 24);
// The research keys are written out in full because the check takes the line of research from the
// record key: the first names the shipyard line, the second names no line at all.
constexpr TypeKey kShipyardResearchKind = TypeKey(0x53000020);
constexpr TypeKey kOddResearchKind = TypeKey(0x53000025);
constexpr TypeKey kRecruitKind = TypeKey::Make(MissionRecruit::kTypeCode, 26);
constexpr TypeKey kSystemTargetVelariKind = TypeKey::Make(MissionVelariTraining::kTypeCode, 27);
constexpr TypeKey kSystemTargetInciteKind = TypeKey::Make(MissionIncite::kTypeCode, 28);
constexpr int32_t kInciteGain = 6;
constexpr int32_t kResearchPoints = 9;
constexpr int32_t kResearchRatingGain = 2;

// The rating gains and loyalty gains, distinct so a test can tell which one applied.
constexpr int32_t kDiplomacyGain = 3;
constexpr int32_t kOwnLoyaltyGain = 7;
constexpr int32_t kNeutralLoyaltyGain = 5;
constexpr int32_t kSubdueGain = 4;
constexpr int32_t kEspionageGain = 2;

// The fixture opens nine record keys as mission kinds on top of MissionCast, which brings the
// cast, `place_` and the usual members. A test aims a mission at a system, then either runs a
// whole phase with ResolvePhase or calls one step of it, such as GetSuccessChance,
// ApplyMemberOutcome or ApplyEffects, to see which step makes a change.
class SystemTargetMissionTest : public test::MissionCast {
 protected:
  SystemTargetMissionTest()
      : MissionCast({{kDiplomacyKind, test::kOpenMissionKind},
                     {kReconKind, test::kOpenMissionKind},
                     {kSystemTargetSubdueKind, test::kOpenMissionKind},
                     {kEspionageKind, test::kOpenMissionKind},
                     {kShipyardResearchKind, test::kOpenMissionKind},
                     {kOddResearchKind, test::kOpenMissionKind},
                     {kRecruitKind, test::kOpenMissionKind},
                     {kSystemTargetVelariKind, test::kOpenMissionKind},
                     {kSystemTargetInciteKind, test::kOpenMissionKind}}) {}

  // The force families go to the builder before the base class sets up its world, so that the
  // fleet, regiment and cruiser keys have records when the tests create objects from them. Each
  // spread in the rules is 0, which makes a gain equal its base: a system of the mission's own
  // side at loyalty 40 ends at exactly 40 + 7 = 47.
  void SetUp() override {
    cast_.builder().AddFamilies(
        {{0x08, 0x10, {{test::forces::kFleet, test::ForceRecordWords(test::forces::kFleet)}}},
         {0x10, 0x14, {{test::forces::kRegiment, test::ForceRecordWords(test::forces::kRegiment)}}},
         {0x14, 0x1C, {{test::forces::kCruiser, test::ForceRecordWords(test::forces::kCruiser)}}}});
    MissionCast::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it has to be asked for
    // here before the rules are loaded.
    if (HasFatalFailure()) return;
    // Every table answers a sure success, so an outcome turns on the kind's own rules.
    ASSERT_EQ(cast_.LoadRules(test::CharacterRules()
                                  .SetIntTable(20, {{-1000, 100}})
                                  .SetIntTable(23, {{-1000, 100}})
                                  .SetIntTable(26, {{-1000, 100}})
                                  .SetIntTable(28, {{-1000, 100}})
                                  .SetGeneral(param::kInciteRatingGain, kInciteGain)
                                  .SetGeneral(param::kEspionageDetailBase, 5)
                                  .SetGeneral(param::kEspionageDetailSpread, 0)
                                  .SetGeneral(param::kEspionageRatingGain, kEspionageGain)
                                  .SetGeneral(param::kDiplomacyRatingGain, kDiplomacyGain)
                                  .SetGeneral(param::kSubdueRatingGain, kSubdueGain)
                                  .SetGeneral(param::kDiplomacyGainOwnBase, kOwnLoyaltyGain)
                                  .SetGeneral(param::kDiplomacyGainOwnSpread, 0)
                                  .SetGeneral(param::kDiplomacyGainNeutralBase, kNeutralLoyaltyGain)
                                  .SetGeneral(param::kDiplomacyGainNeutralSpread, 0)
                                  .SetGeneral(param::kSubdualGainOwnBase, 0)
                                  .SetGeneral(param::kSubdualGainOwnSpread, 0)
                                  .SetGeneral(param::kResearchGainBase, kResearchPoints)
                                  .SetGeneral(param::kResearchGainSpread, 0)
                                  .SetGeneral(param::kResearchRatingGain, kResearchRatingGain)),
              1);
  }

  // The two sides' records under a running root, which the research and recruitment kinds consult.
  void AddSides() {
    // The root has to run before the side records are added. The assertions below leave only this
    // helper when they fail, so a caller must test HasFatalFailure before it uses the side
    // pointers.
    cast_.builder().RunRoot();
    side1_ = cast_.builder().AddFixed<Side>(FixedObject::kSide1, 1);
    side2_ = cast_.builder().AddFixed<Side>(FixedObject::kSide2, 2);
    ASSERT_NE(side1_, nullptr);
    ASSERT_NE(side2_, nullptr);
  }

  // What the kind check answers for an order of side 1 (or a running mission) with the team at `place_`.
  CheckResult Check(MissionFeasibilityCheck check, TypeKey kind, std::vector<const GameObj*> team,
                    int32_t* code, int32_t for_order = 1, int32_t* answer = nullptr) {
    const MissionCheckArgs& args = CheckArgs(kind, place_, std::move(team), for_order);
    CheckResult verdict;
    const int32_t made = check(args, &verdict, code);
    // Without `answer` the caller takes it for granted that the check can be made, and a 0 fails
    // the test here. With it the caller judges the return value itself, and a verdict from a check
    // that answered 0 means nothing.
    if (answer != nullptr) {
      *answer = made;
    } else {
      EXPECT_EQ(made, 1);
    }
    return verdict;
  }

  // Sets the base rating and reads the effective one back, because the research tests count on the
  // two being equal: a modifier on the character would otherwise shift the outcomes they expect.
  static void SetShipyardRating(Character* character, int32_t value) {
    ASSERT_EQ(character->SetBaseResearchRating(kResearchShipyard, value, kCtx), 1);
    int32_t rating = 0;
    ASSERT_EQ(character->GetResearchRating(kResearchShipyard, &rating), 1);
    ASSERT_EQ(rating, value);
  }

  // Both stay null until a test calls AddSides; the fixture does not own the records.
  Side* side1_ = nullptr;
  Side* side2_ = nullptr;

  // A populated, explored system of the side with the loyalty toward side 1.
  System* SystemOf(int32_t side, int32_t loyalty) {
    auto* system = dynamic_cast<System*>(cast_.AddPlace(side));
    // The chain stops at the first setter that fails and the caller gets null, so each test
    // asserts on the result. The control kind is left alone here: a test whose outcome depends on
    // who controls the system must call SetControlKind as well.
    if (system == nullptr || !system->SetExplored(1, kCtx) || !system->SetPopulated(1, kCtx) ||
        !system->SetLoyaltyToward(loyalty, 1, kCtx)) {
      return nullptr;
    }
    return system;
  }

  // Whether the rules drew a number since the generator was seeded with the seed: the next draw tells.
  bool DrewSince(int32_t seed) {
    // Takes the next number from the present state, then seeds again and takes the first number of
    // the same sequence. If the rules drew nothing the two are equal; if they drew, they differ
    // but for a chance of about one in a million, hence the wide range. The test must have seeded
    // with the same value beforehand, and the generator is left one draw past the seed.
    const int32_t next = RollUpTo(1000000);
    cast_.builder().Seed(seed);
    return RollUpTo(1000000) != next;
  }
};

TEST_F(SystemTargetMissionTest, DiplomacyWinsLoyaltyOnlyOnItsOwnSidesOrANeutralSystem) {
  const struct Case {
    const char* what;
    int32_t controller;
    int32_t gain;
  } cases[] = {
      {"its own side's", 1, kOwnLoyaltyGain},
      {"a neutral", 3, kNeutralLoyaltyGain},
      {"the other side's", 2, 0},
  };
  // Each turn uses a new system that starts at loyalty 40, so the three cases end at 47, 45 and
  // 40.
  for (const Case& c : cases) {
    System* system = SystemOf(c.controller, 40);
    ASSERT_NE(system, nullptr) << c.what;
    ASSERT_EQ(system->SetControlKind(c.controller, kCtx), 1) << c.what;
    auto* mission = AimedAt<MissionDiplomacy>(kDiplomacyKind, system, system, {commander_});
    ASSERT_NE(mission, nullptr) << c.what;
    // The rating is read anew in each turn because the commander keeps what he learns: 40 becomes
    // 43, then 46, then 49.
    const int32_t diplomacy = commander_->GetBaseDiplomacy();
    ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1) << c.what;
    // The member succeeds either way; only the system's loyalty depends on whose it is.
    EXPECT_EQ(mission->GetTaskStatus(), 3) << c.what;
    EXPECT_EQ(commander_->GetBaseDiplomacy(), diplomacy + kDiplomacyGain) << c.what;
    EXPECT_EQ(system->GetLoyalty(1), 40 + c.gain) << c.what;
    // The commander has to leave this mission so that the next turn can give him to another.
    ASSERT_EQ(mission->RemoveMember(commander_->GetKey(), 0, kCtx), 1) << c.what;
  }
}

TEST_F(SystemTargetMissionTest, DiplomacyStopsOnceTheSystemIsWhollyLoyalToTheMissionsSide) {
  auto* mission = AimedAt<MissionDiplomacy>(kDiplomacyKind, place_, place_, {commander_});
  ASSERT_NE(mission, nullptr);
  // The kind hands its check out as a function pointer. Comparing it ties the direct calls below
  // to the function that CheckFeasibility goes through at the end.
  MissionKindFunctions functions;
  ASSERT_EQ(mission->GetKindFunctions(&functions), 1);
  EXPECT_EQ(functions.check, &CheckDiplomacyMission);
  // This is a copy of the arguments, so the side can be changed between calls. The last argument 0
  // asks on behalf of a running mission, not for a new order.
  MissionCheckArgs args = CheckArgs(kDiplomacyKind, place_, {}, 0);
  CheckResult verdict;
  int32_t code = 0;
  // The limit lies exactly at 100: at 99 there is still a point to win and the mission may go on.
  ASSERT_EQ(place_->SetLoyaltyToward(99, 1, kCtx), 1);
  ASSERT_EQ(CheckDiplomacyMission(args, &verdict, &code), 1);
  EXPECT_TRUE(verdict.IsAccepted());
  ASSERT_EQ(place_->SetLoyaltyToward(100, 1, kCtx), 1);
  ASSERT_EQ(CheckDiplomacyMission(args, &verdict, &code), 1);
  EXPECT_EQ(verdict, (CheckResult{kMissionDomain, kMissionLoyaltyComplete}));
  EXPECT_EQ(code, 15);
  // Side 2 sees the same system at loyalty 0: there is still everything to win.
  args.side = 2;
  ASSERT_EQ(CheckDiplomacyMission(args, &verdict, &code), 1);
  EXPECT_TRUE(verdict.IsAccepted());
  // Neither side's: the check cannot be made.
  args.side = 3;
  EXPECT_EQ(CheckDiplomacyMission(args, &verdict, &code), 0);
  // A running mission finishes with the check's code.
  ASSERT_EQ(mission->CheckFeasibility(kCtx), 1);
  // `place_` still stands at loyalty 100 from the checks above, so the mission, which belongs to
  // side 1, meets the same refusal and takes its code as completion status.
  EXPECT_EQ(mission->GetCompletionStatus(), 15);
}

TEST_F(SystemTargetMissionTest, ReconSucceedsWithItsFirstMemberWithoutADraw) {
  auto* mission = AimedAt<MissionRecon>(kReconKind, place_, place_, {commander_, officer_});
  ASSERT_NE(mission, nullptr);
  int32_t percent = 0;
  ASSERT_EQ(mission->GetSuccessChance(*commander_, &percent), 1);
  EXPECT_EQ(percent, 100);
  // Seeding comes after the chance is asked for, so the check for draws covers the member's
  // outcome and the effects, and nothing earlier.
  cast_.builder().Seed(77);
  int32_t success = 0;
  ASSERT_EQ(mission->ApplyMemberOutcome(*commander_, percent, &success, kCtx), 1);
  EXPECT_EQ(success, 1);
  // The task is done after the commander alone; the officer, though a member, has not been tried.
  EXPECT_EQ(mission->GetTaskStatus(), 3);
  ASSERT_EQ(mission->ApplyEffects(kCtx), 1);
  EXPECT_FALSE(DrewSince(77));
  // Recon teaches nothing.
  EXPECT_EQ(commander_->GetBaseDiplomacy(), 40);
  EXPECT_EQ(commander_->GetBaseEspionage(), 30);
}

// Detail level 8 shows a system's forces but not its characters; level 10 shows everything.
TEST_F(SystemTargetMissionTest, ReconShowsTheTargetsForcesAndEspionageItsPeopleToo) {
  System* enemy = SystemOf(2, 30);
  ASSERT_NE(enemy, nullptr);
  GameObj* regiment = test::PlaceNewObject(CreateObjectFromKey(test::forces::kRegiment), enemy, 2);
  auto* warlord = cast_.Add<Character>(test::cast::kWarlord, 2, enemy);
  ASSERT_NE(regiment, nullptr);
  ASSERT_NE(warlord, nullptr);
  test::SyntheticCharacters::Reveal(regiment);
  auto* regiment_view = static_cast<TroopReg*>(regiment->GetView(kAllianceView));
  auto* warlord_view = static_cast<Character*>(warlord->GetView(kAllianceView));
  ASSERT_NE(regiment_view, nullptr);
  ASSERT_NE(warlord_view, nullptr);
  // A frozen view no longer follows its object, so from here on only the missions' effects can
  // bring the new values into it. Freezing must come before the changes below.
  regiment_view->SetVisibilityMode(kVisibilityFrozen);
  warlord_view->SetVisibilityMode(kVisibilityFrozen);
  ASSERT_EQ(static_cast<TroopReg*>(regiment)->SetWithdrawPercent(40, kCtx), 1);
  SetLeadership(warlord, 77);
  // These two lines prove that the views still hold the old values. Without them the later checks
  // could pass though the mission had shown nothing.
  ASSERT_NE(regiment_view->GetWithdrawPercent(), 40);
  ASSERT_EQ(warlord_view->GetBaseLeadership(), 60);

  auto* recon = AimedAt<MissionRecon>(kReconKind, enemy, enemy, {});
  ASSERT_NE(recon, nullptr);
  // A task status of 3 means done and 2 means failed. Setting 3 by hand takes the place of a
  // successful member, so ApplyEffects can be tried on a mission with an empty team.
  ASSERT_EQ(recon->SetTaskStatus(3, kCtx), 1);
  ASSERT_EQ(recon->ApplyEffects(kCtx), 1);
  EXPECT_EQ(regiment_view->GetWithdrawPercent(), 40);
  // The warlord really has 77 by now, but recon stops short of characters, so the view keeps 60
  // until the spy's effects below.
  EXPECT_EQ(warlord_view->GetBaseLeadership(), 60);

  auto* spy = AimedAt<MissionEspionage>(kEspionageKind, enemy, enemy, {});
  ASSERT_NE(spy, nullptr);
  ASSERT_EQ(spy->SetTaskStatus(3, kCtx), 1);
  ASSERT_EQ(spy->ApplyEffects(kCtx), 1);
  EXPECT_EQ(warlord_view->GetBaseLeadership(), 77);

  // A recon mission whose member never succeeded changes nothing but its task.
  auto* lost = AimedAt<MissionRecon>(kReconKind, enemy, enemy, {});
  ASSERT_NE(lost, nullptr);
  ASSERT_EQ(lost->ApplyEffects(kCtx), 1);
  // ApplyEffects closes a task that no member brought to 3: it leaves here as failed.
  EXPECT_EQ(lost->GetTaskStatus(), 2);
}

// A successful spy sees into the fleets at the target too, down to the troops aboard their ships.
TEST_F(SystemTargetMissionTest, EspionageShowsWhatTheFleetsAtTheTargetCarry) {
  System* enemy = SystemOf(2, 30);
  ASSERT_NE(enemy, nullptr);
  GameObj* fleet = test::PlaceNewObject(CreateObjectFromKey(test::forces::kFleet), enemy, 2);
  ASSERT_NE(fleet, nullptr);
  // The units are nested: the cruiser is placed in the fleet and the regiment in the cruiser, so
  // the regiment lies three steps below the system and the spy's effects have to go down through
  // each of them.
  GameObj* ship = test::PlaceNewObject(CreateObjectFromKey(test::forces::kCruiser), fleet, 2);
  ASSERT_NE(ship, nullptr);
  GameObj* regiment = test::PlaceNewObject(CreateObjectFromKey(test::forces::kRegiment), ship, 2);
  ASSERT_NE(regiment, nullptr);
  for (GameObj* unit : {fleet, ship, regiment}) test::SyntheticCharacters::Reveal(unit);
  auto* regiment_view = static_cast<TroopReg*>(regiment->GetView(kAllianceView));
  ASSERT_NE(regiment_view, nullptr);
  regiment_view->SetVisibilityMode(kVisibilityFrozen);
  ASSERT_EQ(static_cast<TroopReg*>(regiment)->SetWithdrawPercent(40, kCtx), 1);
  // The real regiment has 40 and its frozen view does not, so a 40 in the view afterwards can only
  // come from the spy.
  ASSERT_NE(regiment_view->GetWithdrawPercent(), 40);

  auto* spy = AimedAt<MissionEspionage>(kEspionageKind, enemy, enemy, {});
  ASSERT_NE(spy, nullptr);
  ASSERT_EQ(spy->SetTaskStatus(3, kCtx), 1);
  ASSERT_EQ(spy->ApplyEffects(kCtx), 1);
  EXPECT_EQ(regiment_view->GetWithdrawPercent(), 40);
}

TEST_F(SystemTargetMissionTest, SubdueWithoutAnUprisingFailsEveryMemberWithoutADraw) {
  ASSERT_EQ(place_->GetUprising(), 0);
  auto* mission = AimedAt<MissionSubdue>(kSystemTargetSubdueKind, place_, place_, {commander_, imsa_});
  ASSERT_NE(mission, nullptr);
  cast_.builder().Seed(91);
  int32_t success = 0;
  // The chance passed in is a sure 100, yet the step answers 0: the missing uprising decides
  // before any roll. Two members are tried so that one seed covers both refusals.
  EXPECT_EQ(mission->ApplyMemberOutcome(*commander_, 100, &success, kCtx), 0);
  EXPECT_EQ(mission->ApplyMemberOutcome(*imsa_, 100, &success, kCtx), 0);
  EXPECT_EQ(success, 0);
  EXPECT_FALSE(DrewSince(91));
  ASSERT_EQ(mission->ApplyEffects(kCtx), 1);
  EXPECT_EQ(mission->GetTaskStatus(), 2);
  // The commander still has the 60 he began with, since a failed member learns nothing.
  EXPECT_EQ(commander_->GetBaseLeadership(), 60);
}

TEST_F(SystemTargetMissionTest, ASuccessfulSubdualEndsAnUprisingTheGarrisonCanHold) {
  ASSERT_EQ(place_->SetUprising(1, kCtx), 1);
  auto* mission = AimedAt<MissionSubdue>(kSystemTargetSubdueKind, place_, place_, {commander_});
  ASSERT_NE(mission, nullptr);
  const int32_t leadership = commander_->GetBaseLeadership();
  int32_t percent = 0;
  ASSERT_EQ(mission->GetSuccessChance(*commander_, &percent), 1);
  EXPECT_EQ(percent, 100);
  int32_t success = 0;
  // The uprising ends in the member's own step. ApplyEffects is not called in this test, so the
  // calm system, the status 3 and the rise in leadership from 60 to 64 all come from here.
  ASSERT_EQ(mission->ApplyMemberOutcome(*commander_, percent, &success, kCtx), 1);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(place_->GetUprising(), 0);
  EXPECT_EQ(mission->GetTaskStatus(), 3);
  EXPECT_EQ(commander_->GetBaseLeadership(), leadership + kSubdueGain);
}

TEST_F(SystemTargetMissionTest, SubdueReportsAChanceOfZeroAsAFailedStep) {
  // These rules replace the fixture's, whose table 28 gave a sure success.
  ASSERT_EQ(cast_.LoadRules(test::CharacterRules().SetIntTable(28, {{-1000, 0}})), 1);
  auto* mission = AimedAt<MissionSubdue>(kSystemTargetSubdueKind, place_, place_, {commander_});
  ASSERT_NE(mission, nullptr);
  // The start value of -1 shows that the call writes the 0 itself even though it reports failure.
  // A caller has to look at the return value, not only at the percentage.
  int32_t percent = -1;
  EXPECT_EQ(mission->GetSuccessChance(*commander_, &percent), 0);
  EXPECT_EQ(percent, 0);
  // Without its table the chance is 0 too.
  ASSERT_EQ(cast_.LoadRules(test::CharacterRules()), 1);
  EXPECT_EQ(mission->GetSuccessChance(*commander_, &percent), 0);
}

TEST_F(SystemTargetMissionTest, EspionageSucceedsAndTeachesItsMembersOnlyAgainstAnotherSide) {
  const struct Case {
    const char* what;
    int32_t controller;
    int32_t gain;
  } cases[] = {
      {"the other side's", 2, kEspionageGain},
      {"its own side's", 1, 0},
  };
  // Success and learning are separate: the task reaches 3 in both turns, while the commander's
  // espionage goes from 30 to 32 at the enemy's system and stays at 32 at his own side's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    System* system = SystemOf(c.controller, 40);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetControlKind(c.controller, kCtx), 1);
    auto* mission = AimedAt<MissionEspionage>(kEspionageKind, system, system, {commander_});
    ASSERT_NE(mission, nullptr);
    const int32_t espionage = commander_->GetBaseEspionage();
    ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
    EXPECT_EQ(mission->GetTaskStatus(), 3);
    EXPECT_EQ(commander_->GetBaseEspionage(), espionage + c.gain);
    ASSERT_EQ(mission->RemoveMember(commander_->GetKey(), 0, kCtx), 1);
  }
}

TEST_F(SystemTargetMissionTest, EspionageShowsItsSideEachExtraSystemAndSavesTheLast) {
  System* enemy = SystemOf(2, 30);
  ASSERT_NE(enemy, nullptr);
  auto* warlord = cast_.Add<Character>(test::cast::kWarlord, 2, enemy);
  ASSERT_NE(warlord, nullptr);
  auto* view = static_cast<Character*>(warlord->GetView(kAllianceView));
  ASSERT_NE(view, nullptr);
  view->SetVisibilityMode(kVisibilityFrozen);
  // The change comes after the freeze, so the view keeps 60 while the warlord has 77.
  SetLeadership(warlord, 77);
  ASSERT_EQ(view->GetBaseLeadership(), 60);
  // The mission aims at `place_`, not at the enemy system, so the warlord can be shown only by way
  // of the extra key.
  auto* mission = AimedAt<MissionEspionage>(kEspionageKind, place_, place_, {commander_});
  ASSERT_NE(mission, nullptr);
  const uint32_t crc_before = test::ObjectCrc(*mission);
  // The setter does more than store the key: it shows the system to the mission's side at once,
  // without a call to ApplyEffects. The changed checksum shows that the key is part of the saved
  // state too.
  ASSERT_EQ(mission->SetExtraSystemKey(enemy->GetKey(), kCtx), 1);
  EXPECT_EQ(view->GetBaseLeadership(), 77);
  EXPECT_NE(test::ObjectCrc(*mission), crc_before);
  // The key is the last word of the saved form.
  const std::vector<uint8_t> saved = test::SavedBytes(*mission);
  // The size is unsigned, so with fewer than four bytes the subtraction in the next line would
  // wrap round to a huge offset.
  ASSERT_GE(saved.size(), 4u);
  EXPECT_EQ(static_cast<uint32_t>(test::WordAt(saved, saved.size() - 4)), enemy->GetKey().Value());
}

TEST_F(SystemTargetMissionTest, ResearchAddsWhatItsMembersGatheredToTheSidesLine) {
  AddSides();
  if (HasFatalFailure()) return;
  // At a rating of 100 each member succeeds and brings 9 points, so the phase gathers 2 * 9 = 18.
  SetShipyardRating(commander_, 100);
  SetShipyardRating(imsa_, 100);
  auto* mission = AimedAt<MissionResearch>(kShipyardResearchKind, place_, place_, {commander_, imsa_});
  ASSERT_NE(mission, nullptr);
  int32_t before = 0;
  // The side's points are measured before and after, as the test is about what the mission adds
  // and not about what the line held at the start.
  ASSERT_EQ(side1_->GetRdPointsByLine(kResearchShipyard, before), 1);
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  EXPECT_EQ(mission->GetRdPoints(), 2 * kResearchPoints);
  EXPECT_EQ(mission->GetTaskStatus(), 3);
  int32_t after = 0;
  ASSERT_EQ(side1_->GetRdPointsByLine(kResearchShipyard, after), 1);
  int32_t orders = 0;
  ASSERT_EQ(side1_->GetRdOrderByLine(kResearchShipyard, orders), 1);
  // Without research records the line buys no order: the points stay with the side.
  EXPECT_EQ(orders, 0);
  EXPECT_EQ(mission->GetRdOrders(), 0);
  EXPECT_EQ(after, before + 2 * kResearchPoints);
  int32_t base = 0;
  ASSERT_EQ(commander_->GetBaseResearchRating(kResearchShipyard, &base), 1);
  // Success also raises the base rating, from 100 to 102.
  EXPECT_EQ(base, 100 + kResearchRatingGain);

  // Members who all fail add nothing, and the task fails.
  SetShipyardRating(commander_, 0);
  SetShipyardRating(imsa_, 0);
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  // The count starts afresh with each phase: the 18 from the first run are gone, not carried over.
  EXPECT_EQ(mission->GetRdPoints(), 0);
  EXPECT_EQ(mission->GetTaskStatus(), 2);
  int32_t unchanged = 0;
  ASSERT_EQ(side1_->GetRdPointsByLine(kResearchShipyard, unchanged), 1);
  EXPECT_EQ(unchanged, after);

  // The mission counts the orders its points bought, not those the line held before.
  ASSERT_EQ(side1_->SetShipyardRdOrder(3, kCtx), 1);
  SetShipyardRating(commander_, 100);
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  // The line held 3 orders before the phase and holds 3 after it, so the mission's own count is 3
  // - 3 = 0. Taking the line's total instead would have given 3.
  ASSERT_EQ(side1_->GetRdOrderByLine(kResearchShipyard, orders), 1);
  EXPECT_EQ(orders, 3);
  EXPECT_EQ(mission->GetRdOrders(), 0);
}

TEST_F(SystemTargetMissionTest, ResearchChecksTheMembersRatingsThePlacesFacilitiesAndTheKey) {
  AddSides();
  if (HasFatalFailure()) return;
  SetShipyardRating(commander_, 30);
  SetShipyardRating(imsa_, 0);
  int32_t code = 0;
  // Two refusals apply here, as Imsa has no rating and the place has no shipyard. The rating is
  // judged first, and its answer hides the missing facility.
  EXPECT_EQ(Check(&CheckResearchMission, kShipyardResearchKind, {commander_, imsa_}, &code),
            (CheckResult{kMissionDomain, kMissionNoResearchRating}));
  // The variable began at 0, so the check itself wrote -1: this refusal gives no code with which a
  // running mission could finish.
  EXPECT_EQ(code, -1);
  // `place_` has no shipyard: the order is refused, and a running mission would finish with 12.
  EXPECT_EQ(Check(&CheckResearchMission, kShipyardResearchKind, {commander_}, &code),
            (CheckResult{kMissionDomain, kMissionNoResearchFacility}));
  EXPECT_EQ(code, 12);
  // The 0 asks for a running mission. Imsa's missing rating no longer counts then, and the check
  // goes on to the facility.
  EXPECT_EQ(Check(&CheckResearchMission, kShipyardResearchKind, {imsa_}, &code, 0),
            (CheckResult{kMissionDomain, kMissionNoResearchFacility}));
  // A record key that names no line of research cannot be judged.
  int32_t answer = 1;
  // The verdict is dropped because the check answers 0. `answer` begins at 1 so that the 0 must
  // have come from the call.
  Check(&CheckResearchMission, kOddResearchKind, {commander_}, &code, 1, &answer);
  EXPECT_EQ(answer, 0);
}

TEST_F(SystemTargetMissionTest, RecruitmentTakesMajorCharactersAndEndsWhenNoOneIsLeft) {
  AddSides();
  if (HasFatalFailure()) return;
  int32_t code = 0;
  // The officer is no major character, and one such member is enough to refuse the whole team.
  EXPECT_EQ(Check(&CheckRecruitMission, kRecruitKind, {commander_, officer_}, &code),
            (CheckResult{kMissionDomain, kMissionNotMajorCharacter}));
  EXPECT_EQ(Check(&CheckRecruitMission, kRecruitKind, {commander_, imsa_}, &code), CheckResult::Accepted());
  // The flag on the side's record is what ends recruitment. It stays set for the rest of the test,
  // so the order is refused and the running mission below finishes with the same code 16.
  ASSERT_EQ(side1_->SetRecruitmentDone(1, kCtx), 1);
  EXPECT_EQ(Check(&CheckRecruitMission, kRecruitKind, {commander_}, &code),
            (CheckResult{kMissionDomain, kMissionRecruitmentDone}));
  EXPECT_EQ(code, 16);
  auto* mission = AimedAt<MissionRecruit>(kRecruitKind, place_, place_, {commander_});
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->CheckFeasibility(kCtx), 1);
  EXPECT_EQ(mission->GetCompletionStatus(), 16);
}

TEST_F(SystemTargetMissionTest, AVelariTrainingOrderNeedsATeacherAndPupilsBelowIt) {
  auto* unaware = cast_.Add<Character>(test::cast::kUnaware, 1, place_);
  ASSERT_NE(unaware, nullptr);
  ASSERT_EQ(unaware->GetVyre(), 0);
  int32_t code = 0;
  // At Vyre 20 nobody reaches the teaching threshold.
  EXPECT_EQ(Check(&CheckVelariTrainingMission, kSystemTargetVelariKind, {commander_, imsa_}, &code),
            (CheckResult{kMissionDomain, kMissionNoTeacher}));
  // Vyre is raised by way of the training value, with 10 added to what is there, which takes the
  // commander from 20 to 30. He can now teach, while Imsa at 20 remains a possible pupil.
  ASSERT_EQ(commander_->SetVyreTraining(commander_->GetVyreTraining() + 10, kCtx), 1);
  ASSERT_EQ(commander_->GetVyre(), 30);
  const struct Case {
    const char* what;
    std::vector<const GameObj*> team;
    CheckResult verdict;
  } cases[] = {
      {"a pupil below the teacher", {commander_, imsa_}, CheckResult::Accepted()},
      {"a pupil without Vyre", {commander_, unaware}, (CheckResult{kMissionDomain, kMissionNoVyre})},
      {"the teacher alone", {commander_}, (CheckResult{kMissionDomain, kMissionTeamTooSmall})},
  };
  // All three teams contain the commander as teacher, so each verdict turns on the rest of the
  // team: a pupil at 20 passes, one at 0 is refused, and a team of one has nobody to teach.
  for (const Case& c : cases) EXPECT_EQ(Check(&CheckVelariTrainingMission, kSystemTargetVelariKind, c.team, &code), c.verdict) << c.what;
  // This brings Imsa to 30 as well. A pupil must be strictly below the teacher, so 30 against 30
  // is refused.
  ASSERT_EQ(imsa_->SetVyreTraining(imsa_->GetVyreTraining() + 10, kCtx), 1);
  // Imsa now teaches as well as the commander: the commander, first in key order, teaches.
  EXPECT_EQ(Check(&CheckVelariTrainingMission, kSystemTargetVelariKind, {commander_, imsa_}, &code),
            (CheckResult{kMissionDomain, kMissionVyreNotBelowTeacher}));
}

TEST_F(SystemTargetMissionTest, AVelariPupilGainsPartOfTheGapToItsTeacher) {
  ASSERT_EQ(cast_.LoadRules(test::CharacterRules().SetGeneral(param::kVyreTrainingGainPercent, 100)), 1);
  ASSERT_EQ(commander_->SetVyreTraining(commander_->GetVyreTraining() + 10, kCtx), 1);
  auto* mission = AimedAt<MissionVelariTraining>(kSystemTargetVelariKind, place_, place_, {commander_, imsa_});
  ASSERT_NE(mission, nullptr);
  // No order check has run for this mission, so the teacher whom the chance and the outcome are
  // measured against is named by hand.
  ASSERT_EQ(mission->SetTeacherKey(commander_->GetKey(), kCtx), 1);
  int32_t percent = 0;
  ASSERT_EQ(mission->GetSuccessChance(*imsa_, &percent), 1);
  // The commander has 30 and Imsa 20, and the chance expected is that gap of 10. Measured against
  // himself the teacher has no gap, which gives the 0 further down.
  EXPECT_EQ(percent, 10);
  int32_t success = 0;
  // A sure roll: the pupil's Vyre rises toward the teacher's, never beyond.
  ASSERT_EQ(mission->ApplyMemberOutcome(*imsa_, 100, &success, kCtx), 1);
  // The size of the gain is not fixed, so the test holds only the bounds: no loss below 20 and
  // nothing beyond the teacher's 30.
  EXPECT_GE(imsa_->GetVyre(), 20);
  EXPECT_LE(imsa_->GetVyre(), 30);
  // The task counts as done only when Vyre really rose. A lucky roll with a gain of nothing leaves
  // the status at 0.
  EXPECT_EQ(mission->GetTaskStatus(), imsa_->GetVyre() > 20 ? 3 : 0);
  // The teacher has nothing to learn from itself.
  ASSERT_EQ(mission->GetSuccessChance(*commander_, &percent), 1);
  EXPECT_EQ(percent, 0);
  ASSERT_EQ(mission->ApplyMemberOutcome(*commander_, 100, &success, kCtx), 1);
  // Even with a chance of 100 passed in, the teacher's own step answers 1 and leaves his Vyre
  // alone.
  EXPECT_EQ(commander_->GetVyre(), 30);
  // Special forces cannot be taught.
  EXPECT_EQ(mission->GetSuccessChance(*commandos_, &percent), 0);
}

TEST_F(SystemTargetMissionTest, IncitementIsDoneOnlyOnceThePeopleNoLongerSideWithTheEnemy) {
  const struct Case {
    const char* what;
    int32_t people;  // the side the people lean to
    int32_t task_status;
    int32_t gain;
  } cases[] = {
      {"the people still the enemy's", 2, 2, 0},
      {"the people won over", 1, 3, kInciteGain},
  };
  for (const Case& c : cases) {
    System* enemy = SystemOf(2, 50);
    ASSERT_NE(enemy, nullptr) << c.what;
    // The mission has no members; the commander is handed straight to ApplyMemberOutcome, so he
    // need not be removed between the turns.
    auto* mission = AimedAt<MissionIncite>(kSystemTargetInciteKind, enemy, enemy, {});
    ASSERT_NE(mission, nullptr) << c.what;
    ControlData control = enemy->GetControlData();
    // Two things are set apart here: whom the people lean to, which varies, and who controls the
    // system, which is side 2 in both cases. The task has to follow the first.
    control.SetL(c.people);
    ASSERT_EQ(enemy->SetControlData(control, kCtx), 1) << c.what;
    ASSERT_EQ(enemy->SetControlKind(2, kCtx), 1) << c.what;
    const int32_t leadership = commander_->GetBaseLeadership();
    int32_t success = 0;
    mission->ApplyMemberOutcome(*commander_, 100, &success, kCtx);
    // The outcome itself must not have moved the people, or the status would be judged by another
    // leaning than the one the case chose.
    ASSERT_EQ(enemy->GetControlData().GetL(), c.people) << c.what;
    // The member's roll succeeds in both turns, but in the first the task still fails and teaches
    // nothing. Leadership therefore stays as it was, then rises by 6.
    EXPECT_EQ(success, 1) << c.what;
    EXPECT_EQ(mission->GetTaskStatus(), c.task_status) << c.what;
    EXPECT_EQ(commander_->GetBaseLeadership(), leadership + c.gain) << c.what;
  }
}

TEST_F(SystemTargetMissionTest, EspionageAgainstTheEnemyGivesAwayAsManyOfItsSystemsAsItHas) {
  System* enemy = SystemOf(2, 30);
  System* other = SystemOf(2, 30);
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(other, nullptr);
  // Control is set for both systems because the search for systems to give away is about those the
  // enemy holds.
  ASSERT_EQ(enemy->SetControlKind(2, kCtx), 1);
  ASSERT_EQ(other->SetControlKind(2, kCtx), 1);
  auto* mission = AimedAt<MissionEspionage>(kEspionageKind, enemy, enemy, {});
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->SetTaskStatus(3, kCtx), 1);
  // Five would be given away, but the enemy has one other system: that one, and no side-1 system.
  ASSERT_EQ(mission->ApplyEffects(kCtx), 1);
  // The target itself is not given away, which leaves `other` as the single choice, and the
  // mission keeps its key.
  EXPECT_EQ(mission->GetExtraSystemKey(), other->GetKey());
  // Nor does a success against an enemy system of the third type.
  auto* far = dynamic_cast<System*>(cast_.world().NewPlacedObject(type_code::kSystemType92, cast_.world().GameRoot(), 2));
  ASSERT_NE(far, nullptr);
  ASSERT_EQ(far->SetControlKind(2, kCtx), 1);
  auto* distant = AimedAt<MissionEspionage>(kEspionageKind, far, far, {});
  ASSERT_NE(distant, nullptr);
  ASSERT_EQ(distant->SetTaskStatus(3, kCtx), 1);
  // The enemy still holds the two systems from above, so the empty key comes from the kind of
  // target and not from a lack of systems to give.
  ASSERT_EQ(distant->ApplyEffects(kCtx), 1);
  EXPECT_FALSE(distant->GetExtraSystemKey().IsValid());
  // Spying on one's own system gives nothing away.
  auto* own = AimedAt<MissionEspionage>(kEspionageKind, place_, place_, {});
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->SetTaskStatus(3, kCtx), 1);
  ASSERT_EQ(own->ApplyEffects(kCtx), 1);
  EXPECT_FALSE(own->GetExtraSystemKey().IsValid());
}

}  // namespace
}  // namespace qor
