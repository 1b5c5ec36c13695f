// The mission planners' shared machinery over a real new game and the world model's records: taking and
// giving back persons, the team check, both families' passes from the team to the mission order, the
// repeat decision at a mission's wait, the end of a mission and release. The planners are small kinds
// of this file, made for the tests and filed in no list of the game; their orders go out through a
// controller of the real step driver.
#include "ai/ai_mission_planner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "missions/mission_commands.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "sim/orders/move_order.h"
#include "support/ai_model_game.h"
#include "support/plain_mission.h"
#include "support/saved_form.h"
#include "support/test_notify_context.h"
#include "support/world_builder.h"

namespace qor {
namespace {

using test::kCtx;

constexpr uint32_t kFree = AiCharacterRecord::kAvailable | AiCharacterRecord::kOwnHands | AiCharacterRecord::kCharacter;
constexpr uint32_t kAbility = 0x200;
constexpr uint32_t kHeld = 0x1;

// A free kind: the team by its rating, no decoys, the target the case names, the repeatable answer to
// TaskStatus and the repeat test the case sets.
class TestFreePlanner : public AiFreePlanner {
 public:
  TestFreePlanner() : AiFreePlanner(TypeKey(0x51000010)) {}
  int32_t KindIndex() const override { return 0; }
  int32_t TeamStrength() const override { return TeamRatingSum(0); }
  int32_t RetryLimit() const override { return 1; }
  int32_t DecoysWanted() override { return 0; }
  void ChooseTeam() override { PickTeam(kAbility, 0, 10, kUnusable, 0, team_size, -1); }
  void ChooseDecoys() override { MarkDecoysComplete(); }
  int32_t ChooseTarget() override {
    SetTarget(target);
    SetTargetSystem(target);
    SetFlag(kTargetChosen, target.IsValid());
    return target.IsValid() ? 1 : 0;
  }
  void OnTaskStatus(int32_t value) override {
    if (value == 0) {
      SetFlag(kMissionInProgress, true);
    } else if (value == 3) {
      FinishMission();
      SetFailureCount(0);
      SetFlag(kMayRepeat, true);
    } else if (value == 2) {
      FinishMission();
      SetFailureCount(GetFailureCount() + 1);
      if (RetryLimit() < GetFailureCount()) {
        SetFailureCount(0);
        SetFlag(kStopMission | kGiveUp, true);
      } else {
        SetFlag(kMayRepeat, true);
      }
    }
  }
  int32_t ShouldRepeat() override { return repeat; }
  void OnRelease() override { ++releases; }

  ObjectKey target;
  int32_t team_size = 2;
  int32_t repeat = 1;
  int32_t releases = 0;
};

// A system kind of the recon mission type, whose target its record's posture chooses: the team by query,
// no decoys.
class TestSystemPlanner : public AiSystemPlanner {
 public:
  TestSystemPlanner() : AiSystemPlanner(TypeKey(0x54000015)) {}
  int32_t TeamStrength() const override { return 0; }
  int32_t RetryLimit() const override { return 1000; }
  void OnTaskStatus(int32_t) override {}
  void ChooseTeam() override {
    PickTeamByQuery({AiCharacterRecord::kAvailable | AiCharacterRecord::kOwnHands, kAbility, kUnusable, 1, 0, -1, 2});
  }
  void ChooseDecoys() override { SkipDecoys(); }
};

// What a pass gave: each order's type id, objects, second set and target.
struct GivenMissionPlanner {
  int32_t type_id = 0;
  std::vector<ObjectKey> objects;
  std::vector<ObjectKey> co_located;
  ObjectKey target;
  int32_t param1 = 0;
  TypeKey mission_type;
};

std::vector<ObjectKey> KeysOf(const ObjectKeySet& set) {
  std::vector<ObjectKey> keys;
  for (const auto& [key, node] : set.GetItems()) keys.push_back(key);
  return keys;
}

// A sector of two or more evaluated systems, every system of the model plain (not held, nothing offered),
// two of side 1's characters that stand in systems, made candidates of the test kinds.
class AiMissionPlannerTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    test::AiModelGame::SetUp();
    if (HasFatalFailure()) return;
    BuildEvaluations(true);
    for (const auto& [key, node] : model_->SystemEvals().GetItems()) {
      auto& system = static_cast<AiSystemEval&>(*node);
      system.SetRole(0);
      system.SetCondition(0);
      system.SetOpportunity(0);
    }
    for (const auto& [key, node] : model_->CharacterRecords().GetItems()) {
      static_cast<AiCharacterRecord&>(*node).SetFlags(AiCharacterRecord::kCharacter);
    }
    for (const auto& [key, node] : model_->SectorEvals().GetItems()) {
      auto& sector = static_cast<AiSectorEval&>(*node);
      if (sector.GetSystemCount() < 2) continue;
      sector_ = &sector;
      staging_ = sector.GetSystem(0);
      target_ = sector.GetSystem(1);
      break;
    }
    ASSERT_NE(sector_, nullptr);
    staging_->SetRole(kHeld);
    for (const auto& [key, node] : model_->CharacterRecords().GetItems()) {
      if (!type_range::kPersons.Contains(key) || members_.size() == 2) continue;
      const GameObj* view = FindGameObjView(1, key);
      if (view == nullptr || view->GetParent() == nullptr) continue;
      if (model_->FindSystemEval(view->GetParent()->GetKey()) == nullptr) continue;
      auto& record = static_cast<AiCharacterRecord&>(*node);
      record.SetFlags(kFree);
      record.SetMissionKinds(kAbility);
      record.SetRating(0, members_.empty() ? 90 : 70);
      record.SetRating(1, 50);
      members_.push_back(&record);
    }
    ASSERT_EQ(members_.size(), 2u);
    // The better one waits at the staging system, the other at the target.
    members_[0]->SetLocation(staging_->GetKey());
    members_[1]->SetLocation(target_->GetKey());
  }

