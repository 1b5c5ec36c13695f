// A mission's members: who may join and in which list, the leader's choice, leaving, and what a mission
// checks of its members and of the activity command; its start values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/base/refusal_reasons.h"
#include "core/objects/object_type_db.h"
#include "missions/mission.h"
#include "missions/mission_kinds.h"
#include "mission_cast.h"
#include "support/plain_mission.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/role.h"

namespace qor {
namespace {

using ::qor::test::kCtx;
namespace cast = test::cast;

using test::MemberList;
using test::PlainMission;

// The test kind's record: a phase timer of 5 days and up to 3 more, a hidden kind whose members may resign.
constexpr TypeKey kMissionMembersPlainKind = TypeKey::Make(PlainMission::kTypeCode, 1);
// The same kind with every word 0.
constexpr TypeKey kBareKind = TypeKey::Make(PlainMission::kTypeCode, 2);

// Missions of the test kind among the cast.
class MissionMembersTest : public test::MissionCast {
 protected:
  // Both kinds build the same PlainMission class and differ only in their record words. A mark
  // seen with the first kind and missing with the bare one therefore comes from the record, not
  // from the class.
  MissionMembersTest()
      : MissionCast({{kMissionMembersPlainKind,
                      {{mission_word::kPhaseTimerBase, 5},
                       {mission_word::kPhaseTimerSpread, 3},
                       {mission_word::kHidden, 1},
                       {mission_word::kMayResign, 1},
                       {mission_word::kOwnSideObjective, 1}}},
                     {kBareKind, {}}}) {}

  void SetUp() override {
    MissionCast::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only. Without this check the
    // code below would go on with a cast that is only partly built.
    if (HasFatalFailure()) return;
    mission_ = NewMission();
    ASSERT_NE(mission_, nullptr);
  }

  // The defaults give a side-1 mission of the kind with marks; tests pass a kind or a side only
  // where that is the point.
  Mission* NewMission(TypeKey kind = kMissionMembersPlainKind, int32_t side = 1) {
    return MissionCast::NewMission<PlainMission>(kind, side);
  }

  // With the defaults this is an order the mission takes during its wait. Tests change the side or
  // the code alone to see that one refusal.
  static OrderOrigin ActivityOrder(const Mission& mission, int32_t side = 1, int32_t code = kOrder250) {
    return OrderOrigin{side, 7, mission.GetKey(), code};
  }

