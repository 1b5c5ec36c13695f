// The mission kind bases: how each family puts its team on the mission, the target resolvers, the kind
// checks against the type record's words, and the order in which the rule kinds apply their outcomes.
#include "missions/mission_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/refusal_reasons.h"
#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "mission_cast.h"
#include "support/plain_mission.h"
#include "support/saved_form.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"

namespace qor {
namespace {

using ::qor::test::kCtx;
namespace cast = test::cast;

using test::MemberList;
using test::PlainMission;

// A member in the record of calls: its key.
std::string Label(const GameObj& member) { return std::to_string(member.GetKey().Value()); }

// A rule kind that records what its resolution asks of it, with a chance per member.
class RecordingRuleMission : public MissionRuleBase {
 public:
  // Lies in the 0x40 to 0x80 family whose records the cast sets up, and no layer's list in
  // game_classes_test.cpp holds it or 0x7D as an object code, so the test kinds do not collide
  // with a game mission.
  static constexpr uint32_t kTypeCode = 0x7E;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<RecordingRuleMission>(); }

  // The lookup is by key and adds a zero entry when the test set no chance, so a member left out
  // of the map counts as 0 percent. Returning 1 reports that a chance was found.
  int32_t GetSuccessChance(const Role& member, int32_t* percent) override {
    calls.push_back("chance " + Label(member));
    *percent = chances[member.GetKey()];
    return 1;
  }
  int32_t PrepareOutcome(const NotifyContext&) override {
    calls.emplace_back("prepare");
    return 1;
  }
  // The percent goes into the record so that a test can see that each member's outcome gets the
  // chance that was given for that same member. Each outcome is a success, so no chance roll
  // disturbs the order.
  int32_t ApplyMemberOutcome(Role& member, int32_t percent, int32_t* success, const NotifyContext&) override {
    calls.push_back("outcome " + Label(member) + " " + std::to_string(percent));
    *success = 1;
    return 1;
  }
  int32_t ApplyEffects(const NotifyContext&) override {
    calls.emplace_back("effects");
    return 1;
  }
  // Unlike the other steps, this one is recorded and then passed on to the base class, because the
  // view tests below need the real refresh to run.
  int32_t RefreshTargetViews(const NotifyContext& ctx) override {
    calls.emplace_back("views");
    return MissionRuleBase::RefreshTargetViews(ctx);
  }

  // Set by the test after the team has joined and before the phase is resolved.
  std::map<ObjectKey, int32_t> chances;
  // Grows across phases in the order of the calls. A test that looks at one phase alone has to
  // clear it first.
  std::vector<std::string> calls;
};

// A kind with the extra key, which it sets directly.
class ExtraKeyMission : public MissionExtraKeyBase {
 public:
  static constexpr uint32_t kTypeCode = 0x7D;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<ExtraKeyMission>(); }
  // Leaves the percent untouched. That does no harm here, as the kind is only saved and summed and
  // never resolves a phase.
  int32_t GetSuccessChance(const Role&, int32_t*) override { return 1; }
  int32_t PrepareOutcome(const NotifyContext&) override { return 1; }
  int32_t ApplyMemberOutcome(Role&, int32_t, int32_t*, const NotifyContext&) override { return 1; }
  int32_t ApplyEffects(const NotifyContext&) override { return 1; }
  // Writes the base's field with no notify context, so the saved form changes by the key and
  // nothing else.
  void SetExtraKey(ObjectKey key) { extra_key_ = key; }
};

// The records of the test kinds: one family, so their ids differ.
constexpr TypeKey kPlainKind = TypeKey::Make(PlainMission::kTypeCode, 1);
constexpr TypeKey kRuleKind = TypeKey::Make(RecordingRuleMission::kTypeCode, 2);
constexpr TypeKey kExtraKeyKind = TypeKey::Make(ExtraKeyMission::kTypeCode, 3);

