// The mission manager: its kind table and saved form, the refusal of orders, mission creation, the
// feasibility of running missions, the departures and trips home, and the unrest of incite and subdue
// missions.
#include "missions/mission_mgr.h"
#include "missions/system_target_missions.h"
#include "missions/travel_missions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/base/refusal_reasons.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/rule_param_ids.h"
#include "data/rules/rules_mgr.h"
#include "mission_cast.h"
#include "support/factory_table_scope.h"
#include "support/plain_mission.h"
#include "support/rank_classes.h"
#include "support/rules_tables_builder.h"
#include "support/saved_form.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"

namespace qor {
namespace {

using ::qor::test::kCtx;
using test::MemberList;
using test::PlainMission;

// The unrest parameters: the divisor of each mission's average leadership, and the incite flag.
constexpr int32_t kUnrestDivisor = 4;
constexpr int32_t kInciteFlag = 3;

// The test kind: members travel when they leave (leave mode 2), and it may be aimed at its own side.
constexpr TypeKey kMissionMgrPlainKind = TypeKey::Make(PlainMission::kTypeCode, 10);

// Kinds whose members stay put when they leave (leave mode 0), or travel only off their side (mode 1).
constexpr TypeKey kStayKind = TypeKey::Make(PlainMission::kTypeCode, 14);
constexpr TypeKey kOffSideKind = TypeKey::Make(PlainMission::kTypeCode, 15);

constexpr TypeKey kInciteKind = TypeKey::Make(mission_kind::kIncite, 11);
constexpr TypeKey kSubdueKind = TypeKey::Make(mission_kind::kSubdue, 12);
constexpr TypeKey kVelariKind = TypeKey::Make(mission_kind::kVelariTraining, 13);

// A mission whose members cannot be taken off: the departures must not go round for ever.
class StuckMission final : public MissionTypeBase {
 public:
  uint32_t GetTypeCode() const override { return PlainMission::kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<StuckMission>(); }
  int32_t RemoveMember(ObjectKey, int32_t, const NotifyContext&) override {
    ++removals;
    return 0;
  }
  int32_t removals = 0;
};

// Files the test kind for one test, ahead of the game's classes.
struct KindsFiled {
  KindsFiled() {
    RegisterGameObjFactory(PlainMission::kTypeCode, &MakeGameObj<PlainMission>);
    test::RegisterTestClasses();
  }
  test::FactoryTableScope<GameObjFactoryTable> scope{GameObjFactories(), test::TableStart::kEmpty};
};

// The cast at its places, a running root with the real mission manager and rules manager.
class MissionMgrTest : public test::MissionCast {
 protected:
  MissionMgrTest()
      : MissionCast({{kMissionMgrPlainKind, {{mission_word::kOwnSideObjective, 1}, {mission_word::kLeaveMode, 2}}},
                     {kStayKind, {{mission_word::kOwnSideObjective, 1}, {mission_word::kLeaveMode, 0}}},
                     {kOffSideKind, {{mission_word::kOwnSideObjective, 1}, {mission_word::kLeaveMode, 1}}},
                     {mission_key::kTravel, {}},
                     {mission_key::kReturnTrip, {}},
                     {mission_key::kAutoroute, {}},
                     {mission_key::kAdrift, {}},
                     {kInciteKind, {{mission_word::kOwnSideObjective, 1}}},
                     {kSubdueKind, {{mission_word::kOwnSideObjective, 1}}},
                     {kVelariKind, {{mission_word::kOwnSideObjective, 1}, {mission_word::kCalmObjective, 1}}}}) {}

  void SetUp() override {
    MissionCast::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(cast_.LoadRules(test::RulesTablesBuilder()
                                  .SetGeneral(param::kUnrestDivisor, kUnrestDivisor)
                                  .SetGeneral(param::kInciteFlagValue, kInciteFlag)),
              1);
    cast_.builder().RunRoot();
    rules_ = cast_.builder().AddFixed<RulesMgr>(FixedObject::kRulesMgr);
    manager_ = cast_.builder().AddFixed<MissionMgr>(FixedObject::kMissionMgr);
    ASSERT_NE(rules_, nullptr);
    ASSERT_NE(manager_, nullptr);
    ASSERT_EQ(FindMissionMgr(), manager_);
  }