  template <class Kind>
  Kind& File(std::unique_ptr<Kind> planner) {
    Kind* filed = planner.get();
    filed->Attach(1, model_.get(), &model_->CharacterRecords());
    EXPECT_GT(model_->Planners().Insert(std::move(planner)), 0);
    return *filed;
  }
  TestFreePlanner& FreePlanner() {
    auto planner = std::make_unique<TestFreePlanner>();
    planner->target = target_->GetKey();
    return File(std::move(planner));
  }
  // A system record on the sector whose recon target is `target_`, and a planner working for it.
  TestSystemPlanner& SystemPlanner() {
    const int32_t id = model_->SystemRecords().CreateRecord();
    AiSystemRecord* record = model_->SystemRecords().Find(id);
    EXPECT_NE(record, nullptr);
    record->SetKey(sector_->GetKey());
    EXPECT_NE(record->CreatePosture(1), nullptr);
    target_->SetOpportunity(1u << 7);
    auto planner = std::make_unique<TestSystemPlanner>();
    planner->SetSystemRecord(id, sector_->GetKey());
    return File(std::move(planner));
  }

  // One pass of the planner's machine; every order it gave goes to side 1's controller. Each call gets
  // the flag at 1, and the planner clears it unless the pass ends there.
  std::vector<GivenMissionPlanner> Pass(AiMissionPlanner& planner) {
    std::vector<GivenMissionPlanner> given;
    for (int32_t call = 0; call < 20; ++call) {
      int32_t more = 1;
      std::unique_ptr<OrderBase> order = planner.NextOrder(&more);
      if (order != nullptr) {
        GivenMissionPlanner g;
        g.type_id = order->TypeId();
        g.objects = KeysOf(order->Objects());
        g.target = order->GetTarget();
        if (auto* mission = dynamic_cast<MissionOrder*>(order.get())) {
          g.co_located = KeysOf(mission->CoLocated());
          g.param1 = mission->GetMissionParam1();
          g.mission_type = mission->GetMissionTypeKey();
        }
        given.push_back(g);
        SendOrder(1, std::move(order));
      }
      if (more == 1) {
        EXPECT_EQ(planner.GetStep(), 0);
        return given;
      }
      EXPECT_EQ(more, 0);
    }
    ADD_FAILURE() << "the pass never ended";
    return given;
  }

  // A mission of side 1 at the phase, seen by both sides.
  Mission* NewMission(int32_t phase) {
    GameObj* placed = test::PlaceNewObject(std::make_unique<test::PlainMission>(), GetGameRoot(), 1);
    auto* mission = static_cast<Mission*>(placed);
    if (mission == nullptr) return nullptr;
    mission->SetPhase(phase, kCtx);
    test::WorldBuilder::ShowToBothSides(mission);
    return mission;
  }