  Mission* mission_ = nullptr;
};
using MissionLeaderTest = MissionMembersTest;
using MissionActivityTest = MissionMembersTest;
using MissionStartTest = MissionMembersTest;

TEST_F(MissionMembersTest, EachRoleJoinsItsListAndCarriesTheMissionsMarks) {
  // The mandatory mark is set on the mission itself, unlike the hidden and resign marks, which
  // come from the kind's record. It is set before anyone joins, so that the new members can take
  // it over.
  ASSERT_EQ(mission_->SetMandatory(1, kCtx), 1);
  // The second argument picks the list: 0 joins the team, 1 joins as a decoy.
  ASSERT_EQ(mission_->AddMember(officer_->GetKey(), 0, kCtx), 1);
  ASSERT_EQ(mission_->AddMember(commandos_->GetKey(), 1, kCtx), 1);
  EXPECT_EQ(mission_->GetTeamSelectList(), MemberList({officer_}));
  EXPECT_EQ(mission_->GetDecoySelectList(), MemberList({commandos_}));
  EXPECT_EQ(mission_->GetCapturedSelectList().Size(), 0u);
  EXPECT_EQ(mission_->CountPersonMembers(), 2);
  for (const Role* member : std::vector<const Role*>{officer_, commandos_}) {
    SCOPED_TRACE(member->GetName());
    EXPECT_EQ(member->GetMissionKey(), mission_->GetKey());
    EXPECT_EQ(member->GetMissionSeedKey(), kMissionMembersPlainKind);
    EXPECT_EQ(member->GetOnMission(), 1);
    EXPECT_EQ(member->GetOnHiddenMission(), 1);
    EXPECT_EQ(member->GetOnMandatoryMission(), 1);
    EXPECT_EQ(member->GetCanResignFromMission(), 1);
    // Of all the marks checked here, only this one differs between the two members: it follows the
    // list the role joined.
    EXPECT_EQ(member->GetDecoy(), member == commandos_ ? 1 : 0);
    // The side's view knows the mission too.
    EXPECT_EQ(static_cast<const Role*>(member->GetView(kAllianceView))->GetMissionKey(), mission_->GetKey());
  }
}

// A captured character belongs to its captors' side, and travels with their mission as a captive.
TEST_F(MissionMembersTest, ACapturedCharacterTravelsAsACaptiveButNeverAsADecoy) {
  ASSERT_EQ(commander_->SetCaptured(1, kCtx), 1);
  // Capture changes which side controls the role: commander_ now answers to side 2, so a side-2
  // mission is needed to carry it.
  ASSERT_EQ(commander_->GetControlKind(), 2);
  Mission* captors = NewMission(kMissionMembersPlainKind, 2);
  ASSERT_NE(captors, nullptr);
  ASSERT_EQ(captors->AddMember(recruit_->GetKey(), 0, kCtx), 1);
  // The refusal must leave no trace: if the mission key had been set here, commander_ would count
  // as busy and the join below would fail.
  EXPECT_EQ(captors->AddMember(commander_->GetKey(), 1, kCtx), 0);
  EXPECT_FALSE(commander_->GetMissionKey().IsValid());
  // The call asks for the team, but the captured state sends the role to the captured list
  // instead. The team stays at recruit_ alone, and the captive carries no decoy mark.
  ASSERT_EQ(captors->AddMember(commander_->GetKey(), 0, kCtx), 1);
  EXPECT_EQ(captors->GetTeamSelectList(), MemberList({recruit_}));
  EXPECT_EQ(captors->GetCapturedSelectList(), MemberList({commander_}));
  EXPECT_EQ(captors->IsCaptive(commander_->GetKey()), 1);
  EXPECT_EQ(commander_->GetDecoy(), 0);
  EXPECT_EQ(commander_->GetMissionKey(), captors->GetKey());
  // The side-1 mission does not take the side-2 captive.
  EXPECT_EQ(mission_->AddMember(commander_->GetKey(), 0, kCtx), 0);
}

TEST_F(MissionMembersTest, AKindWithoutMarksLeavesItsMembersUnmarked) {
  Mission* bare = NewMission(kBareKind);
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->AddMember(officer_->GetKey(), 0, kCtx), 1);
  // No record word is set and nobody made this mission mandatory, so all three marks stay 0. The
  // seed key is still written, since it only names the kind.
  EXPECT_EQ(officer_->GetOnHiddenMission(), 0);
  EXPECT_EQ(officer_->GetOnMandatoryMission(), 0);
  EXPECT_EQ(officer_->GetCanResignFromMission(), 0);
  EXPECT_EQ(officer_->GetMissionSeedKey(), kBareKind);
}

TEST_F(MissionMembersTest, RolesThatCannotJoinAreRefusedAndNothingChanges) {
  Mission* other = NewMission();
  ASSERT_NE(other, nullptr);
  // imsa_ is made busy elsewhere, and officer_ becomes the first member, which fixes the place
  // that later members must share.
  ASSERT_EQ(other->AddMember(imsa_->GetKey(), 0, kCtx), 1);
  ASSERT_EQ(mission_->AddMember(officer_->GetKey(), 0, kCtx), 1);
  struct Case {
    const char* what;
    std::function<int32_t()> add;
    // A GameObj and not a Role, because one case passes the key of a place.
    const GameObj* role;
    // The role's mission after the refusal: its earlier one if it had one, otherwise null.
    ObjectKey mission_after;
  };
  Mission* mission = mission_;
  const Case cases[] = {
      {"a role of the other side", [&] { return mission->AddMember(recruit_->GetKey(), 0, kCtx); }, recruit_,
       ObjectKey::Null()},
      {"a role busy on another mission", [&] { return mission->AddMember(imsa_->GetKey(), 0, kCtx); }, imsa_,
       other->GetKey()},
      {"a role at another place than the first member",
       [&] { return mission->AddMember(away_->GetKey(), 1, kCtx); }, away_, ObjectKey::Null()},
      {"a member joining again", [&] { return mission->AddMember(officer_->GetKey(), 1, kCtx); }, officer_,
       mission->GetKey()},
      {"a key that is no role's", [&] { return mission->AddMember(place_->GetKey(), 0, kCtx); }, place_,
       ObjectKey::Null()},
      {"a role added on the mission's view",
       [&] {
         // A view is a Mission as well, so this call compiles and has to be turned down at run
         // time. commandos_ is free, on side 1 and at the right place, which leaves the view as
         // the reason for the 0.
         return static_cast<Mission*>(mission->GetView(kAllianceView))->AddMember(commandos_->GetKey(), 0, kCtx);
       },
       commandos_, ObjectKey::Null()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.add(), 0);
    EXPECT_EQ(mission_->GetTeamSelectList(), MemberList({officer_}));
    EXPECT_EQ(mission_->GetDecoySelectList().Size(), 0u);
    EXPECT_EQ(mission_->GetCapturedSelectList().Size(), 0u);
    // The cast gives null for place_, which has no mission key to check.
    if (const auto* role = dynamic_cast<const Role*>(c.role)) {
      EXPECT_EQ(role->GetMissionKey(), c.mission_after);
    }
  }
  // The first member's place decides: a role away from it may lead a mission of its own.
  Mission* third = NewMission();
  ASSERT_NE(third, nullptr);
  // An empty mission has no first member to compare with, so the role refused above for its place
  // is accepted here.
  EXPECT_EQ(third->AddMember(away_->GetKey(), 0, kCtx), 1);
}

TEST_F(MissionMembersTest, ALeavingMemberIsTakenOffItsListAndLetGoOfTheMission) {
  // Aimed at the members' own system, so that the check each departure runs can be made.
  ASSERT_EQ(mission_->SetObjectiveKey(place_->GetKey(), kCtx), 1);
  ASSERT_EQ(mission_->SetTargetKey(place_->GetKey(), kCtx), 1);
  // The phase matters for the leader: in phases 1 and 11 SelectLeader succeeds without storing
  // one, and the check of GetLeaderKey below would fail.
  ASSERT_EQ(mission_->SetPhase(2, kCtx), 1);
  ASSERT_EQ(mission_->AddMember(commander_->GetKey(), 0, kCtx), 1);
  ASSERT_EQ(mission_->AddMember(officer_->GetKey(), 0, kCtx), 1);
  ASSERT_EQ(mission_->AddMember(commandos_->GetKey(), 1, kCtx), 1);
  ASSERT_EQ(mission_->SelectLeader(kCtx), 1);
  ASSERT_EQ(mission_->GetLeaderKey(), commander_->GetKey());

  // The leader leaves: the next best leads.
  ASSERT_EQ(mission_->RemoveMember(commander_->GetKey(), 0, kCtx), 1);
  EXPECT_EQ(mission_->GetTeamSelectList(), MemberList({officer_}));
  // No SelectLeader call stands between: RemoveMember itself chooses again when the leader goes,
  // and updates the leader's seed key along with the key.
  EXPECT_EQ(mission_->GetLeaderKey(), officer_->GetKey());
  EXPECT_EQ(mission_->GetLeaderSeedKey(), officer_->GetTypeKey());
  EXPECT_FALSE(commander_->GetMissionKey().IsValid());
  EXPECT_EQ(commander_->GetMissionSeedKey(), TypeKey(0));
  EXPECT_EQ(commander_->GetOnMission(), 0);
  EXPECT_EQ(commander_->GetCanResignFromMission(), 0);
  // The side's view must forget the mission as well as the master, or the side would still see the
  // role as assigned.
  EXPECT_FALSE(static_cast<const Role*>(commander_->GetView(kAllianceView))->GetMissionKey().IsValid());

  // A decoy moving on to another mission stays counted as away.
  ASSERT_EQ(mission_->RemoveMember(commandos_->GetKey(), 1, kCtx), 1);
  EXPECT_EQ(mission_->GetDecoySelectList().Size(), 0u);
  EXPECT_EQ(commandos_->GetDecoy(), 0);
  EXPECT_EQ(commandos_->GetMovingBetweenMissions(), 1);
  EXPECT_EQ(commandos_->GetOnMission(), 1);

  // Not a member, or not a role: refused, and the role's own mission stays.
  Mission* other = NewMission();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->AddMember(imsa_->GetKey(), 0, kCtx), 1);
  // imsa_ is on a mission, only not this one. The list has to be checked before the role is
  // touched, or this call would cut its tie to the other mission.
  EXPECT_EQ(mission_->RemoveMember(imsa_->GetKey(), 0, kCtx), 0);
  EXPECT_EQ(imsa_->GetMissionKey(), other->GetKey());
  EXPECT_EQ(mission_->RemoveMember(place_->GetKey(), 0, kCtx), 0);
  EXPECT_EQ(static_cast<Mission*>(mission_->GetView(kAllianceView))->RemoveMember(officer_->GetKey(), 0, kCtx), 0);
  EXPECT_EQ(mission_->GetTeamSelectList(), MemberList({officer_}));
}