  // A mission of the kind made under the manager by hand, aimed at `place_` from there, in phase 2.
  template <class Kind = PlainMission>
  Kind* Running(TypeKey kind = kMissionMgrPlainKind, std::vector<const GameObj*> team = {}, int32_t side = 1) {
    auto made = std::make_unique<Kind>();
    if (!made->SetTypeRecord(FindTypeRecord(kind))) return nullptr;
    auto* mission = dynamic_cast<Kind*>(test::PlaceNewObject(std::move(made), manager_, side));
    if (mission == nullptr) return nullptr;
    mission->SetOriginLocationKey(place_->GetKey(), kCtx);
    mission->SetObjectiveKey(place_->GetKey(), kCtx);
    mission->SetTargetKey(place_->GetKey(), kCtx);
    mission->SetTargetLocationKey(place_->GetKey(), kCtx);
    for (const GameObj* member : team) {
      if (!mission->AddMember(member->GetKey(), 0, kCtx)) return nullptr;
    }
    return mission;
  }

  // The missions of the code under the manager, in key order.
  std::vector<Mission*> MissionsOf(uint32_t code) const {
    std::vector<Mission*> found;
    for (Mission* mission : MissionIterator::AnyState(manager_).As<Mission>()) {
      if (mission->GetTypeCode() == code) found.push_back(mission);
    }
    return found;
  }

  KindsFiled kinds_;
  RulesMgr* rules_ = nullptr;
  MissionMgr* manager_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// The object part

TEST_F(MissionMgrTest, TheKindTableIsTheMastersAloneAndIsNeverSaved) {
  MissionKindEntry entry;
  ASSERT_EQ(manager_->FindKindEntry(kMissionMgrPlainKind, &entry), 1);
  EXPECT_EQ(entry.key, kMissionMgrPlainKind);
  EXPECT_NE(entry.functions.check, nullptr);
  EXPECT_NE(entry.functions.resolve_target, nullptr);
  // Keys outside the missions' range never match, taken signed.
  EXPECT_EQ(manager_->FindKindEntry(TypeKey(0x3FFFFFFF), &entry), 0);
  EXPECT_EQ(manager_->FindKindEntry(TypeKey(0x80000001), &entry), 0);
  for (int32_t side : {kAllianceView, kEmpireView}) {
    const auto* view = dynamic_cast<const MissionMgr*>(manager_->GetView(side));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->KindTable().empty()) << side;
  }

