// The lock transfer between missions and the move of an emptied object back under the SideRoot: posted the
// way the game posts them, made by the game's own event factory and run.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/object_registry.h"
#include "data/rules/rules_mgr.h"
#include "core/posting/event_posting.h"
#include "sim/object_change_events.h"
#include "support/event_pump.h"
#include "support/rules_world.h"
#include "support/synthetic_forces.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

using test::PostedEvent;
using test::RulesWorld;

constexpr uint32_t kSystem100 = 0x90000064u;

class LockAndRootEventsTest : public ::testing::Test {
 protected:
  LockAndRootEventsTest() {
    world_.world().FinishSetup();
    system_ = world_.AddSystem(kSystem100, 1);
    world_.world().ClearEvents();
  }

  // The type-queue events of the code posted so far, in posting order, taken from the world.
  std::vector<std::unique_ptr<EventBase>> Take(int32_t code) {
    std::vector<std::unique_ptr<EventBase>> taken;
    for (PostedEvent& posted : world_.world().Events()) {
      if (posted.delay_days < 0 && posted.event != nullptr && posted.event->TypeId() == code) {
        taken.push_back(std::move(posted.event));
      }
    }
    std::erase_if(world_.world().Events(), [](const PostedEvent& posted) { return posted.event == nullptr; });
    return taken;
  }

  // A mission (type 0x41) with the lock count and flag, under the system.
  GameObj* NewMission(int32_t count, int32_t locked) {
    GameObj* mission = world_.world().NewPlacedObject(0x41, system_, 1);
    if (mission == nullptr) return nullptr;
    mission->MutableData()->SetLockCount(count);
    mission->SetLocked(locked, ctx_);
    return mission;
  }

  static int32_t LockCount(const GameObj& object) {
    int32_t count = 0;
    object.GetLockCount(&count);
    return count;
  }

  // Posts the transfer for a role in the system and runs the event made for it.
  void Transfer(ObjectKey old_mission, ObjectKey new_mission) {
    GameObj* role = world_.world().NewPlacedObject(0x38, system_, 1);
    ASSERT_NE(role, nullptr);
    world_.world().ClearEvents();
    ASSERT_EQ(Post<LockTransferEvent>(role, old_mission, new_mission, ctx_), 1);
    std::vector<std::unique_ptr<EventBase>> events = Take(LockTransferEvent::kTypeId);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_NE(dynamic_cast<LockTransferEvent*>(events[0].get()), nullptr);
    EXPECT_EQ(events[0]->Execute(), 0);  // deleted after its one run
  }

  RulesWorld world_;
  System* system_ = nullptr;
  NotifyContext ctx_;
};