// Missions of the test kinds among the cast.
class MissionKindsTest : public test::MissionCast {
 protected:
  // The three records carry no words, which is enough for assembling teams and resolving phases.
  // The check tests need particular words and build their own records instead. The aliases below
  // only give the tests separate suite names; all of them share this fixture.
  MissionKindsTest() : MissionCast({{kPlainKind, {}}, {kRuleKind, {}}, {kExtraKeyKind, {}}}) {}
};
using MissionTeamTest = MissionKindsTest;
using MissionResolverTest = MissionKindsTest;
using MissionKindCheckTest = MissionKindsTest;
using MissionOutcomeTest = MissionKindsTest;

// A travel kind splits the ordered team: the leader stays in the team list and everyone else moves
// to the decoys, joining those who were ordered as decoys.
TEST_F(MissionTeamTest, ATravelKindPutsTheLeaderInTheTeamAndTheFollowersAmongTheDecoys) {
  auto* mission = NewMission<PlainMission>(kPlainKind);
  ASSERT_NE(mission, nullptr);
  // Raised so that Imsa is the one chosen to lead, although the commander is in the same order and
  // is listed first.
  SetLeadership(imsa_, 80);
  ASSERT_EQ(mission->AddTeam(MemberList({commander_, imsa_, officer_}), MemberList({commandos_}), kCtx), 1);
  EXPECT_EQ(mission->GetTeamSelectList(), MemberList({imsa_}));
  EXPECT_EQ(mission->GetDecoySelectList(), MemberList({commander_, officer_, commandos_}));
  // The list on the mission and the flag on the role have to agree, both for characters moved over
  // from the team and for the commandos, who were decoys from the start.
  for (const Role* follower : std::vector<const Role*>{commander_, officer_, commandos_}) {
    EXPECT_EQ(follower->GetDecoy(), 1) << follower->GetName();
  }
  EXPECT_EQ(imsa_->GetDecoy(), 0);
}

// Shows that a result of 0 does not mean an untouched mission: the member has joined all the same.
// With an implied team the same lack of a leader is no failure.
TEST_F(MissionTeamTest, ATravelKindWithoutALeaderRunsOnlyWithAnImpliedTeam) {
  // A character who has asked to be taken off missions is not fit to lead, and there is no one
  // else in the order to choose.
  ASSERT_EQ(commander_->SetMissionRemoveRequest(1, kCtx), 1);
  auto* lone = NewMission<PlainMission>(kPlainKind);
  ASSERT_NE(lone, nullptr);
  // Nobody fit to lead: the team joins as it is, but the assembly reports the missing leader.
  EXPECT_EQ(lone->AddTeam(MemberList({commander_}), ObjectKeyValueSet(), kCtx), 0);
  EXPECT_EQ(lone->GetTeamSelectList(), MemberList({commander_}));
  auto* implied = NewMission<PlainMission>(kPlainKind);
  ASSERT_NE(implied, nullptr);
  // Has to be set before the team is added, since AddTeam looks for the leader while it assembles.
  ASSERT_EQ(implied->SetImpliedTeam(1, kCtx), 1);
  ASSERT_EQ(commander_->SetMissionRemoveRequest(0, kCtx), 1);
  // The commander already belongs to the first mission, so the second half uses the officer, who
  // is still free, with the same request set.
  ASSERT_EQ(officer_->SetMissionRemoveRequest(1, kCtx), 1);
  EXPECT_EQ(implied->AddTeam(MemberList({officer_}), ObjectKeyValueSet(), kCtx), 1);
  EXPECT_EQ(implied->GetTeamSelectList(), MemberList({officer_}));
}

// A rule kind chooses no leader, so the team and decoy lists come out as they were ordered. A key
// that cannot join turns the result to 0 but does not end the loop: the officer, listed with the
// absent member, still gets in.
TEST_F(MissionTeamTest, ARuleKindTakesTheTeamAsOrderedAndTriesEveryKey) {
  auto* mission = NewMission<RecordingRuleMission>(kRuleKind);
  ASSERT_NE(mission, nullptr);
  // The role away from the others cannot join; the rest still do.
  EXPECT_EQ(mission->AddTeam(MemberList({commander_, away_, officer_}), MemberList({commandos_}), kCtx), 0);
  EXPECT_EQ(mission->GetTeamSelectList(), MemberList({commander_, officer_}));
  EXPECT_EQ(mission->GetDecoySelectList(), MemberList({commandos_}));
  // The refused role must not be left pointing at a mission that does not hold it.
  EXPECT_FALSE(away_->GetMissionKey().IsValid());
  // The counterpart: Imsa was not in the first order, is free and stands with the others, so each
  // key joins and the result is 1.
  auto* second = NewMission<RecordingRuleMission>(kRuleKind);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->AddTeam(MemberList({imsa_}), ObjectKeyValueSet(), kCtx), 1);
}