TEST_F(MissionLeaderTest, TheLeaderIsChosenByRankThenLeadershipThenKey) {
  struct Case {
    const char* what;
    // An ASSERT that fails inside a lambda returns from the lambda only, and needs it to return
    // void.
    std::function<void()> arrange;
    std::vector<const GameObj*> team;
    const GameObj* leader;
  };
  // Rank is compared first, so commander_ with 10 beats officer_ with 90 and commandos_ with 99.
  // Leadership decides only between equals: imsa_ with 70 beats commander_ with 60. If that ties
  // too at 60 each, the lower key wins, which is commander_ although it is named second.
  const Case cases[] = {
      // A major character outranks a minor one, who outranks special forces, whatever their leadership.
      {"rank first",
       [&] {
         SetLeadership(commander_, 10);
         SetLeadership(officer_, 90);
         SetLeadership(commandos_, 99);
       },
       {commandos_, officer_, commander_}, commander_},
      {"minor over special forces", [&] { SetLeadership(commandos_, 99); }, {commandos_, officer_}, officer_},
      {"equal rank: the higher leadership", [&] { SetLeadership(imsa_, 70); }, {commander_, imsa_}, imsa_},
      {"equal rank and leadership: the lower key", [] {}, {imsa_, commander_}, commander_},
      {"a member asking to be removed does not lead",
       [&] { ASSERT_EQ(commander_->SetMissionRemoveRequest(1, kCtx), 1); }, {commander_, imsa_}, imsa_},
      {"a member asking to resign does not lead",
       [&] { ASSERT_EQ(commander_->SetMissionResignRequest(1, kCtx), 1); }, {commander_, officer_}, officer_},
      {"a captive does not lead", [&] { ASSERT_EQ(commander_->SetCaptured(1, kCtx), 1); }, {commander_, officer_},
       officer_},
      {"no one fit", [&] { ASSERT_EQ(commander_->SetCaptured(1, kCtx), 1); }, {commander_}, nullptr},
      // Last: a destroyed role stays destroyed.
      {"a destroyed member does not lead", [&] { ASSERT_EQ(commander_->SetDestroyed(1, kCtx), 1); },
       {commander_, commandos_}, commandos_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the cast's own ratings and states.
    for (Role* role : std::vector<Role*>{commander_, imsa_, officer_, commandos_}) {
      // The roles are shared by all the cases, so what one case set must be undone before the
      // next. 60 for everyone makes leadership a tie unless a case changes it.
      SetLeadership(role, 60);
      ASSERT_EQ(role->SetMissionRemoveRequest(0, kCtx), 1);
      ASSERT_EQ(role->SetMissionResignRequest(0, kCtx), 1);
    }
    ASSERT_EQ(commander_->SetCaptured(0, kCtx), 1);
    c.arrange();
    ObjectKeyValueSet team;
    // The candidates are handed over as a bare set of keys. No role joins a mission, so the choice
    // rests on the roles' own states and ratings.
    for (const GameObj* member : c.team) team.InsertValue(member->GetKey(), 0);
    // Both results start with values that no case expects. The case with no one fit then proves
    // that they are overwritten with null and 0, not just left alone.
    ObjectKey leader = ObjectKey::Make(0x30, 9);
    TypeKey seed(1);
    // The call returns 1 even if no one is fit; the caller must look at the key to learn whether
    // there is a leader.
    ASSERT_EQ(Mission::FindLeaderCandidate(team, &leader, &seed), 1);
    EXPECT_EQ(leader, c.leader != nullptr ? c.leader->GetKey() : ObjectKey::Null());
    EXPECT_EQ(seed, c.leader != nullptr ? c.leader->GetTypeKey() : TypeKey(0));
  }
}

TEST_F(MissionLeaderTest, ALeaderIsStoredOutsideAssemblyAndBreakUpAndIsNeededUnlessTheTeamIsImplied) {
  ASSERT_EQ(mission_->AddMember(officer_->GetKey(), 0, kCtx), 1);
  struct Case {
    int32_t phase;
    ObjectKey leader;
  };
  // Phases 1 and 11 report success and store nothing, while phase 2 stores officer_. The leader is
  // emptied before each pass, so a key found afterwards was put there in that pass.
  for (const Case c : {Case{1, ObjectKey::Null()}, Case{11, ObjectKey::Null()}, Case{2, officer_->GetKey()}}) {
    ASSERT_EQ(mission_->SetLeaderKey(ObjectKey::Null(), kCtx), 1);
    ASSERT_EQ(mission_->SetPhase(c.phase, kCtx), 1);
    EXPECT_EQ(mission_->SelectLeader(kCtx), 1) << c.phase;
    EXPECT_EQ(mission_->GetLeaderKey(), c.leader) << c.phase;
  }
  // Without a fit leader the choice fails, unless the mission may run without one.
  ASSERT_EQ(officer_->SetMissionRemoveRequest(1, kCtx), 1);
  // officer_ still leads from phase 2 when it asks to be removed. The failed choice also clears
  // the stored key, so an unfit leader does not stay on.
  EXPECT_EQ(mission_->SelectLeader(kCtx), 0);
  EXPECT_FALSE(mission_->GetLeaderKey().IsValid());
  EXPECT_EQ(mission_->GetMissionLeaderKey(), ObjectKey::Null());
  ASSERT_EQ(mission_->SetImpliedTeam(1, kCtx), 1);
  // Still no one is fit; only the implied team turns the same situation from 0 into 1.
  EXPECT_EQ(mission_->SelectLeader(kCtx), 1);
}

TEST_F(MissionActivityTest, TheActivityCommandIsTakenOnlyDuringTheWaitAtTheTarget) {
  struct Case {
    const char* what;
    int32_t phase;
    OrderOrigin order;
    CheckResult verdict;
  };
  // The four phase rows send the same valid order, so the phase alone decides: 4 is in transit, 7
  // and 9 are not waiting, 8 accepts. The last two rows stay in phase 8, so their refusals can
  // only come from the side or the command code.
  const Case cases[] = {
      {"travelling", 4, ActivityOrder(*mission_), {kMissionDomain, kMissionActivityInTransit}},
      {"at the target before the wait", 7, ActivityOrder(*mission_), {kMissionDomain, kMissionActivityNotWaiting}},
      {"after the attempt", 9, ActivityOrder(*mission_), {kMissionDomain, kMissionActivityNotWaiting}},
      {"waiting", 8, ActivityOrder(*mission_), CheckResult::Accepted()},
      {"the other side's order", 8, ActivityOrder(*mission_, 2), CheckResult::General(kReasonMixedAllegiance)},
      {"another order", 8, ActivityOrder(*mission_, 1, kMoveOrder), CheckResult::General(kReasonCommandNotAccepted)},
  };
  // Without a team the phases' checks would end the mission; an implied team keeps it going.
  ASSERT_EQ(mission_->SetImpliedTeam(1, kCtx), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mission_->SetPhase(c.phase, kCtx), 1);
    // Starting from a reason that no row expects catches a check that returns without writing its
    // verdict.
    CheckResult verdict = CheckResult::General(0x55);
    // The return value says that the check was made, not that the order was accepted: it is 1 for
    // refusals too, and the answer is in the verdict.
    EXPECT_EQ(mission_->CheckActivityForExecution(c.order, &verdict), 1);
    EXPECT_EQ(verdict, c.verdict);
  }
  CommandCodeMap codes;
  // The last row leaves the mission in phase 8, the wait, where this one command is offered.
  ASSERT_EQ(mission_->GetAllowedCommands(0, &codes), 1);
  EXPECT_EQ(codes, (CommandCodeMap{{kOrder250, 1}}));
}