  AiSectorEval* sector_ = nullptr;
  AiSystemEval* staging_ = nullptr;
  AiSystemEval* target_ = nullptr;
  std::vector<AiCharacterRecord*> members_;
};

TEST_F(AiMissionPlannerTest, TakingAPersonMarksItsRecordAndGivingItBackFreesIt) {
  TestFreePlanner& planner = FreePlanner();
  AiCharacterRecord& record = *members_[0];
  const ObjectKey key = record.GetKey();
  planner.SetFailureCount(3);
  EXPECT_EQ(planner.AddTeamMember(key), 1);
  EXPECT_EQ(planner.GetFailureCount(), 0);
  EXPECT_EQ(record.GetAssignment(), planner.GetId());
  EXPECT_EQ(record.GetFlags() & AiCharacterRecord::kAvailable, 0u);

  // Refused: a key of no person, one already in the team, a person without a record.
  EXPECT_EQ(planner.AddTeamMember(staging_->GetKey()), 0);
  EXPECT_EQ(planner.AddTeamMember(key), 0);
  EXPECT_EQ(planner.AddTeamMember(ObjectKey::Make(0x30, 0xFFFF)), 0);
  EXPECT_EQ(planner.Team().Size(), 1u);

  // A person another holder took over is only dropped from the set, its record left as that one made it.
  planner.AddDecoy(members_[1]->GetKey());
  members_[1]->SetAssignment(planner.GetId() + 1);
  planner.GiveBackAll();
  EXPECT_TRUE(planner.Team().Empty());
  EXPECT_TRUE(planner.Decoys().Empty());
  EXPECT_EQ(record.GetAssignment(), 0);
  EXPECT_NE(record.GetFlags() & AiCharacterRecord::kAvailable, 0u);
  EXPECT_EQ(members_[1]->GetAssignment(), planner.GetId() + 1);
  EXPECT_EQ(members_[1]->GetFlags() & AiCharacterRecord::kAvailable, 0u);
}

TEST_F(AiMissionPlannerTest, TheTeamCheckDropsOnlyMembersThatCannotGo) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool other_holder;
    bool blockaded;
    bool kept;
  };
  const Case cases[] = {
      {"a free member", kFree, false, false, true},
      {"an injured member", kFree | AiCharacterRecord::kInjured, false, false, false},
      {"a captured member", kFree | AiCharacterRecord::kCaptured, false, false, false},
      {"a member another planner holds", kFree, true, false, false},
      {"a member at a blockaded system", kFree, false, true, false},
      {"a member en route from a blockaded system", kFree | AiCharacterRecord::kEnRoute, false, true, true},
  };
  for (const Case& c : cases) {
    TestFreePlanner& planner = FreePlanner();
    AiCharacterRecord& record = *members_[0];
    record.SetFlags(kFree);
    staging_->SetCondition(0);
    ASSERT_EQ(planner.AddTeamMember(record.GetKey()), 1) << c.what;
    record.SetFlags(c.flags & ~AiCharacterRecord::kAvailable);
    if (c.other_holder) record.SetAssignment(planner.GetId() + 100);
    if (c.blockaded) staging_->SetCondition(AiSystemEval::kUnsafe);
    planner.CheckTeam();
    EXPECT_EQ(planner.Team().Size(), c.kept ? 1u : 0u) << c.what;
    EXPECT_EQ(planner.HasFlag(AiMissionPlanner::kMemberPassed), c.kept) << c.what;
    planner.GiveBackAll();
  }
}

TEST_F(AiMissionPlannerTest, AFreePlannerOrdersOnceOneMemberIsAtStagingAndSendsTheOthersAlong) {
  TestFreePlanner& planner = FreePlanner();
  const std::vector<GivenMissionPlanner> given = Pass(planner);
  ASSERT_EQ(given.size(), 2u);
  // The member at the target is sent to the staging system, the one found in the target's sector.
  EXPECT_EQ(planner.GetStagingSystem(), staging_->GetKey());
  EXPECT_EQ(given[0].type_id, MoveOrder::kTypeId);
  EXPECT_EQ(given[0].objects, std::vector<ObjectKey>{members_[1]->GetKey()});
  EXPECT_EQ(given[0].target, staging_->GetKey());
  // One member there is enough: the mission order follows in the same pass, for the whole team.
  EXPECT_EQ(given[1].type_id, MissionOrder240::kTypeId);
  EXPECT_EQ(given[1].target, target_->GetKey());
  EXPECT_EQ(given[1].param1, planner.GetId());
  EXPECT_EQ(given[1].mission_type, planner.GetMissionType());
  EXPECT_EQ(given[1].objects.size(), 2u);
  for (const AiCharacterRecord* record : members_) {
    EXPECT_NE(record->GetFlags() & AiCharacterRecord::kSentOnMission, 0u);
    EXPECT_EQ(record->GetAssignment(), planner.GetId());
  }
  EXPECT_EQ(planner.TeamStrength(), 160);
}