// Characters are asked for their chances first and then take their outcomes from the lowest chance
// up, with ties going to the lower key. Special forces follow in a pass of their own. Effects come
// after the last outcome, and the views after the effects, so that they show the finished result.
TEST_F(MissionOutcomeTest, OutcomesGoFromTheLeastToTheMostLikelySuccessThenSpecialForces) {
  auto* mission = NewMission<RecordingRuleMission>(kRuleKind);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->AddTeam(MemberList({commander_, imsa_, officer_, commandos_}), ObjectKeyValueSet(), kCtx), 1);
  // The commandos get the lowest chance on purpose. Sorted together with the characters, their 5
  // would come before Imsa's 30; their place at the end shows that they are handled separately.
  // The two chances of 30 bring out the tie.
  mission->chances = {{commander_->GetKey(), 70}, {imsa_->GetKey(), 30}, {officer_->GetKey(), 30},
                      {commandos_->GetKey(), 5}};
  ASSERT_EQ(mission->ResolvePhase(9, 10, kCtx), 1);
  const std::string commander = Label(*commander_);
  const std::string imsa = Label(*imsa_);
  const std::string officer = Label(*officer_);
  const std::string commandos = Label(*commandos_);
  // The chances are asked in key order, commander, Imsa, officer, while the outcomes run 30, 30,
  // 70. The commandos' chance is asked only after the characters' outcomes are done, so an outcome
  // can come before a later member's chance.
  const std::vector<std::string> expected = {
      "prepare",
      "chance " + commander,
      "chance " + imsa,
      "chance " + officer,
      // Equal chances by key: Imsa's key is below the officer's.
      "outcome " + imsa + " 30",
      "outcome " + officer + " 30",
      "outcome " + commander + " 70",
      "chance " + commandos,
      "outcome " + commandos + " 5",
      "effects",
      "views",
  };
  EXPECT_EQ(mission->calls, expected);
  mission->calls.clear();
  // The step from 10 to 11 only refreshes the views again; no outcome is applied a second time.
  ASSERT_EQ(mission->ResolvePhase(10, 11, kCtx), 1);
  EXPECT_EQ(mission->calls, (std::vector<std::string>{"views"}));
  mission->calls.clear();
  // Entering phase 9 resolves nothing. The outcomes belong to leaving it.
  ASSERT_EQ(mission->ResolvePhase(8, 9, kCtx), 1);
  EXPECT_TRUE(mission->calls.empty());
}

// The side's view of the objective is brought up to date once the team has reached its distant target,
// even a view the side no longer follows.
TEST_F(MissionOutcomeTest, ATeamAtItsTargetShowsItsSideTheObjective) {
  auto* mission = NewMission<RecordingRuleMission>(kRuleKind);
  ASSERT_NE(mission, nullptr);
  // Origin and target differ, so the mission has a journey to make and the last phase decides
  // whether the team has arrived.
  ASSERT_EQ(mission->SetOriginLocationKey(place_->GetKey(), kCtx), 1);
  ASSERT_EQ(mission->SetTargetLocationKey(elsewhere_->GetKey(), kCtx), 1);
  ASSERT_EQ(mission->SetObjectiveKey(away_->GetKey(), kCtx), 1);
  auto* view = static_cast<Role*>(away_->GetView(kAllianceView));
  // Frozen before the change, so the view keeps the old leadership while the object itself goes to
  // 77.
  view->SetVisibilityMode(kVisibilityFrozen);
  SetLeadership(away_, 77);
  // Makes sure that the view really is out of date. Otherwise the 77 at the end would prove
  // nothing about the refresh.
  ASSERT_EQ(view->GetBaseLeadership(), 60);
  // The last phase is written straight into the data. Going through SetPhase would run the phase
  // checks, which end a mission that has no team, as this one has none.
  MissionData* data = mission->MutableMissionData();
  ASSERT_NE(data, nullptr);
  // Still on the way: nothing is shown.
  data->SetLastPhase(4);
  // Having nothing to show is not a failure: the result is 1 both before and after the arrival.
  EXPECT_EQ(mission->RefreshTargetViews(kCtx), 1);
  EXPECT_EQ(view->GetBaseLeadership(), 60);
  // With last phase 4 the team was still travelling; with 10 it has been at the target, so the
  // frozen view is brought up to date.
  data->SetLastPhase(10);
  EXPECT_EQ(mission->RefreshTargetViews(kCtx), 1);
  EXPECT_EQ(view->GetBaseLeadership(), 77);
}