TEST_F(LockAndRootEventsTest, TheLockMovesWithTheRoleFromOneMissionToTheNext) {
  const struct {
    const char* what;
    int32_t old_count;
    int32_t new_count;
    int32_t old_count_after;
    int32_t old_locked_after;
    int32_t new_count_after;
    int32_t new_locked_after;
  } cases[] = {
      {"the last lock moves", 1, 0, 0, 0, 1, 1},
      {"the old mission keeps another role's lock", 2, 0, 1, 1, 1, 1},
      {"the new mission already held", 1, 3, 0, 0, 4, 1},
      // A count of -1 takes the lock without setting Locked.
      {"the new mission's count was -1", 1, -1, 0, 0, 0, 0},
      // A count already 0 is not taken below it.
      {"the old mission held no lock", 0, 0, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameObj* from = NewMission(c.old_count, c.old_count > 0 ? 1 : 0);
    GameObj* to = NewMission(c.new_count, c.new_count > 0 ? 1 : 0);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    Transfer(from->GetKey(), to->GetKey());
    EXPECT_EQ(LockCount(*from), c.old_count_after);
    EXPECT_EQ(from->GetLocked(), c.old_locked_after);
    EXPECT_EQ(LockCount(*to), c.new_count_after);
    EXPECT_EQ(to->GetLocked(), c.new_locked_after);
  }
}

TEST_F(LockAndRootEventsTest, OnlyMissionKeysTakeOrReleaseALock) {
  GameObj* mission = NewMission(1, 1);
  ASSERT_NE(mission, nullptr);
  // A role joining its first mission, and one leaving its last.
  Transfer(ObjectKey::Null(), mission->GetKey());
  EXPECT_EQ(LockCount(*mission), 2);
  Transfer(mission->GetKey(), ObjectKey::Null());
  EXPECT_EQ(LockCount(*mission), 1);
  EXPECT_EQ(mission->GetLocked(), 1);
  // The same mission on both sides: taken, then released.
  Transfer(mission->GetKey(), mission->GetKey());
  EXPECT_EQ(LockCount(*mission), 1);
  EXPECT_EQ(mission->GetLocked(), 1);
  // A key below the mission codes, and a mission key naming nothing, leave everything as it was.
  Fleet* fleet = world_.NewFleet(system_, 1);
  ASSERT_NE(fleet, nullptr);
  fleet->MutableData()->SetLockCount(1);
  Transfer(fleet->GetKey(), ObjectKey::Make(0x41, 0x7777));
  EXPECT_EQ(LockCount(*fleet), 1);
  EXPECT_EQ(LockCount(*mission), 1);
}

TEST_F(LockAndRootEventsTest, ADestroyedEmptyFleetGoesBackUnderTheSideRootOnce) {
  Fleet* fleet = world_.NewFleet(system_, 1);
  ASSERT_NE(fleet, nullptr);
  fleet->SetDestroyedReason(12, ctx_);
  world_.world().ClearEvents();
  ASSERT_EQ(RequestReparentIfEmpty(*fleet, ctx_), 1);
  std::vector<std::unique_ptr<EventBase>> events = Take(ReparentToRootEvent::kTypeId);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_NE(dynamic_cast<ReparentToRootEvent*>(events[0].get()), nullptr);
  std::unique_ptr<EventBase> again = events[0]->Clone();
  EXPECT_EQ(events[0]->Execute(), 0);
  EXPECT_EQ(fleet->GetParent(), world_.world().SideRoot());
  // The move is an ordinary parent change, told by its own event.
  EXPECT_EQ(Take(0x320).size(), 1u);
  // Posted twice: the second run finds it there already and changes nothing.
  EXPECT_EQ(again->Execute(), 0);
  EXPECT_EQ(fleet->GetParent(), world_.world().SideRoot());
  EXPECT_TRUE(Take(0x320).empty());
}

// The game's own change events ask for the move: the destroyed ship inside a destroyed fleet goes first,
// and its departure empties the fleet, which follows.
TEST_F(LockAndRootEventsTest, ChangeEventsSendEmptiedDestroyedObjectsBackUnderTheSideRoot) {
  Fleet* wreck = world_.NewFleet(system_, 1);
  ASSERT_NE(wreck, nullptr);
  GameObj* ship = world_.NewUnit(test::forces::kCruiser, wreck, 1);
  ASSERT_NE(ship, nullptr);
  world_.world().ClearEvents();
  test::EventPump pump;
  ASSERT_EQ(wreck->SetDestroyedReason(12, ctx_), 1);
  ASSERT_EQ(ship->GetDestroyed(), 1);
  for (int32_t i = 0; i < 1000 && pump.RunOne(); ++i) {
  }
  ASSERT_EQ(pump.TypeQueueSize(), 0u);
  GameObj* side_root = world_.world().SideRoot();
  EXPECT_EQ(ship->GetParent(), side_root);
  EXPECT_EQ(wreck->GetParent(), side_root);
  std::vector<ObjectKey> moved;
  for (const test::EventPump::Executed& run : pump.ExecutedEvents()) {
    if (run.code == ReparentToRootEvent::kTypeId) moved.push_back(run.key);
  }
  // The fleet asked while it still held the ship, so only the ship's departure sent it.
  EXPECT_EQ(moved, (std::vector<ObjectKey>{ship->GetKey(), wreck->GetKey()}));
}

TEST_F(LockAndRootEventsTest, NothingMovesWithoutTheObjectOrTheSideRoot) {
  Fleet* fleet = world_.NewFleet(system_, 1);
  ASSERT_NE(fleet, nullptr);
  GameObj* side_root = world_.world().SideRoot();
  const auto side_root_children = [side_root] {
    std::vector<ObjectKey> keys;
    if (const GameObjChildSet* children = side_root->GetChildSet()) {
      for (const auto& item : children->GetItems()) keys.push_back(item.second->GetKey());
    }
    return keys;
  };
  const std::vector<ObjectKey> before = side_root_children();
  world_.world().ClearEvents();
  // The event's queue deletes it whatever happens: only what it moved tells.
  const ObjectKey missing = ObjectKey::Make(type_code::kFleet, 0x7777);
  std::unique_ptr<ReparentToRootEvent> orphan = MakeEvent<ReparentToRootEvent>();
  ASSERT_NE(orphan, nullptr);
  orphan->SetTarget(missing);
  orphan->Execute();
  EXPECT_EQ(FindObject(missing), nullptr);
  EXPECT_EQ(side_root_children(), before);
  EXPECT_EQ(fleet->GetParent(), system_);
  EXPECT_TRUE(world_.world().Events().empty());

  world_.running_root().SetFixedObject(FixedObject::kSideRoot, nullptr);
  std::unique_ptr<ReparentToRootEvent> rootless = MakeEvent<ReparentToRootEvent>();
  ASSERT_NE(rootless, nullptr);
  rootless->SetTarget(fleet->GetKey());
  rootless->Execute();
  EXPECT_EQ(fleet->GetParent(), system_);
  EXPECT_EQ(side_root_children(), before);
  EXPECT_TRUE(world_.world().Events().empty());
  world_.running_root().SetFixedObject(FixedObject::kSideRoot, world_.world().SideRoot());
}

// The whole way of a destroyed mission whose last role leaves: the lock goes, the cleared Locked flag asks
// for the move, and the mission ends under the SideRoot.
TEST_F(LockAndRootEventsTest, AMissionReleasedByItsLastRoleReturnsUnderTheSideRoot) {
  GameObj* mission = NewMission(1, 1);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->GetParent(), system_);
  mission->SetDestroyedReason(12, ctx_);
  Transfer(mission->GetKey(), ObjectKey::Null());
  EXPECT_EQ(mission->GetLocked(), 0);
  std::vector<std::unique_ptr<EventBase>> unlocked = Take(0x316);
  ASSERT_EQ(unlocked.size(), 1u);
  unlocked[0]->Execute();
  std::vector<std::unique_ptr<EventBase>> moves = Take(ReparentToRootEvent::kTypeId);
  ASSERT_EQ(moves.size(), 1u);
  moves[0]->Execute();
  EXPECT_EQ(mission->GetParent(), world_.world().SideRoot());
}

}  // namespace
}  // namespace qor