TEST_F(AiMissionPlannerTest, AFreePlannerWithoutATargetOrAMemberAtStagingGivesNoMissionOrder) {
  {
    TestFreePlanner& planner = FreePlanner();
    planner.target = ObjectKey::Null();
    // No target system to stage near: a member's own held system serves.
    const std::vector<GivenMissionPlanner> given = Pass(planner);
    EXPECT_EQ(planner.GetStagingSystem(), staging_->GetKey());
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].type_id, MoveOrder::kTypeId);
    EXPECT_EQ(planner.BuildMissionOrder(), nullptr);
    planner.GiveBackAll();
  }
  {
    // Both members away from the staging system: they are moved, and the pass ends there.
    members_[0]->SetLocation(target_->GetKey());
    TestFreePlanner& planner = FreePlanner();
    const std::vector<GivenMissionPlanner> given = Pass(planner);
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].type_id, MoveOrder::kTypeId);
    EXPECT_EQ(given[0].objects.size(), 2u);
  }
}

TEST_F(AiMissionPlannerTest, ASystemPlannerWaitsUntilEveryMemberIsAtStaging) {
  TestSystemPlanner& planner = SystemPlanner();
  planner.SetLevel(3);
  std::vector<GivenMissionPlanner> given = Pass(planner);
  EXPECT_EQ(planner.GetTarget(), target_->GetKey());
  EXPECT_EQ(planner.GetStagingSystem(), staging_->GetKey());
  ASSERT_EQ(planner.Team().Size(), 2u);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].type_id, MoveOrder::kTypeId);
  EXPECT_EQ(given[0].objects, std::vector<ObjectKey>{members_[1]->GetKey()});
  for (const AiCharacterRecord* record : members_) EXPECT_EQ(record->GetReservation(), 3);

  // Still on the way: moved again, and still no order.
  given = Pass(planner);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].type_id, MoveOrder::kTypeId);

  members_[1]->SetLocation(staging_->GetKey());
  given = Pass(planner);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].type_id, MissionOrder240::kTypeId);
  EXPECT_EQ(given[0].param1, planner.GetId());
  EXPECT_EQ(given[0].objects.size(), 2u);
  EXPECT_EQ(given[0].mission_type, TypeKey(0x54000015));

  // A new level reaches the members' reservation words.
  planner.SetLevel(5);
  for (const AiCharacterRecord* record : members_) EXPECT_EQ(record->GetReservation(), 5);
}

TEST_F(AiMissionPlannerTest, ASystemPlannerWithoutATargetGivesItsTeamBack) {
  TestSystemPlanner& planner = SystemPlanner();
  Pass(planner);
  ASSERT_EQ(planner.Team().Size(), 2u);
  target_->SetOpportunity(0);
  EXPECT_TRUE(Pass(planner).empty());
  EXPECT_TRUE(planner.Team().Empty());
  for (const AiCharacterRecord* record : members_) EXPECT_EQ(record->GetAssignment(), 0);
}

TEST_F(AiMissionPlannerTest, DecoysAboveTheWantedCountGoBackOnePerPass) {
  TestSystemPlanner& planner = SystemPlanner();
  for (AiCharacterRecord* record : members_) ASSERT_EQ(planner.AddDecoy(record->GetKey()), 1);
  planner.PickDecoys(0, 8);
  EXPECT_EQ(planner.Decoys().Size(), 1u);
  EXPECT_TRUE(planner.HasFlag(AiMissionPlanner::kDecoysComplete));
  planner.PickDecoys(0, 8);
  EXPECT_TRUE(planner.Decoys().Empty());
}