// An objective that left the target while the side's view of it still shows it there: once the team is at
// the target, that view is taken from the place it no longer is.
TEST_F(MissionOutcomeTest, AViewStillShowingAnObjectiveThatLeftTheTargetIsTakenFromIt) {
  auto* mission = NewMission<RecordingRuleMission>(kRuleKind);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->SetOriginLocationKey(place_->GetKey(), kCtx), 1);
  ASSERT_EQ(mission->SetTargetLocationKey(elsewhere_->GetKey(), kCtx), 1);
  ASSERT_EQ(mission->SetObjectiveKey(away_->GetKey(), kCtx), 1);
  MissionData* data = mission->MutableMissionData();
  ASSERT_NE(data, nullptr);
  auto* view = static_cast<Role*>(away_->GetView(kAllianceView));
  // Keeps the side from following the move below, which is what leaves its view behind the facts.
  view->SetVisibilityMode(kVisibilityFrozen);
  GameObj* target_view = elsewhere_->GetView(kAllianceView);
  ASSERT_NE(target_view, nullptr);
  ASSERT_EQ(away_->MoveTo(place_->GetKey(), kCtx), 1);
  // The side last saw the objective at the target.
  GameObj* left = nullptr;
  // Puts the view back under the target's view explicitly, so that the starting point does not
  // depend on what the move did to it.
  ASSERT_EQ(target_view->AttachChild(view, &left), 1);
  data->SetLastPhase(4);
  EXPECT_EQ(mission->RefreshTargetViews(kCtx), 1);
  EXPECT_EQ(view->GetParent(), target_view) << "still on the way: nothing is shown";
  data->SetLastPhase(10);
  EXPECT_EQ(mission->RefreshTargetViews(kCtx), 1);
  // The view is not left without a parent, nor is it put where the objective went: it ends
  // directly under the side's root, since the team learned only that the objective is gone.
  ASSERT_NE(view->GetParent(), nullptr);
  EXPECT_NE(view->GetParent(), target_view);
  EXPECT_EQ(view->GetParent()->IsSideRoot(), 1);
}

// A place as the objective is shown only as far as the target's own reveal goes: whether it is explored,
// not its resources.
TEST_F(MissionOutcomeTest, APlaceObjectiveIsShownOnlyByTheTargetsReveal) {
  auto* neutral = dynamic_cast<System*>(cast_.AddPlace(3));
  ASSERT_NE(neutral, nullptr);
  auto* view = static_cast<System*>(neutral->GetView(kAllianceView));
  ASSERT_NE(view, nullptr);
  view->SetVisibilityMode(kVisibilityFrozen);
  // Remembered instead of written as a constant, because only the difference matters: the place
  // gets 6 more and the view has to stay at the old value.
  const int32_t energy = view->GetSystemEnergy();
  ASSERT_EQ(view->GetExplored(), 0);
  // Both values change after the freeze, so the view is behind on exploration and on energy alike.
  // The refresh may then mend only the first.
  ASSERT_EQ(neutral->SetExplored(1, kCtx), 1);
  ASSERT_EQ(neutral->SetSystemEnergy(energy + 6, kCtx), 1);
  ASSERT_EQ(view->GetSystemEnergy(), energy);
  ASSERT_EQ(view->GetExplored(), 0);
  auto* mission = NewMission<RecordingRuleMission>(kRuleKind);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->SetOriginLocationKey(place_->GetKey(), kCtx), 1);
  // The same system serves as location, target and objective, which is the case where showing the
  // objective in full would also give away its resources.
  ASSERT_EQ(mission->SetTargetLocationKey(neutral->GetKey(), kCtx), 1);
  ASSERT_EQ(mission->SetTargetKey(neutral->GetKey(), kCtx), 1);
  ASSERT_EQ(mission->SetObjectiveKey(neutral->GetKey(), kCtx), 1);
  mission->MutableMissionData()->SetLastPhase(10);
  EXPECT_EQ(mission->RefreshTargetViews(kCtx), 1);
  EXPECT_EQ(view->GetExplored(), 1);
  EXPECT_EQ(view->GetSystemEnergy(), energy);
}