TEST_F(MissionActivityTest, AnAbortFinishesOnlyAWaitingMission) {
  ASSERT_EQ(mission_->SetPhase(7, kCtx), 1);
  // Abort returns 1 although nothing is finished in phase 7, so a caller cannot tell from it
  // whether the mission ended. AbortIfWaiting does tell: it returns 0 here.
  EXPECT_EQ(mission_->Abort(ActivityOrder(*mission_), kCtx), 1);
  EXPECT_EQ(mission_->GetCompletionStatus(), 0);
  EXPECT_EQ(mission_->AbortIfWaiting(kCtx), 0);
  EXPECT_EQ(mission_->GetCompletionStatus(), 0);
  ASSERT_EQ(mission_->SetPhase(8, kCtx), 1);
  EXPECT_EQ(mission_->Abort(ActivityOrder(*mission_), kCtx), 1);
  // In phase 8 the same order sets completion status 2, and that makes the mission concluded.
  EXPECT_EQ(mission_->GetCompletionStatus(), 2);
  EXPECT_EQ(mission_->IsConcluded(), 1);
}

TEST_F(MissionActivityTest, AnOpenTaskFailsAndADecidedOneStays) {
  // A new mission's task is open, so this call turns it to status 2.
  EXPECT_EQ(mission_->FailIfOpen(kCtx), 1);
  EXPECT_EQ(mission_->GetTaskStatus(), 2);
  ASSERT_EQ(mission_->SetTaskStatus(3, kCtx), 1);
  // The return value is 1 here too, though status 3 is kept. It means that the call went through,
  // not that the task was failed.
  EXPECT_EQ(mission_->FailIfOpen(kCtx), 1);
  EXPECT_EQ(mission_->GetTaskStatus(), 3);
}