TEST_F(AiMissionPlannerTest, AMissionInProgressMakesThePlannerBusyUntilItEnds) {
  TestFreePlanner& planner = FreePlanner();
  EXPECT_EQ(planner.IsIdle(), 1);
  planner.NoteMission(ObjectKey::Make(0x51, 7));
  EXPECT_EQ(planner.IsIdle(), 0);
  planner.OnCompletionStatus(2);
  EXPECT_EQ(planner.IsIdle(), 0);
  planner.OnCompletionStatus(3);
  EXPECT_EQ(planner.IsIdle(), 1);
  // A finished mission is not taken up again.
  planner.NoteMission(ObjectKey::Make(0x51, 7));
  EXPECT_EQ(planner.IsIdle(), 1);
}

TEST_F(AiMissionPlannerTest, ARepeatDecisionWaitsForTheMissionsWaitAndDoesNothingElse) {
  Mission* mission = NewMission(3);
  ASSERT_NE(mission, nullptr);
  TestFreePlanner& planner = FreePlanner();
  planner.NoteMission(mission->GetKey());
  planner.NoteTaskStatus(3);
  EXPECT_NE(planner.GetFlags() & AiMissionPlanner::kMayRepeat, 0u);
  for (int32_t pass = 0; pass < 3; ++pass) {
    EXPECT_TRUE(Pass(planner).empty());
    EXPECT_NE(planner.GetFlags() & AiMissionPlanner::kMayRepeat, 0u);
    EXPECT_TRUE(planner.Team().Empty());
  }
}

// The outcome and the wait at the repeat decision reach the planner in one delivery: the wait leaves a
// planner with a pending decision idle, so the decision is taken at its next pass.
TEST_F(AiMissionPlannerTest, ARepeatableSuccessGoesOnOrStopsAtTheRepeatDecision) {
  for (int32_t repeat : {1, 0}) {
    Mission* mission = NewMission(8);
    ASSERT_NE(mission, nullptr);
    TestFreePlanner& planner = FreePlanner();
    planner.repeat = repeat;
    planner.NoteMission(mission->GetKey());
    planner.NoteTaskStatus(3);
    EXPECT_NE(planner.GetFlags() & AiMissionPlanner::kMayRepeat, 0u);
    planner.NoteTaskStatus(0);
    EXPECT_EQ(planner.IsIdle(), 1) << repeat;
    const std::vector<GivenMissionPlanner> given = Pass(planner);
    EXPECT_EQ(planner.GetFlags() & (AiMissionPlanner::kMayRepeat | AiMissionPlanner::kStopMission), 0u);
    if (repeat == 1) {
      EXPECT_TRUE(given.empty());
      EXPECT_EQ(planner.IsIdle(), 0) << "the mission goes on under the planner";
    } else {
      ASSERT_EQ(given.size(), 1u);
      EXPECT_EQ(given[0].type_id, Order250::kTypeId);
      EXPECT_EQ(given[0].objects, std::vector<ObjectKey>{mission->GetKey()});
    }
  }
}

TEST_F(AiMissionPlannerTest, AFailureBeyondTheRetryLimitStopsTheMissionAndGivesTheTeamBack) {
  Mission* mission = NewMission(8);
  ASSERT_NE(mission, nullptr);
  TestFreePlanner& planner = FreePlanner();
  Pass(planner);
  ASSERT_EQ(planner.Team().Size(), 2u);
  planner.NoteMission(mission->GetKey());
  planner.NoteTaskStatus(2);
  EXPECT_EQ(planner.GetFailureCount(), 1);
  EXPECT_EQ(planner.GetFlags() & AiMissionPlanner::kGiveUp, 0u);
  // The first failure is within the limit: the mission repeats.
  EXPECT_TRUE(Pass(planner).empty());
  planner.NoteTaskStatus(2);
  EXPECT_NE(planner.GetFlags() & AiMissionPlanner::kStopMission, 0u);
  EXPECT_NE(planner.GetFlags() & AiMissionPlanner::kGiveUp, 0u);
  EXPECT_EQ(planner.GetFailureCount(), 0);

  std::unique_ptr<OrderBase> order = planner.StopOrRepeat();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->TypeId(), Order250::kTypeId);
  EXPECT_EQ(order->GetSide(), 1);
  EXPECT_EQ(KeysOf(order->Objects()), std::vector<ObjectKey>{mission->GetKey()});
  EXPECT_EQ(planner.GetFlags() & AiMissionPlanner::kStopMission, 0u);
  SendOrder(1, std::move(order));

  model_->Planners().NoteMissionGone(mission->GetKey());
  EXPECT_TRUE(planner.Team().Empty());
  EXPECT_FALSE(planner.GetStagingSystem().IsValid());
  EXPECT_EQ(planner.GetFlags() & AiMissionPlanner::kGiveUp, 0u);
  for (const AiCharacterRecord* record : members_) {
    EXPECT_EQ(record->GetAssignment(), 0);
    EXPECT_EQ(record->GetFlags() & AiCharacterRecord::kSentOnMission, 0u);
  }
}

