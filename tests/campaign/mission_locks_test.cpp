// Missions in a running campaign: the locks that members and objectives hold move through the game
// manager's queues and the campaign's validation counts them; a mission left empty is removed only once it
// has concluded.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "core/base/object_key.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/change_events.h"
#include "core/tables/dat_record.h"
#include "missions/mission.h"
#include "support/plain_mission.h"
#include "support/event_pump.h"
#include "support/synthetic_campaign.h"
#include "support/type_record_builder.h"
#include "support/world_builder.h"
#include "world/role.h"

namespace qor {
namespace {

using test::EventPump;
using test::PlainMission;

constexpr TypeKey kPlainKind = TypeKey::Make(PlainMission::kTypeCode, 1);

int32_t LockCount(const GameObj& object) {
  int32_t count = 0;
  object.GetLockCount(&count);
  return count;
}

// How many of the role's side views name the mission: each holds one lock on it.
int32_t ViewsNaming(const Role& role, ObjectKey mission) {
  int32_t views = 0;
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
    const auto* view = dynamic_cast<const Role*>(role.GetView(side));
    if (view != nullptr && view->GetMissionKey() == mission) ++views;
  }
  return views;
}

// A new game of the synthetic campaign, its first day run through the game manager's queues, and missions
// of the test kind under the mission manager.
class MissionLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(campaign_.ok()) << campaign_.failure();
    ASSERT_EQ(campaign_.NewGame(GameSettings(1, 0, 7, 4711)), 1);
    pump_.RunDay();
    ASSERT_EQ(campaign_.root()->Validate(), 1);
    // Aimed at anything: the checks the member changes run accept every objective.
    kind_ = test::MakeTypeRecord(0x40, 0x80, kPlainKind,
                                 {{mission_word::kOwnSideObjective, 1},
                                  {mission_word::kNeutralObjective, 1},
                                  {mission_word::kOpposingObjective, 1}});
    ASSERT_NE(kind_, nullptr);
    FindTwoSideOneRoles();
  }

  Mission* NewMission() {
    auto made = std::make_unique<PlainMission>();
    if (!made->SetTypeRecord(kind_.get())) return nullptr;
    return static_cast<Mission*>(test::PlaceNewObject(std::move(made), GetMissionMgr(), 1));
  }

  // A mission that runs on without a team, aimed at a system away from the roles, so that the check each
  // departure runs finds what it needs and lets it go on.
  void KeepRunning(Mission* mission) {
    ObjectKey here = ObjectKey::Null();
    ASSERT_EQ(first_->GetLocationKey(&here), 1);
    GameObj* system = FirstSystem<GameObj>();
    while (system != nullptr && system->GetKey() == here) {
      system = NextObjectInTypeRange<GameObj>(system, lookup_range::kSystem, 1);
    }
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(mission->SetImpliedTeam(1, ctx_), 1);
    ASSERT_EQ(mission->SetObjectiveKey(system->GetKey(), ctx_), 1);
    ASSERT_EQ(mission->SetTargetKey(system->GetKey(), ctx_), 1);
  }

  // Two free side-1 roles at one place.
  void FindTwoSideOneRoles() {
    std::map<ObjectKey, std::vector<Role*>> by_place;
    for (Role* role = FirstRole(); role != nullptr; role = NextObjectInTypeRange<Role>(role, lookup_range::kRole, 1)) {
      ObjectKey place = ObjectKey::Null();
      if (role->GetControlKind() != 1 || !role->GetExisting() || role->GetOnMission() || role->IsCaptured() ||
          !role->GetLocationKey(&place) || !place.IsValid()) {
        continue;
      }
      std::vector<Role*>& here = by_place[place];
      here.push_back(role);
      if (here.size() == 2) {
        first_ = here[0];
        second_ = here[1];
        return;
      }
    }
    FAIL() << "no two free side-1 roles at one place";
  }

  // Runs what the changes posted.
  void RunEvents() {
    for (int32_t i = 0; i < 10000 && pump_.TypeQueueSize() > 0 && pump_.RunOne(); ++i) {
    }
    ASSERT_EQ(pump_.TypeQueueSize(), 0u);
  }

  int32_t LockTransfersRun() const {
    int32_t count = 0;
    for (const EventPump::Executed& run : pump_.ExecutedEvents()) count += run.code == LockTransferEvent::kTypeId;
    return count;
  }

  // Destroyed after the campaign: its missions keep a pointer to it until then.
  std::unique_ptr<DatRecord> kind_;
  test::SharedDataCampaign campaign_;
  EventPump pump_{campaign_.campaign()};
  Role* first_ = nullptr;
  Role* second_ = nullptr;
  const NotifyContext ctx_{};
};