TEST_F(MissionStartTest, AMissionStartsWithItsKindsTimersAndTheCommonLevels) {
  const MissionData* data = mission_->GetMissionData();
  // Checked through the read-only getter first, because the next line dereferences the record
  // without a check of its own.
  ASSERT_NE(data, nullptr);
  MissionData& record = *mission_->MutableMissionData();
  // 5 and 3 are the words given for this kind in the fixture's constructor. The removal timer's 1
  // and 0 are not among those words. Both timers are set up but not yet running.
  EXPECT_EQ(record.GetPhaseTimer()->GetBase(), 5);
  EXPECT_EQ(record.GetPhaseTimer()->GetSpread(), 3);
  EXPECT_EQ(record.GetPhaseTimer()->IsActive(), 0);
  EXPECT_EQ(record.GetRemovalTimer()->GetBase(), 1);
  EXPECT_EQ(record.GetRemovalTimer()->GetSpread(), 0);
  EXPECT_EQ(record.GetRemovalTimer()->IsActive(), 0);
  EXPECT_EQ(record.GetLevels().GetWord(), 0x4112u);
  EXPECT_EQ(mission_->GetSeedKey(), kMissionMembersPlainKind);
  // Views keep no record.
  EXPECT_EQ(static_cast<const Mission*>(mission_->GetView(kEmpireView))->GetMissionData(), nullptr);
}