TEST_F(AiMissionPlannerTest, AnEndedMissionKeepsTheSoundMembersAndGivesTheHurtBack) {
  TestFreePlanner& planner = FreePlanner();
  Pass(planner);
  ASSERT_EQ(planner.Team().Size(), 2u);
  planner.NoteMission(ObjectKey::Make(0x51, 3));
  members_[1]->AddFlags(AiCharacterRecord::kInjured);
  planner.MissionEnded();
  EXPECT_EQ(KeysOf(planner.Team()), std::vector<ObjectKey>{members_[0]->GetKey()});
  EXPECT_EQ(planner.GetStagingSystem(), staging_->GetKey());
  EXPECT_EQ(planner.IsIdle(), 1);
  EXPECT_EQ(members_[0]->GetFlags() & AiCharacterRecord::kSentOnMission, 0u);
  EXPECT_EQ(members_[0]->GetAssignment(), planner.GetId());
  EXPECT_EQ(members_[1]->GetAssignment(), 0);
}

TEST_F(AiMissionPlannerTest, ReleaseGivesTheTeamBackAndRetiresThePlanner) {
  TestFreePlanner& planner = FreePlanner();
  Pass(planner);
  const int32_t id = planner.GetId();
  model_->Planners().ReleasePlanner(id);
  EXPECT_TRUE(Pass(planner).empty());
  EXPECT_TRUE(planner.Team().Empty());
  EXPECT_EQ(planner.releases, 1);
  EXPECT_EQ(model_->Planners().FindPlanner(id), nullptr);
  EXPECT_EQ(model_->RetiredPlanners().FindPlanner(id), &planner);
  for (const AiCharacterRecord* record : members_) EXPECT_EQ(record->GetAssignment(), 0);
}

TEST_F(AiMissionPlannerTest, ReleaseWaitsForTheMissionInProgress) {
  TestFreePlanner& planner = FreePlanner();
  Pass(planner);
  planner.NoteMission(ObjectKey::Make(0x51, 3));
  planner.RequestRelease();
  planner.Release();
  EXPECT_EQ(planner.releases, 1);
  EXPECT_EQ(planner.Team().Size(), 2u);
  EXPECT_EQ(model_->Planners().FindPlanner(planner.GetId()), &planner);
}

TEST_F(AiMissionPlannerTest, AFreePlannerKeepsAnOpenTargetOrPicksTheBestSystemOfTheBestSector) {
  for (const auto& [key, node] : model_->SectorEvals().GetItems()) static_cast<AiSectorEval&>(*node).SetFlagWord(0);
  constexpr uint32_t kSectorBit = 0x1;
  constexpr uint32_t kSystemBit = 0x4;
  sector_->SetFlagWord(uint64_t(kSectorBit) << 32);
  TestFreePlanner& planner = FreePlanner();

  // Without a complete team there is no target.
  planner.SetTargetSystem(target_->GetKey());
  EXPECT_EQ(planner.KeepOrPickTarget(kSectorBit, kSystemBit, 0), 0);
  EXPECT_FALSE(planner.GetTargetSystem().IsValid());

  planner.SetFlag(AiMissionPlanner::kTeamComplete, true);
  // Nothing offers the bit: nothing chosen.
  EXPECT_EQ(planner.KeepOrPickTarget(kSectorBit, kSystemBit, 0), 0);
  EXPECT_FALSE(planner.GetTarget().IsValid());

  // Picked by column without a staging system, by distance from it with one; kept while it offers the bit.
  target_->SetOpportunity(kSystemBit);
  for (ObjectKey staging : {ObjectKey::Null(), staging_->GetKey()}) {
    planner.SetStagingSystem(staging);
    planner.SetTargetSystem(ObjectKey::Null());
    EXPECT_EQ(planner.KeepOrPickTarget(kSectorBit, kSystemBit, 0), 1);
    EXPECT_EQ(planner.GetTarget(), target_->GetKey());
    EXPECT_EQ(planner.GetTargetSystem(), target_->GetKey());
    EXPECT_TRUE(planner.HasFlag(AiMissionPlanner::kTargetChosen));
  }
  sector_->SetFlagWord(0);
  EXPECT_EQ(planner.KeepOrPickTarget(kSectorBit, kSystemBit, 0), 1);
  EXPECT_EQ(planner.GetTarget(), target_->GetKey());
}