TEST_F(MissionLocksTest, ARoleChangingMissionMovesItsLockAndTheCampaignCountsEveryLock) {
  Mission* from = NewMission();
  Mission* to = NewMission();
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  ASSERT_NO_FATAL_FAILURE(KeepRunning(from));
  ASSERT_EQ(from->AddMember(first_->GetKey(), 0, ctx_), 1);
  ASSERT_EQ(from->AddMember(second_->GetKey(), 1, ctx_), 1);
  const int32_t first_views = ViewsNaming(*first_, from->GetKey());
  const int32_t second_views = ViewsNaming(*second_, from->GetKey());
  ASSERT_GT(first_views, 0);
  // Until the transfers have run, the members' views hold locks the mission does not count yet.
  EXPECT_EQ(LockCount(*from), 0);
  EXPECT_EQ(campaign_.root()->Validate(), 0);
  RunEvents();
  EXPECT_EQ(LockCount(*from), first_views + second_views);
  EXPECT_EQ(from->GetLocked(), 1);
  EXPECT_EQ(campaign_.root()->Validate(), 1);

  // The first role moves on to the other mission.
  const int32_t transfers_before = LockTransfersRun();
  ASSERT_EQ(from->RemoveMember(first_->GetKey(), 1, ctx_), 1);
  ASSERT_EQ(to->AddMember(first_->GetKey(), 0, ctx_), 1);
  RunEvents();
  EXPECT_EQ(LockTransfersRun() - transfers_before, 2 * first_views);
  EXPECT_EQ(LockCount(*from), second_views);
  EXPECT_EQ(LockCount(*to), ViewsNaming(*first_, to->GetKey()));
  EXPECT_EQ(to->GetLocked(), 1);
  EXPECT_EQ(campaign_.root()->Validate(), 1);

  // The objective's lock is the mission master's: counted as long as the mission aims at it.
  ObjectKey where = ObjectKey::Null();
  ASSERT_EQ(first_->GetLocationKey(&where), 1);
  GameObj* place = FindObject(where);
  ASSERT_NE(place, nullptr);
  const int32_t before = LockCount(*place);
  ASSERT_EQ(to->SetObjectiveKey(place->GetKey(), ctx_), 1);
  EXPECT_EQ(LockCount(*place), before + 1);
  EXPECT_EQ(campaign_.root()->Validate(), 1);
  // A lock nobody holds makes the campaign invalid.
  ASSERT_EQ(place->AddLock(ctx_), 1);
  EXPECT_EQ(campaign_.root()->Validate(), 0);
  ASSERT_EQ(place->ReleaseLock(ctx_), 1);
  EXPECT_EQ(campaign_.root()->Validate(), 1);
}

TEST_F(MissionLocksTest, OnlyAConcludedMissionLeftEmptyIsScheduledForRemoval) {
  Mission* running = NewMission();
  Mission* concluded = NewMission();
  ASSERT_NE(running, nullptr);
  ASSERT_NE(concluded, nullptr);
  ASSERT_NO_FATAL_FAILURE(KeepRunning(running));
  ASSERT_EQ(running->AddMember(first_->GetKey(), 0, ctx_), 1);
  ASSERT_EQ(concluded->AddMember(second_->GetKey(), 0, ctx_), 1);
  RunEvents();
  // Concluding with a member still aboard schedules nothing yet.
  ASSERT_EQ(concluded->Finish(1, ctx_), 1);
  EXPECT_EQ(concluded->MutableMissionData()->GetRemovalTimer()->IsActive(), 0);

  ASSERT_EQ(running->RemoveMember(first_->GetKey(), 0, ctx_), 1);
  // The concluded mission's member leaves at its break-up: the manager takes it off.
  pump_.RunDay();
  EXPECT_EQ(concluded->IsMember(second_->GetKey()), 0);
  EXPECT_EQ(running->CountPersonMembers(), 0);
  EXPECT_EQ(running->MutableMissionData()->GetRemovalTimer()->IsActive(), 0);
  EXPECT_EQ(concluded->MutableMissionData()->GetRemovalTimer()->IsActive(), 1);
  // Both let go of their members' locks.
  EXPECT_EQ(LockCount(*running), 0);
  EXPECT_EQ(LockCount(*concluded), 0);
  EXPECT_EQ(campaign_.root()->Validate(), 1);

  // A mission that concludes once it is already empty is scheduled then.
  ASSERT_EQ(running->Finish(4, ctx_), 1);
  EXPECT_EQ(running->MutableMissionData()->GetRemovalTimer()->IsActive(), 1);
}

TEST_F(MissionLocksTest, AConcludedMissionIsRemovedOneDayAfterItsLastMemberLeaves) {
  Mission* mission = NewMission();
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->AddMember(first_->GetKey(), 0, ctx_), 1);
  RunEvents();
  ASSERT_EQ(mission->Finish(1, ctx_), 1);
  // Concluding steps the mission straight to its break-up, where the manager takes its member off.
  EXPECT_EQ(mission->GetPhase(), 11);
  RunEvents();
  ASSERT_EQ(mission->IsMember(first_->GetKey()), 0);
  EXPECT_EQ(mission->GetMissionMemberFinishedMissionSelectList(), test::MemberList({first_}));
  const int32_t left_on = pump_.Day();
  pump_.RunDay();
  EXPECT_EQ(mission->GetDestroyed(), 0) << "still there on the day its last member left";
  pump_.RunUntilDay(left_on + 2);
  EXPECT_EQ(mission->GetDestroyed(), 1);
  EXPECT_EQ(mission->GetDestroyedReason(), kDestroyedScrapped);
}

}  // namespace
}  // namespace qor