TEST_F(MissionStartTest, QueriesReadTheMembersAndThePlaces) {
  SetLeadership(officer_, 50);
  SetLeadership(commandos_, 81);
  // A mission without members averages 0; one member is its own average.
  EXPECT_EQ(mission_->AverageMemberLeadership(), 0);
  ASSERT_EQ(mission_->AddMember(officer_->GetKey(), 0, kCtx), 1);
  EXPECT_EQ(mission_->AverageMemberLeadership(), 50);
  // commandos_ joins as a decoy and still counts in the average.
  ASSERT_EQ(mission_->AddMember(commandos_->GetKey(), 1, kCtx), 1);
  // Integer average: (50 + 81) / 2.
  EXPECT_EQ(mission_->AverageMemberLeadership(), 65);
  MissionData* data = mission_->MutableMissionData();
  ASSERT_NE(data, nullptr);
  // The return value is only success; the answer is the flag in the record, which has to be read
  // separately.
  ASSERT_EQ(mission_->UpdateAllArrived(), 1);
  EXPECT_EQ(data->GetAllArrived(), 1);
  // One member in hyperspace is enough to clear the flag, even a decoy. The update is run again
  // before the flag is read, since the flag is a stored result.
  ASSERT_EQ(commandos_->SetHyperdriveActive(1, kCtx), 1);
  ASSERT_EQ(mission_->UpdateAllArrived(), 1);
  EXPECT_EQ(data->GetAllArrived(), 0);

  ASSERT_EQ(mission_->SetOriginLocationKey(place_->GetKey(), kCtx), 1);
  ASSERT_EQ(mission_->SetTargetLocationKey(elsewhere_->GetKey(), kCtx), 1);
  EXPECT_EQ(mission_->GetOriginSystem(), place_);
  EXPECT_EQ(mission_->GetTargetLocationSystem(), elsewhere_);
  // The target counts as elsewhere because it lies in another system than the origin set above.
  EXPECT_EQ(mission_->IsTargetElsewhere(), 1);
  // Until the team has reached the distant target, the checks look at the side's views.
  struct Case {
    int32_t last_phase;
    int32_t uses_masters;
  };
  // The two rows stand on either side of the limit: with a distant target, last phase 4 still uses
  // the views and 5 already uses the masters.
  for (const Case c : {Case{4, 0}, Case{5, 1}}) {
    data->SetLastPhase(c.last_phase);
    EXPECT_EQ(mission_->UsesMasterTargets(), c.uses_masters) << c.last_phase;
  }
  // Phase 2 is below that limit, yet the answer is 1: with the target in the origin system there
  // is no journey to wait for.
  data->SetLastPhase(2);
  ASSERT_EQ(mission_->SetTargetLocationKey(place_->GetKey(), kCtx), 1);
  EXPECT_EQ(mission_->UsesMasterTargets(), 1);
  // A place that is no system or role container is none of the mission's places.
  ASSERT_EQ(mission_->SetOriginLocationKey(officer_->GetKey(), kCtx), 1);
  EXPECT_EQ(mission_->GetOriginSystem(), nullptr);
}