// Besides the phase, this pins the functions each family hands out. A travel kind resolves its
// target to the objective itself and uses the base check; a rule kind resolves to the objective's
// location and uses the common rule check.
TEST_F(MissionOutcomeTest, OnlyTheRuleKindsAreAtTheirTaskInPhaseNine) {
  auto* rule = NewMission<RecordingRuleMission>(kRuleKind);
  auto* travel = NewMission<PlainMission>(kPlainKind);
  ASSERT_NE(rule, nullptr);
  ASSERT_NE(travel, nullptr);
  // Without a team the phases' checks would end them; an implied team keeps them going.
  ASSERT_EQ(rule->SetImpliedTeam(1, kCtx), 1);
  ASSERT_EQ(travel->SetImpliedTeam(1, kCtx), 1);
  // The phases on either side of 9 are tried too, so a test for "9 or later" or "up to 9" would
  // not pass.
  for (int32_t phase : {8, 9, 10}) {
    ASSERT_EQ(rule->SetPhase(phase, kCtx), 1);
    ASSERT_EQ(travel->SetPhase(phase, kCtx), 1);
    EXPECT_EQ(rule->IsInObjectivePhase(), phase == 9 ? 1 : 0) << phase;
    EXPECT_EQ(travel->IsInObjectivePhase(), 0) << phase;
  }
  MissionKindFunctions functions;
  ASSERT_EQ(travel->GetKindFunctions(&functions), 1);
  EXPECT_EQ(functions.resolve_target, &ResolveIdentityTarget);
  EXPECT_EQ(functions.check, &CheckMissionBase);
  ASSERT_EQ(rule->GetKindFunctions(&functions), 1);
  EXPECT_EQ(functions.resolve_target, &ResolveLocationTarget);
  EXPECT_EQ(functions.check, &CheckRuleMissionCommon);
}

TEST_F(MissionOutcomeTest, TheExtraKeyIsSavedAndSummedAfterTheMissionsFields) {
  auto* mission = NewMission<ExtraKeyMission>(kExtraKeyKind);
  ASSERT_NE(mission, nullptr);
  // Taken while the key is still unset, as the baseline for both the bytes and the checksum.
  const std::vector<uint8_t> without = test::SavedBytes(*mission);
  const uint32_t crc_without = test::ObjectCrc(*mission);
  mission->SetExtraKey(place_->GetKey());
  const std::vector<uint8_t> with = test::SavedBytes(*mission);
  EXPECT_NE(test::ObjectCrc(*mission), crc_without);
  // An unset key is written as well, so the length is the same with and without it and a reader
  // needs no flag to know whether it follows.
  ASSERT_EQ(with.size(), without.size());
  // Only the last word differs: the key.
  EXPECT_TRUE(std::equal(with.begin(), with.end() - 4, without.begin()));
  // The key is stored low byte first. A key of 0x7F000009, for instance, would end the saved form
  // with the bytes 09 00 00 7F.
  const uint32_t key = place_->GetKey().Value();
  EXPECT_EQ(std::vector<uint8_t>(with.end() - 4, with.end()),
            (std::vector<uint8_t>{uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)}));
}