  // The saved form ends with the story flags and the two timer settings: nothing of the table.
  ASSERT_EQ(manager_->SetTarvoPalace(1, kCtx), 1);
  io::MemoryWriter writer(1 << 12);
  ASSERT_EQ(manager_->Write(writer), 1);
  const std::vector<uint8_t> saved = writer.TakeBytes();
  ASSERT_GE(saved.size(), 20u);
  io::MemoryReader tail(std::span<const uint8_t>(saved).last(20));
  uint32_t words[5] = {};
  for (uint32_t& word : words) ReadInt32(tail.Stream(), &word);
  EXPECT_EQ(words[0], manager_->GetStoryFlags());
  EXPECT_EQ(words[1], manager_->GetZelvothTimer()->GetChangeCount());
  EXPECT_EQ(words[2], manager_->GetZelvothTimer()->GetPackedWord());
  EXPECT_EQ(words[3], manager_->GetBountyTimer()->GetChangeCount());
  EXPECT_EQ(words[4], manager_->GetBountyTimer()->GetPackedWord());

}

TEST_F(MissionMgrTest, ACutSavedFormFailsAtEveryLength) {
  const std::vector<uint8_t> bytes = test::SavedBytes(*manager_);
  ASSERT_GT(bytes.size(), 16u);
  // The copies read back take the manager's key: it steps aside for the while.
  UnregisterObject(manager_);
  {
    MissionMgr whole;
    io::MemoryReader reader(bytes);
    EXPECT_EQ(whole.Read(reader), 1);
    UnregisterObject(&whole);
  }
  // Down to the last byte of the story timers' settings, which end the form.
  for (size_t length = 0; length < bytes.size(); ++length) {
    MissionMgr cut;
    io::MemoryReader reader(std::span<const uint8_t>(bytes).first(length));
    EXPECT_EQ(cut.Read(reader), 0) << length;
    UnregisterObject(&cut);
  }
  RegisterObject(manager_);
}

TEST_F(MissionMgrTest, ANewManagerRunsBothStoryTimersAndRefusesEveryOrder) {
  EXPECT_EQ(manager_->GetKey(), FixedObjectKey(FixedObject::kMissionMgr));
  EXPECT_EQ(manager_->GetBountyHuntersActive(), 1);
  EXPECT_EQ(manager_->GetStoryFlags(), 1u << 14);
  EXPECT_EQ(manager_->GetZelvothTimer()->IsActive(), 1);
  EXPECT_EQ(manager_->GetBountyTimer()->IsActive(), 1);
  // The Zelvoth timer's step makes the Zelvoth mission required, once: the timer stops.
  ASSERT_EQ(manager_->RequireZelvoth(kCtx), 1);
  EXPECT_EQ(manager_->GetTarvoZelvothRequired(), 1);
  EXPECT_EQ(manager_->GetZelvothTimer()->IsActive(), 0);
  // Clearing the bounty hunters' flag stops their timer.
  ASSERT_EQ(manager_->SetBountyHuntersActive(0, kCtx), 1);
  EXPECT_EQ(manager_->GetBountyTimer()->IsActive(), 0);

  for (int32_t code : {0x200, 0x201, 0x203, 0x240}) {
    CheckResult verdict;
    EXPECT_EQ(manager_->CheckOrderForSide(OrderOrigin{1, 1, manager_->GetKey(), code}, &verdict), 1);
    EXPECT_EQ(verdict, CheckResult::General(kReasonCommandNotAccepted)) << code;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Creation

TEST_F(MissionMgrTest, CreateMissionChecksFirstAndMakesNothingForABadRequest) {
  const ObjectKeyValueSet team = MemberList({officer_});
  const ObjectKeyValueSet none;
  struct Case {
    const char* what;
    int32_t side;
    ObjectKeyValueSet team;
    ObjectKey objective;
    ObjectKey origin;
    bool without_rules;
  };
  const Case cases[] = {
      {"an empty team", 1, none, place_->GetKey(), place_->GetKey(), false},
      {"a side of neither", 3, team, place_->GetKey(), place_->GetKey(), false},
      {"no rules manager", 1, team, place_->GetKey(), place_->GetKey(), true},
      {"an objective the side cannot see", 1, team, ObjectKey::Make(0x90, 0x7777), place_->GetKey(), false},
      {"an origin that is no system", 1, team, place_->GetKey(), officer_->GetKey(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.without_rules) cast_.builder().SetFixed(FixedObject::kRulesMgr, nullptr);
    EXPECT_EQ(manager_->CreateMission(0, 0, c.side, c.objective, kMissionMgrPlainKind, c.objective, c.origin, c.team, none,
                                      nullptr, 0, 0, kCtx),
              0);
    EXPECT_FALSE(MissionIterator::AnyState(manager_).Any());
    EXPECT_FALSE(officer_->GetMissionKey().IsValid());
    cast_.builder().SetFixed(FixedObject::kRulesMgr, rules_);
  }

  // A sound request makes the mission, under way in phase 1 and later, with its team.
  ASSERT_EQ(manager_->CreateMission(4, 5, 1, place_->GetKey(), kMissionMgrPlainKind, place_->GetKey(), place_->GetKey(), team,
                                    none, nullptr, 0, 1, kCtx),
            1);
  const std::vector<Mission*> made = MissionsOf(PlainMission::kTypeCode);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_GE(made[0]->GetPhase(), 1);
  EXPECT_EQ(made[0]->GetUserID(), 4);
  EXPECT_EQ(made[0]->GetUserID2(), 5);
  EXPECT_EQ(made[0]->GetTargetLocationKey(), place_->GetKey());
  EXPECT_EQ(made[0]->GetMandatory(), 1);
  EXPECT_EQ(made[0]->GetTeamSelectList(), team);
  EXPECT_EQ(officer_->GetMissionKey(), made[0]->GetKey());
}

// ---------------------------------------------------------------------------------------------------------
// Feasibility

TEST_F(MissionMgrTest, AWholeTeamThatResignsEndsTheMissionWithFiveUnlessTheTeamIsImplied) {
  for (int32_t implied : {0, 1}) {
    SCOPED_TRACE(implied);
    Mission* mission = Running(kMissionMgrPlainKind, {officer_});
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->AddMember(commandos_->GetKey(), 1, kCtx), 1);
    ASSERT_EQ(mission->SetImpliedTeam(implied, kCtx), 1);
    ASSERT_EQ(officer_->SetMissionResignRequest(1, kCtx), 1);
    mission->CheckFeasibility(kCtx);
    // The decoy that stays does not count.
    EXPECT_EQ(mission->GetCompletionStatus(), implied ? 0 : 5);
    ASSERT_EQ(mission->RemoveMember(officer_->GetKey(), 0, kCtx), 1);
    ASSERT_EQ(mission->RemoveMember(commandos_->GetKey(), 0, kCtx), 1);
    ASSERT_EQ(officer_->SetMissionResignRequest(0, kCtx), 1);
  }
}

TEST_F(MissionMgrTest, ATargetGoneAfterPhaseSixEndsTheMissionWithSeven) {
  const struct {
    int32_t last_phase;
    TypeKey record;
  } cases[] = {{5, test::cast::kUnaware}, {7, test::cast::kTarvo}};
  for (const auto& c : cases) {
    const int32_t last_phase = c.last_phase;
    SCOPED_TRACE(last_phase);
    Character* target = cast_.Add<Character>(c.record, 1, elsewhere_);
    ASSERT_NE(target, nullptr);
    Mission* mission = Running(kMissionMgrPlainKind, {officer_});
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->SetTargetKey(target->GetKey(), kCtx), 1);
    mission->MutableMissionData()->SetLastPhase(last_phase);
    ASSERT_EQ(target->Destroy(kDestroyedScrapped, kCtx), 1);
    manager_->OnObjectExistingChanged(target->GetKey(), 0, kCtx);
    EXPECT_EQ(mission->GetCompletionStatus(), last_phase > 6 ? 7 : 0);
    ASSERT_EQ(mission->RemoveMember(officer_->GetKey(), 0, kCtx), 1);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Departures

// Phase 4 once the team has arrived: a member that landed short of where it was heading sets off again at
// once, and the mission waits for those legs only when every member set off again.
struct ArrivalCase {
  const char* name;
  bool commander_short;
  bool imsa_short;
  int32_t ready;
};

TEST_F(MissionMgrTest, AnArrivedTeamGoesOnUnlessEveryMemberSetOffAgain) {
  const ArrivalCase cases[] = {
      {"both where they were heading", false, false, 1},
      {"one member left in transit", true, false, 1},
      {"the other member left in transit", false, true, 1},
      {"both in transit again", true, true, 0},
  };
  for (const ArrivalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mission* mission = Running(kMissionMgrPlainKind, {commander_, imsa_});
    ASSERT_NE(mission, nullptr);
    // Already at the target: phase 4 passes at once.
    ASSERT_EQ(mission->SetPhase(4, kCtx), 1);
    ASSERT_EQ(mission->GetReadyForNextPhase(), 1);
    ASSERT_EQ(mission->SetReadyForNextPhase(0, kCtx), 1);
    for (auto [member, short_of] : {std::pair<Character*, bool>{commander_, c.commander_short}, {imsa_, c.imsa_short}}) {
      ASSERT_EQ(member->GetHyperdriveActive(), 0);
      ASSERT_EQ(member->SetEnrouteActive(1, kCtx), 1);
      // A member that landed short was heading for the other system.
      ASSERT_EQ(member->SetDestinationLocationAtDepartureKey((short_of ? elsewhere_ : place_)->GetKey(), kCtx), 1);
    }
    ASSERT_EQ(mission->CheckArrival(kCtx), 1);
    EXPECT_EQ(commander_->GetHyperdriveActive(), c.commander_short ? 1 : 0);
    EXPECT_EQ(imsa_->GetHyperdriveActive(), c.imsa_short ? 1 : 0);
    EXPECT_EQ(mission->GetMissionData()->GetAllArrived(), 1);
    EXPECT_EQ(mission->GetReadyForNextPhase(), c.ready);
    ASSERT_EQ(mission->Destroy(kDestroyedScrapped, kCtx), 1);
    for (Character* member : {commander_, imsa_}) {
      ASSERT_EQ(member->SetMissionKey(ObjectKey::Null(), kCtx), 1);
      ASSERT_EQ(member->SetHyperdriveActive(0, kCtx), 1);
      ASSERT_EQ(member->SetEnrouteActive(0, kCtx), 1);
    }
  }
}

TEST_F(MissionMgrTest, LeaversBoundForTwoPlacesGoHomeOnTwoReturnTripsInTwoPasses) {
  Mission* mission = Running(kMissionMgrPlainKind, {commander_, imsa_, officer_});
  ASSERT_NE(mission, nullptr);
  // Each goes back where it stood before: two to `place_`, one to `elsewhere_`.
  ASSERT_EQ(commander_->SetParentAtMissionCompletionKey(place_->GetKey(), kCtx), 1);
  ASSERT_EQ(imsa_->SetParentAtMissionCompletionKey(elsewhere_->GetKey(), kCtx), 1);
  ASSERT_EQ(officer_->SetParentAtMissionCompletionKey(place_->GetKey(), kCtx), 1);
  ASSERT_EQ(mission->Finish(3, kCtx), 1);

  int32_t handled = 0;
  EXPECT_EQ(manager_->ReturnLeavingMembers(*mission, &handled, kCtx), 1);
  EXPECT_EQ(handled, 1);
  std::vector<Mission*> trips = MissionsOf(0x42);
  ASSERT_EQ(trips.size(), 1u);
  EXPECT_EQ(trips[0]->GetObjectiveKey(), place_->GetKey());
  EXPECT_EQ(mission->CountPersonMembers(), 1);

  EXPECT_EQ(manager_->ReturnLeavingMembers(*mission, &handled, kCtx), 1);
  EXPECT_EQ(handled, 1);
  trips = MissionsOf(0x42);
  ASSERT_EQ(trips.size(), 2u);
  EXPECT_EQ(mission->CountPersonMembers(), 0);
  const Mission* to_elsewhere = trips[0]->GetObjectiveKey() == elsewhere_->GetKey() ? trips[0] : trips[1];
  EXPECT_EQ(to_elsewhere->GetObjectiveKey(), elsewhere_->GetKey());
  EXPECT_EQ(imsa_->GetMissionKey(), to_elsewhere->GetKey());
  EXPECT_EQ(commander_->GetMissionKey(), officer_->GetMissionKey());
  EXPECT_NE(commander_->GetMissionKey(), to_elsewhere->GetKey());
  EXPECT_EQ(mission->GetMissionMemberFinishedMissionSelectList(), MemberList({commander_, imsa_, officer_}));

  // Nobody is left: the third pass hands nobody over.
  EXPECT_EQ(manager_->ReturnLeavingMembers(*mission, &handled, kCtx), 1);
  EXPECT_EQ(handled, 0);
}

TEST_F(MissionMgrTest, AGroupOfCaptivesOnlyIsReleased) {
  ASSERT_EQ(officer_->SetCaptured(1, kCtx), 1);
  // A captive is held by the side its captors are of.
  Mission* mission = Running(kMissionMgrPlainKind, {officer_}, officer_->GetControlKind());
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->GetCapturedSelectList(), MemberList({officer_}));
  ASSERT_EQ(mission->SetImpliedTeam(1, kCtx), 1);
  ASSERT_EQ(mission->Finish(3, kCtx), 1);
  EXPECT_EQ(manager_->ProcessDepartures(*mission, kCtx), 1);
  EXPECT_EQ(officer_->GetState(), kStateReleased);
  EXPECT_EQ(mission->CountPersonMembers(), 0);
  EXPECT_TRUE(MissionsOf(0x42).empty());
}

// Stranded members are dealt with one by one: a captive is released and goes home alone, not as an implied
// team, a free one is left stranded with its routing flag cleared, and a destroyed one is sent nowhere.
TEST_F(MissionMgrTest, AMemberLeavingAConcludedMissionTravelsAsTheKindsLeaveModeSays) {
  struct Case {
    const char* what;
    TypeKey kind;
    bool concluded;
    bool off_side;  // the side-2 recruit at side 1's place rather than the side-1 commander
    int32_t leaves;
    int32_t travels;
    int32_t alone;
  };
  const Case cases[] = {
      {"a running mission keeps its members", kMissionMgrPlainKind, false, false, 0, 0, 0},
      {"mode 0 leaves them where they stand", kStayKind, true, true, 1, 0, 0},
      {"mode 1 at its own side's place", kOffSideKind, true, false, 1, 0, 0},
      {"mode 1 at the other side's place", kOffSideKind, true, true, 1, 1, 1},
      {"mode 2 always, with the others", kMissionMgrPlainKind, true, false, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mission* mission = Running(c.kind);
    ASSERT_NE(mission, nullptr);
    if (c.concluded) {
      ASSERT_EQ(mission->SetCompletionStatus(1, kCtx), 1);
    }
    const Role& member = c.off_side ? *recruit_ : *commander_;
    int32_t leaves = -1;
    int32_t travels = -1;
    int32_t alone = -1;
    EXPECT_EQ(mission->GetMemberLeaveState(member, &leaves, &travels, &alone), 1);
    EXPECT_EQ(leaves, c.leaves);
    EXPECT_EQ(travels, c.travels);
    EXPECT_EQ(alone, c.alone);
  }
}

TEST_F(MissionMgrTest, AMemberGoesBackWhereItStoodBeforeTheMissionOnlyIfItMayMoveThere) {
  GameObj* enemy_place = cast_.AddPlace(2);
  ASSERT_NE(enemy_place, nullptr);
  Mission* mission = Running(kMissionMgrPlainKind, {commander_});
  ASSERT_NE(mission, nullptr);

  ASSERT_EQ(commander_->SetParentAtMissionCompletionKey(elsewhere_->GetKey(), kCtx), 1);
  ObjectKey back = ObjectKey::Null();
  EXPECT_EQ(manager_->FindMemberReturnDestination(*commander_, *mission, 0, &back), 1);
  EXPECT_EQ(back, elsewhere_->GetKey());

  // The other side's system refuses the move: the search looks elsewhere, whatever it finds.
  ASSERT_EQ(commander_->SetParentAtMissionCompletionKey(enemy_place->GetKey(), kCtx), 1);
  CheckResult move;
  ASSERT_EQ(rules_->CheckObjectMove(*commander_, enemy_place->GetKey(), &move), 1);
  ASSERT_TRUE(move.IsRefused());
  manager_->FindMemberReturnDestination(*commander_, *mission, 0, &back);
  EXPECT_NE(back, enemy_place->GetKey());
}

TEST_F(MissionMgrTest, StrandedMembersAreLeftOrReleasedAndACaptiveGoesHomeAlone) {
  ASSERT_EQ(imsa_->SetCaptured(1, kCtx), 1);
  ASSERT_EQ(commandos_->SetDestroyed(1, kCtx), 1);
  ASSERT_EQ(officer_->SetAutorouting(1, kCtx), 1);
  ObjectKeyValueSet roles;
  for (Role* role : std::vector<Role*>{officer_, imsa_, commandos_}) {
    ASSERT_EQ(role->SetLocationAtMissionCompletionKey(elsewhere_->GetKey(), kCtx), 1);
    ASSERT_EQ(role->SetParentAtMissionCompletionKey(elsewhere_->GetKey(), kCtx), 1);
    roles.InsertValue(role->GetKey(), 0);
  }
  manager_->StrandMembers(roles, kCtx);

  EXPECT_EQ(officer_->GetState(), kStateCaptured) << "a free member is left stranded";
  EXPECT_EQ(officer_->GetAutorouting(), 0);
  EXPECT_EQ(imsa_->GetState(), kStateReleased) << "a captive is let go";
  const Mission* released = FindMission(imsa_->GetMissionKey());
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->GetTypeCode(), mission_key::kAutoroute.GetTypeCode());
  EXPECT_EQ(released->GetObjectiveKey(), elsewhere_->GetKey()) << "home is where the mission left it";
  EXPECT_EQ(released->CountPersonMembers(), 1) << "each goes alone";
  EXPECT_EQ(released->GetImpliedTeam(), 0);
  EXPECT_EQ(commandos_->GetMissionKey(), ObjectKey::Null());
}

// A role told it is stranded while finding its way home, at a place still its side's, is stranded no
// longer: it stops looking and stays; a role that was not looking is left as it was.
TEST_F(MissionMgrTest, ARoleStrandedAmongItsOwnSideStopsFindingItsWayHome) {
  ASSERT_EQ(officer_->SetAutorouting(1, kCtx), 1);
  ASSERT_EQ(commander_->GetAutorouting(), 0);
  ASSERT_EQ(commander_->GetAdrift(), 0);

  EXPECT_EQ(manager_->OnRoleStranded(commander_->GetKey(), kCtx), 1);
  EXPECT_EQ(manager_->OnRoleStranded(officer_->GetKey(), kCtx), 1);
  EXPECT_EQ(officer_->GetAutorouting(), 0);
  for (const Role* role : std::vector<const Role*>{officer_, commander_}) {
    EXPECT_EQ(role->GetParent(), place_);
    EXPECT_FALSE(role->GetMissionKey().IsValid());
  }
  // A key that names no role has nothing to strand.
  EXPECT_EQ(manager_->OnRoleStranded(elsewhere_->GetKey(), kCtx), 0);
}

// A free member stranded with no way home is held by the other side from then on: its trip goes to that
// side's role container, as that side's implied autoroute. (Without the containers the game's set-up makes,
// the trip has no objective and is not made.)
TEST_F(MissionMgrTest, AStrandedFreeMemberWithNoWayHomeIsTakenToTheOtherSidesRoleContainer) {
  for (const auto& [instance, side] : {std::pair<uint32_t, int32_t>{1088, 1}, {1152, 2}}) {
    ASSERT_NE(cast_.builder().world().GameRoot()->CreateChild(TypeKey::Make(type_code::kRoleContainer, instance),
                                                             side, kCtx, 1, 1),
              nullptr);
  }
  ASSERT_EQ(officer_->SetAutorouting(1, kCtx), 1);
  ASSERT_EQ(officer_->SetLocationAtMissionCompletionKey(elsewhere_->GetKey(), kCtx), 1);
  ASSERT_EQ(officer_->SetParentAtMissionCompletionKey(elsewhere_->GetKey(), kCtx), 1);
  ObjectKeyValueSet roles;
  roles.InsertValue(officer_->GetKey(), 0);
  EXPECT_EQ(manager_->StrandMembers(roles, kCtx), 1);

  EXPECT_EQ(officer_->GetState(), kStateCaptured);
  EXPECT_EQ(officer_->GetControlKind(), 2);
  EXPECT_EQ(officer_->GetAutorouting(), 0);
  const Mission* trip = FindMission(officer_->GetMissionKey());
  ASSERT_NE(trip, nullptr);
  EXPECT_EQ(trip->GetTypeCode(), mission_key::kAutoroute.GetTypeCode());
  EXPECT_EQ(trip->GetControlKind(), 2);
  EXPECT_EQ(trip->GetObjectiveKey(), mission_key::kSide2RoleContainer);
  EXPECT_EQ(trip->GetOriginLocationKey(), place_->GetKey());
  EXPECT_EQ(trip->GetImpliedTeam(), 1);
  EXPECT_EQ(trip->CountPersonMembers(), 1);
}

TEST_F(MissionMgrTest, DeparturesStopWhenAPassChangesNothing) {
  auto* mission = Running<StuckMission>(kMissionMgrPlainKind, {officer_, commander_});
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->Finish(3, kCtx), 1);
  // Every removal fails: one pass tries, and the departures end reporting the failure.
  EXPECT_EQ(manager_->ProcessDepartures(*mission, kCtx), 0);
  EXPECT_EQ(mission->removals, 2);
  EXPECT_EQ(mission->CountPersonMembers(), 2);
}

// ---------------------------------------------------------------------------------------------------------
// Unrest

TEST_F(MissionMgrTest, InciteAndSubdueMissionsWaitingAtASystemSetItsTotalsPerMission) {
  // Leaderships 7 and 9 average 8, 5 alone, 6 for the subdue mission.
  SetLeadership(commander_, 7);
  SetLeadership(imsa_, 9);
  SetLeadership(officer_, 5);
  SetLeadership(away_, 6);
  Mission* first = Running<MissionIncite>(kInciteKind, {commander_, imsa_});
  Mission* second = Running<MissionIncite>(kInciteKind, {officer_});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto* subdue = dynamic_cast<Mission*>(test::PlaceNewObject(std::make_unique<MissionSubdue>(), manager_, 1));
  ASSERT_NE(subdue, nullptr);
  ASSERT_EQ(subdue->SetTypeRecord(FindTypeRecord(kSubdueKind)), 1);
  ASSERT_EQ(subdue->SetTargetLocationKey(place_->GetKey(), kCtx), 1);
  // Standing elsewhere, its member has to join from there: the mission's place is what counts.
  ASSERT_EQ(subdue->AddMember(away_->GetKey(), 0, kCtx), 1);

  for (Mission* mission : {first, second, subdue}) mission->SetPhase(8, kCtx);
  ASSERT_EQ(manager_->UpdateSystemUnrest(*first, 7, 8), 1);
  // 8 / 4 + 5 / 4, not 13 / 4; the subdue mission's 6 / 4 enters negated.
  EXPECT_EQ(place_->GetInciteStrength(), 3);
  EXPECT_EQ(place_->GetSubdueStrength(), -1);
  EXPECT_EQ(place_->GetInciteLoyaltyShift(), kInciteFlag);

  // Moving on within phases 8 to 10 recounts nothing.
  for (Mission* mission : {first, second}) mission->SetPhase(9, kCtx);
  ASSERT_EQ(manager_->UpdateSystemUnrest(*second, 8, 9), 1);
  EXPECT_EQ(place_->GetInciteStrength(), 3);
  // Leaving them recounts: with no incite mission waiting the flag drops.
  ASSERT_EQ(manager_->UpdateSystemUnrest(*second, 10, 11), 1);
  EXPECT_EQ(place_->GetInciteStrength(), 0);
  EXPECT_EQ(place_->GetSubdueStrength(), -1);
  EXPECT_EQ(place_->GetInciteLoyaltyShift(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The kinds the manager's reactions and trips single out

TEST_F(MissionMgrTest, AnAdriftTripHasEncounterLevelsOfItsOwn) {
  ASSERT_EQ(manager_->CreateAdriftMission(1, elsewhere_->GetKey(), MemberList({officer_}), kCtx), 1);
  ASSERT_EQ(manager_->SendTeamTo(1, elsewhere_->GetKey(), MemberList({imsa_}), kCtx), 1);
  const std::vector<Mission*> adrift = MissionsOf(MissionAdrift::kTypeCode);
  const std::vector<Mission*> trips = MissionsOf(Mission41::kTypeCode);
  ASSERT_EQ(adrift.size(), 1u);
  ASSERT_EQ(trips.size(), 1u);
  const struct Case {
    int32_t phase;
    int32_t adrift;
    int32_t plain;
  } cases[] = {{2, 3, 2}, {3, 0, 1}, {7, 1, 1}, {9, 4, 4}, {4, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(adrift[0]->GetMissionData()->GetLevels().LevelOf(c.phase), c.adrift) << c.phase;
    EXPECT_EQ(trips[0]->GetMissionData()->GetLevels().LevelOf(c.phase), c.plain) << c.phase;
  }
}

TEST_F(MissionMgrTest, AVelariTrainingTakesItsTeacherOnSettingOutAndEndsWhenTheTeacherLeaves) {
  auto* training = Running<MissionVelariTraining>(kVelariKind, {officer_, imsa_, commander_});
  ASSERT_NE(training, nullptr);
  ASSERT_EQ(training->SetPhase(2, kCtx), 1);
  // Every one of them is strong enough in the Vyre: the first in key order teaches.
  EXPECT_EQ(training->GetTeacherKey(), commander_->GetKey());
  // A pupil leaving changes nothing; the teacher leaving ends the training.
  ASSERT_EQ(training->RemoveMember(officer_->GetKey(), 0, kCtx), 1);
  EXPECT_EQ(training->GetCompletionStatus(), 0);
  ASSERT_EQ(training->RemoveMember(commander_->GetKey(), 0, kCtx), 1);
  EXPECT_EQ(training->GetCompletionStatus(), MissionVelariTraining::kTeacherLeftStatus);
}

TEST_F(MissionMgrTest, ABombardmentOrAnAssaultEndsOnlyTheTrainingsPastTheirSixthPhase) {
  const struct Case {
    const char* what;
    bool assault;
    int32_t code;
  } cases[] = {
      {"bombardment", false, 9},
      {"assault", true, 10},
  };
  for (const Case& c : cases) {
    auto react = [&](ObjectKey system, int32_t flag) {
      return c.assault ? manager_->OnSystemAssaultChanged(system, flag, kCtx)
                       : manager_->OnSystemBombardChanged(system, flag, kCtx);
    };
    auto* past = Running<MissionVelariTraining>(kVelariKind);
    auto* early = Running<MissionVelariTraining>(kVelariKind);
    ASSERT_NE(past, nullptr) << c.what;
    ASSERT_NE(early, nullptr) << c.what;
    past->MutableMissionData()->SetLastPhase(7);
    early->MutableMissionData()->SetLastPhase(6);
    // The flag cleared again, or another place, ends nothing.
    ASSERT_EQ(react(place_->GetKey(), 0), 1) << c.what;
    ASSERT_EQ(react(elsewhere_->GetKey(), 1), 1) << c.what;
    EXPECT_EQ(past->GetCompletionStatus(), 0) << c.what;
    ASSERT_EQ(react(place_->GetKey(), 1), 1) << c.what;
    EXPECT_EQ(past->GetCompletionStatus(), c.code) << c.what;
    EXPECT_EQ(early->GetCompletionStatus(), 0) << c.what;
    ASSERT_EQ(early->Finish(2, kCtx), 1);
  }
}

}  // namespace
}  // namespace qor