TEST_F(AiMissionPlannerTest, SectorsRankByDistanceFromTheSectorHoldingTheObject) {
  AiEvalFilter all;
  // A sector holds itself: nearest to itself. A key no evaluated sector holds has nothing to measure from.
  AiRankedSelector own;
  EXPECT_EQ(own.PickBestOf(model_->RankSectorsByDistance(sector_->GetKey(), all, 2)), sector_->GetKey());
  EXPECT_EQ(model_->RankSectorsByDistance(ObjectKey::Make(0x8F, 0x7777), all, 2), nullptr);
  std::unique_ptr<AiRankedList> list = model_->RankSectorsByDistance(staging_->GetKey(), all, 2);
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(list->Empty());
  AiRankedSelector selector;
  selector.AddList(std::move(list));
  EXPECT_EQ(selector.PickBest(), sector_->GetKey());
}

TEST_F(AiMissionPlannerTest, AFreePlannerStagesAtAHeldTargetAKeptSystemOrAMembersSystem) {
  TestFreePlanner& planner = FreePlanner();
  EXPECT_EQ(planner.ChooseStaging(), 0) << "no complete team";
  planner.SetFlag(AiMissionPlanner::kTeamComplete, true);

  // A held, open target is its own staging system.
  target_->SetRole(kHeld);
  planner.SetTargetSystem(target_->GetKey());
  EXPECT_EQ(planner.ChooseStaging(), 1);
  EXPECT_EQ(planner.GetStagingSystem(), target_->GetKey());
  // Kept while held and open; blockaded, it is replaced by the other held system of the sector.
  EXPECT_EQ(planner.ChooseStaging(), 1);
  target_->SetCondition(AiSystemEval::kUnsafe);
  EXPECT_EQ(planner.ChooseStaging(), 1);
  EXPECT_EQ(planner.GetStagingSystem(), staging_->GetKey());

  // Without a target system: the held system where a member stands.
  planner.SetTargetSystem(ObjectKey::Null());
  planner.SetStagingSystem(ObjectKey::Null());
  ASSERT_EQ(planner.AddTeamMember(members_[0]->GetKey()), 1);
  EXPECT_EQ(planner.ChooseStaging(), 1);
  EXPECT_EQ(planner.GetStagingSystem(), staging_->GetKey());
  staging_->SetRole(0);
  EXPECT_EQ(planner.ChooseStaging(), 0);
  EXPECT_FALSE(planner.GetStagingSystem().IsValid());
}

TEST_F(AiMissionPlannerTest, ASystemPlannerStagesInItsSectorOrMarksAPlaceElsewhere) {
  TestSystemPlanner& planner = SystemPlanner();
  EXPECT_EQ(planner.ChooseStaging(), 1);
  EXPECT_EQ(planner.GetStagingSystem(), staging_->GetKey());
  EXPECT_FALSE(planner.HasFlag(AiMissionPlanner::kStagingAway));

  // No held system in the sector: the nearest held one elsewhere, marked as away and kept as such.
  AiSystemEval* elsewhere = nullptr;
  for (const auto& [key, node] : model_->SystemEvals().GetItems()) {
    auto& system = static_cast<AiSystemEval&>(*node);
    if (system.GetSector() != nullptr && system.GetSector() != sector_) elsewhere = &system;
  }
  ASSERT_NE(elsewhere, nullptr);
  staging_->SetRole(0);
  elsewhere->SetRole(kHeld);
  EXPECT_EQ(planner.ChooseStaging(), 1);
  EXPECT_EQ(planner.GetStagingSystem(), elsewhere->GetKey());
  EXPECT_TRUE(planner.HasFlag(AiMissionPlanner::kStagingAway));
  EXPECT_EQ(planner.ChooseStaging(), 1);
  EXPECT_EQ(planner.GetStagingSystem(), elsewhere->GetKey());
  // Blockaded there, and no other place: none.
  elsewhere->SetCondition(AiSystemEval::kUnsafe);
  elsewhere->SetRole(kHeld | (1u << 9));
  EXPECT_EQ(planner.ChooseStaging(), 0);
  EXPECT_FALSE(planner.GetStagingSystem().IsValid());
}