TEST_F(MissionResolverTest, TheTargetIsWhereTheObjectiveStandsOrIsBeingBuilt) {
  GameObj* target = nullptr;
  CheckResult verdict;
  // The identity resolver does no search: the objective given is the target returned.
  ASSERT_EQ(ResolveIdentityTarget(1, commander_, &target, &verdict), 1);
  EXPECT_EQ(target, commander_);
  EXPECT_EQ(verdict, CheckResult::Accepted());

  EXPECT_EQ(ResolveLocationTarget(1, commander_, &target, &verdict), 1);
  EXPECT_EQ(target, place_);
  EXPECT_EQ(verdict, CheckResult::Accepted());
  // A view finds the side's view of its place.
  EXPECT_EQ(ResolveLocationTarget(1, commander_->GetView(kAllianceView), &target, &verdict), 1);
  EXPECT_EQ(target, place_->GetView(kAllianceView));
  // Both sides at once cannot be resolved.
  EXPECT_EQ(ResolveLocationTarget(3, commander_, &target, &verdict), 0);
  // The target held a view from the call before, so null here shows that a failed resolution
  // clears it and leaves no stale pointer for the caller.
  EXPECT_EQ(target, nullptr);

  // Still being built: where its builder stands.
  ASSERT_EQ(officer_->SetCompleted(0, kCtx), 1);
  // The officer was placed at the first system and the builder stands at the other, so the second
  // system can only have been found through the builder.
  ASSERT_EQ(officer_->SetBuilderKey(away_->GetKey(), kCtx), 1);
  EXPECT_EQ(ResolveLocationTarget(1, officer_, &target, &verdict), 1);
  EXPECT_EQ(target, elsewhere_);
  // Without a builder there is no place: a destroyed objective says so.
  ASSERT_EQ(officer_->SetBuilderKey(ObjectKey::Null(), kCtx), 1);
  EXPECT_EQ(ResolveLocationTarget(1, officer_, &target, &verdict), 0);
  EXPECT_EQ(verdict, (CheckResult{kMissionDomain, kMissionObjectiveAway}));
  // The builder is still missing, so the cause of the failure is unchanged; only the reason given
  // becomes the more telling one.
  ASSERT_EQ(officer_->SetDestroyed(1, kCtx), 1);
  EXPECT_EQ(ResolveLocationTarget(1, officer_, &target, &verdict), 0);
  EXPECT_EQ(verdict, (CheckResult{kMissionDomain, kMissionObjectiveDestroyed}));
  EXPECT_EQ(target, nullptr);
}