TEST_F(MissionStartTest, AMissionIsValidWhileItsMembersAreAllItsOwn) {
  ASSERT_EQ(mission_->AddMember(officer_->GetKey(), 0, kCtx), 1);
  ASSERT_EQ(mission_->AddMember(commandos_->GetKey(), 1, kCtx), 1);
  EXPECT_EQ(mission_->Validate(), 1);
  struct Case {
    const char* what;
    // Each case breaks one thing and then repairs it, because all of them share one mission.
    std::function<void()> spoil;
    std::function<void()> mend;
  };
  // The first three cases change a member's own state, on the team or among the decoys. The last
  // writes a list directly, past AddMember, so the mission names imsa_ while imsa_ names no
  // mission: both sides of the tie must agree.
  const Case cases[] = {
      {"a member asking to be removed", [&] { officer_->SetMissionRemoveRequest(1, kCtx); },
       [&] { officer_->SetMissionRemoveRequest(0, kCtx); }},
      {"a member asking to resign", [&] { commandos_->SetMissionResignRequest(1, kCtx); },
       [&] { commandos_->SetMissionResignRequest(0, kCtx); }},
      {"a member under way outside a jump", [&] { officer_->SetEnrouteActive(1, kCtx); },
       [&] { officer_->SetEnrouteActive(0, kCtx); }},
      {"a listed role on no mission",
       [&] { mission_->SetCapturedSelectList(MemberList({imsa_}), kCtx); },
       [&] { mission_->SetCapturedSelectList(ObjectKeyValueSet(), kCtx); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    EXPECT_EQ(mission_->Validate(), 0);
    c.mend();
    // Checking again after the repair shows that the spoiled state alone caused the 0, and that
    // the next case starts from a valid mission.
    EXPECT_EQ(mission_->Validate(), 1);
  }
}

TEST_F(MissionStartTest, TheMasterHoldsTheLockOnItsObjective) {
  ASSERT_EQ(mission_->SetObjectiveKey(place_->GetKey(), kCtx), 1);
  // Setting the objective is enough to make it the held lock's key; no separate call takes the
  // lock.
  EXPECT_EQ(mission_->GetHeldLockKey(), place_->GetKey());
  // The view reports none, so one mission does not count as two holders of the same lock.
  EXPECT_EQ(mission_->GetView(kAllianceView)->GetHeldLockKey(), ObjectKey::Null());
  EXPECT_EQ(mission_->GetObjective(), place_);
  // GetObjective gives the master object, while the view variant gives the object as the mission's
  // own side sees it, here the Alliance's for side 1.
  EXPECT_EQ(mission_->GetObjectiveView(), place_->GetView(kAllianceView));
}

}  // namespace
}  // namespace qor