TEST_F(AiMissionPlannerTest, TargetHelpersReadTheTargetAndStagingSystems) {
  TestFreePlanner& planner = FreePlanner();
  EXPECT_EQ(planner.TargetStillOpen(0x40), 0) << "no target system";
  planner.SetTargetSystem(target_->GetKey());
  target_->SetOpportunity(0x40);
  EXPECT_EQ(planner.TargetStillOpen(0x40), 1);
  EXPECT_FALSE(planner.GetStagingSystem().IsValid());
  // A held target without bit 9 serves as the staging system.
  target_->SetRole(kHeld);
  EXPECT_EQ(planner.TargetStillOpen(0x80), 0);
  EXPECT_EQ(planner.GetStagingSystem(), target_->GetKey());

  target_->SetColumn(29, 5);
  TestSystemPlanner& system_planner = SystemPlanner();
  EXPECT_EQ(system_planner.DecoysForTarget(), 0);
  system_planner.SetTargetSystem(target_->GetKey());
  EXPECT_EQ(system_planner.DecoysForTarget(), 3);

  // Decoys counted at the staging system: available ones only.
  planner.SetStagingSystem(staging_->GetKey());
  for (AiCharacterRecord* record : members_) {
    ASSERT_EQ(planner.AddDecoy(record->GetKey()), 1);
    record->SetLocation(staging_->GetKey());
  }
  EXPECT_EQ(planner.CountDecoysAtStaging(), 2);
  members_[1]->AddFlags(AiCharacterRecord::kOnMission);
  EXPECT_EQ(planner.CountDecoysAtStaging(), 1);
  planner.SetFlag(AiMissionPlanner::kNoStrength, true);
  EXPECT_EQ(planner.TeamStrength(), 0);
}

TEST_F(AiMissionPlannerTest, ASystemPlannerReadsBackWhatItSaved) {
  TestSystemPlanner& planner = SystemPlanner();
  planner.SetLevel(4);
  Pass(planner);
  planner.NoteMission(ObjectKey::Make(0x54, 12));
  planner.SetFailureCount(2);
  const std::vector<uint8_t> saved = test::WrittenBytes([&](io::ostream& out) { return planner.Save(out); });

  TestSystemPlanner loaded;
  io::MemoryReader reader(saved);
  ASSERT_EQ(loaded.Load(reader.Stream()), 1);
  EXPECT_EQ(loaded.GetId(), planner.GetId());
  EXPECT_EQ(loaded.GetFlags(), planner.GetFlags());
  EXPECT_EQ(loaded.GetMission(), planner.GetMission());
  EXPECT_EQ(loaded.GetTarget(), target_->GetKey());
  EXPECT_EQ(loaded.GetStagingSystem(), staging_->GetKey());
  EXPECT_EQ(KeysOf(loaded.Team()), KeysOf(planner.Team()));
  EXPECT_EQ(loaded.GetFailureCount(), 2);
  EXPECT_EQ(loaded.GetSystemRecordId(), planner.GetSystemRecordId());
  EXPECT_EQ(loaded.GetLevel(), 4);
  EXPECT_EQ(loaded.GetSector(), sector_->GetKey());
  EXPECT_EQ(test::WrittenBytes([&](io::ostream& out) { return loaded.Save(out); }), saved);

  // Cut short anywhere, the form fails to load.
  for (std::size_t length : {std::size_t(0), std::size_t(8), saved.size() - 4}) {
    TestSystemPlanner cut;
    const std::vector<uint8_t> part(saved.begin(), saved.begin() + std::ptrdiff_t(length));
    io::MemoryReader short_reader(part);
    EXPECT_EQ(cut.Load(short_reader.Stream()), 0) << length;
  }
}

}  // namespace
}  // namespace qor