TEST_F(MissionKindCheckTest, TheTeamMustSuitTheKind) {
  struct Case {
    const char* what;
    // The values are given by position: special forces kinds, character kinds, whether side 1 and
    // side 2 were seen, and the side of the team.
    MissionTeamSummary summary;
    test::RecordWords words;
    CheckResult verdict;
  };
  // The special forces word is a mask. With 0x3, a team of 0x2 shares a bit and may go, while 0x4
  // shares none and is refused.
  const test::RecordWords side1 = {{mission_word::kSide1May, 1}, {mission_word::kCharacterKinds, 0x10000},
                                   {mission_word::kSpecialForcesKinds, 0x3}};
  // The last two refusals use general reasons, not the mission domain: a mixed team or an empty
  // one is wrong for an order of any kind, whatever the record allows.
  const Case cases[] = {
      {"a side-1 team of characters", {0, 0x10000, 1, 0, 1}, side1, CheckResult::Accepted()},
      {"allowed special forces", {0x2, 0x10000, 1, 0, 1}, side1, CheckResult::Accepted()},
      {"special forces of another kind", {0x4, 0, 1, 0, 1}, side1, {kMissionDomain, kMissionTeamNotAllowed}},
      {"characters where none may go", {0, 0x10000, 1, 0, 1}, {{mission_word::kSide1May, 1}},
       {kMissionDomain, kMissionTeamNotAllowed}},
      {"a side the kind is not for", {0, 0x10000, 0, 1, 2}, side1, {kMissionDomain, kMissionTeamNotAllowed}},
      {"side 2 where side 2 may", {0, 0x10000, 0, 1, 2},
       {{mission_word::kSide2May, 1}, {mission_word::kCharacterKinds, 0x10000}}, CheckResult::Accepted()},
      {"members of both sides", {0, 0x10000, 1, 1, 1}, side1, CheckResult::General(kReasonMixedAllegiance)},
      {"no members", {0, 0, 0, 0, 0}, side1, CheckResult::General(kReasonNothingToOrder)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<DatRecord> kind = test::MakeTypeRecord(0x40, 0x80, TypeKey::Make(0x51, 1), c.words);
    ASSERT_NE(kind, nullptr);
    // No target is given, so the base check stops at the team, and a refusal can come only from
    // the team and the record.
    const MissionCheckArgs args{.for_order = 1, .side = 1, .type_record = kind.get(), .summary = &c.summary};
    CheckResult verdict;
    // Starts at a value that no case expects, so the 0 below shows that the check wrote it, on
    // refusal as well.
    int32_t code = 99;
    // The result says that the check could judge, not that it agreed. Refused teams return 1 too,
    // and the answer is in the verdict.
    EXPECT_EQ(CheckMissionBase(args, &verdict, &code), 1);
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(code, 0);
  }
}

TEST_F(MissionKindCheckTest, EachFamilyJudgesItsTargetAndObjective) {
  ASSERT_EQ(imsa_->SetCaptured(1, kCtx), 1);  // now the opposing side's
  using Check = MissionFeasibilityCheck;
  struct Case {
    const char* what;
    Check check;
    int32_t for_order;
    const GameObj* target;
    const GameObj* objective;
    test::RecordWords words;
    CheckResult verdict;
    // Goes with the reason: 8 for allegiance, 6 for an objective that is away or in the wrong
    // capture state, 13 for an unpopulated target, and -1 for an unexplored target or a target or
    // objective of the wrong type. An accepted case leaves 0.
    int32_t code;
  };
  // Every allegiance allowed, so that only the family's own rules decide.
  test::RecordWords any = {{mission_word::kOwnSideObjective, 1},
                           {mission_word::kNeutralObjective, 1},
                           {mission_word::kOpposingObjective, 1},
                           {mission_word::kUprisingObjective, 1},
                           {mission_word::kCalmObjective, 1},
                           {mission_word::kCapturedObjective, 1},
                           {mission_word::kFreeObjective, 1}};
  // Works on a copy, so a change made for one case does not leak into the next. A label already
  // present is replaced and a new one, such as kNeedsExplored, is added.
  const auto with = [&any](std::initializer_list<std::pair<const int, int32_t>> changes) {
    test::RecordWords words = any;
    for (const auto& [label, value] : changes) words[label] = value;
    return words;
  };
  const CheckResult ok = CheckResult::Accepted();
  const auto refused = [](int32_t reason) { return CheckResult{kMissionDomain, reason}; };
  const Case cases[] = {
      {"own side's objective where the kind takes none", &CheckMissionBase, 0, place_, commander_,
       with({{mission_word::kOwnSideObjective, 0}}), refused(kMissionObjectiveAllegiance), 8},
      {"the opposing side's objective where the kind takes none", &CheckMissionBase, 0, place_, imsa_,
       with({{mission_word::kOpposingObjective, 0}}), refused(kMissionObjectiveAllegiance), 8},
      {"a rule mission at its objective's place", &CheckRuleMissionCommon, 1, place_, commander_, any, ok, 0},
      {"an order for a target that is no place", &CheckRuleMissionCommon, 1, commander_, commander_, any,
       refused(kMissionTargetNotSystem), -1},
      {"an unexplored target system", &CheckRuleMissionCommon, 1, elsewhere_, away_,
       with({{mission_word::kNeedsExplored, 1}}), refused(kMissionTargetNotExplored), -1},
      {"an objective away from the target", &CheckRuleMissionCommon, 0, place_, away_, any,
       refused(kMissionObjectiveAway), 6},
      {"an unpopulated target system", &CheckRuleMissionCommon, 0, elsewhere_, away_,
       with({{mission_word::kNeedsPopulated, 1}}), refused(kMissionTargetNotPopulated), 13},
      {"a system kind aimed at a character", &CheckSystemTargetMission, 1, place_, commander_, any,
       refused(kMissionObjectiveNotSystem), -1},
      {"a system kind at a calm system it takes only in uprising", &CheckSystemTargetMission, 0, place_, place_,
       with({{mission_word::kCalmObjective, 0}}), refused(kMissionObjectiveAway), 6},
      {"a character kind aimed at a system", &CheckCharacterTargetMission, 1, place_, place_, any,
       refused(kMissionObjectiveNotCharacter), -1},
      {"a free character where the kind wants captives", &CheckCharacterTargetMission, 1, place_, commander_,
       with({{mission_word::kFreeObjective, 0}}), refused(kMissionObjectiveFree), 6},
      {"a captive where the kind wants free characters", &CheckCharacterTargetMission, 0, place_, imsa_,
       with({{mission_word::kCapturedObjective, 0}}), refused(kMissionObjectiveCaptured), 6},
      // The capture state is judged even after another objection, and its refusal wins.
      {"a free character away from the target", &CheckCharacterTargetMission, 0, place_, away_,
       with({{mission_word::kFreeObjective, 0}}), refused(kMissionObjectiveFree), 6},
      {"an object kind aimed at a system", &CheckObjectTargetMission, 1, place_, place_, any,
       refused(kMissionObjectiveNotObject), -1},
      {"an object kind aimed at a character", &CheckObjectTargetMission, 1, place_, commander_, any, ok, 0},
      {"a story kind aimed at a system", &CheckStoryMission, 1, place_, place_, any,
       refused(kMissionObjectiveNotStoryPlace), -1},
  };
  // A plain side-1 team of characters, the same for each case, so that the target and the
  // objective decide the verdict.
  const MissionTeamSummary team{0, 0x10000, 1, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RecordWords words = c.words;
    // These two words let that team pass. Without them the verdict would be kMissionTeamNotAllowed
    // instead of the one the case is about.
    words[mission_word::kSide1May] = 1;
    words[mission_word::kCharacterKinds] = 0x10000;
    const std::unique_ptr<DatRecord> kind = test::MakeTypeRecord(0x40, 0x80, TypeKey::Make(0x51, 1), words);
    ASSERT_NE(kind, nullptr);
    const MissionCheckArgs args{.for_order = c.for_order,
                                .has_target = 1,
                                .side = 1,
                                .type_record = kind.get(),
                                .summary = &team,
                                .target = c.target,
                                .objective = c.objective};
    CheckResult verdict;
    int32_t code = 99;
    EXPECT_EQ(c.check(args, &verdict, &code), 1);
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(code, c.code);
  }
}

TEST_F(MissionKindCheckTest, AMissingTargetOrObjectiveCannotBeJudged) {
  // The record allows no side and no characters, yet the checks below return 0 and not a judged
  // refusal.
  const std::unique_ptr<DatRecord> kind = test::MakeTypeRecord(0x40, 0x80, TypeKey::Make(0x51, 1), {});
  ASSERT_NE(kind, nullptr);
  const MissionTeamSummary team{0, 0x10000, 1, 0, 1};
  for (const MissionFeasibilityCheck check : {&CheckMissionBase, &CheckRuleMissionCommon, &CheckSystemTargetMission,
                                              &CheckCharacterTargetMission, &CheckObjectTargetMission,
                                              &CheckStoryMission}) {
    // The target is there but no objective is given. With has_target set, the check has something
    // to judge and lacks the means, which is what a result of 0 stands for.
    const MissionCheckArgs args{.for_order = 1, .has_target = 1, .side = 1, .type_record = kind.get(),
                                .summary = &team, .target = place_};
    CheckResult verdict;
    int32_t code = 0;
    EXPECT_EQ(check(args, &verdict, &code), 0);
  }
  // A running mission without a target has nothing to judge.
  const MissionCheckArgs running{.side = 1, .type_record = kind.get()};
  CheckResult verdict;
  int32_t code = 0;
  // Here has_target is not set, so the absence is no error: the result is 1 and the verdict
  // accepted, even with no team summary.
  EXPECT_EQ(CheckRuleMissionCommon(running, &verdict, &code), 1);
  EXPECT_EQ(verdict, CheckResult::Accepted());
}

}  // namespace
}  // namespace qor
