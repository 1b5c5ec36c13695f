// The object-change events against real galaxy objects: the listeners the running game connects them to.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/object_registry.h"
#include "sim/object_change_events.h"
#include "sim/object_change_events_listeners.h"
#include "sim/campaign_game.h"
#include "support/synthetic_character_mgr.h"
#include "support/synthetic_galaxy.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {
namespace {

using test::SyntheticGalaxy;

// Each test builds a small synthetic world, puts an object into a known state, then hand-makes one
// value-change event and executes it directly. The object's own setters run first, and in several
// tests an assertion confirms that the watched result has not yet appeared, so a later change can
// be credited to the event. Results are read back from the system, shipyard queue, character or
// manager concerned, except for the blockade test, which swaps in a recording listener. The galaxy
// tests share one fixture, while the character manager tests build their own world and choose
// whether a root is running.
constexpr uint32_t kObjectChangeEventsWorldSystem100 = 0x90000064u;

// The value event of the code for the target, with the keys the poster would have recorded.
std::unique_ptr<SourceEvent> ValueEvent(int32_t code, const GameObj& target, int32_t old_value,
                                        int32_t new_value) {
  // The result is null when the code yields no event or one that is not a SourceEvent. In that
  // case the first pointer still owns the event and frees it on return; ownership is released only
  // after the cast has succeeded, so exactly one pointer ever deletes it.
  std::unique_ptr<EventBase> event = CreateEvent(code);
  auto* source = dynamic_cast<SourceEvent*>(event.get());
  if (source == nullptr) return nullptr;
  event.release();
  source->SetTarget(target.GetKey());
  ObjectKey parent;
  // Parent and location are read from the target at the time of the call, so the target must
  // already be placed where the event should report it.
  target.StoreParentKey(&parent);
  source->SetParentKey(parent);
  source->SetLocationKey(GetObjectLocationKey(&target));
  source->SetValues(old_value, new_value);
  return std::unique_ptr<SourceEvent>(source);
}

class ObjectChangeEventsWorldTest : public ::testing::Test {
 protected:
  ObjectChangeEventsWorldTest() {
    std::vector<test::GalaxySystemRecord> systems = test::DefaultGalaxySystems();
    // These four extra records match the four blockade cases, which add systems 102 to 105 one at
    // a time.
    for (uint32_t id = 102; id <= 105; ++id)
      systems.push_back({0x90, id, 11, 1, static_cast<int16_t>(id), 5});
    galaxy_ = std::make_unique<SyntheticGalaxy>(test::DefaultGalaxySectors(), systems);
    // A fatal assertion cannot be used in a constructor, so failures here do not stop the setup;
    // tests that use system_ check it for null first.
    EXPECT_EQ(galaxy_->LoadRules(test::RulesTablesBuilder()), 1);
    system_ = galaxy_->AddSystem(kObjectChangeEventsWorldSystem100, 1);
  }

  std::unique_ptr<SyntheticGalaxy> galaxy_;
  System* system_ = nullptr;
  NotifyContext ctx_;
};

TEST_F(ObjectChangeEventsWorldTest, BattleManagementRecomputesTheSystemsBattleFlags) {
  ASSERT_NE(system_, nullptr);
  // A Usable fleet of each side: each holds a settled ship.
  for (int32_t side : {1, 2}) {
    // The ship goes into the fleet before RecomputeUsable, since the fleet's Usable flag is worked
    // out from what it holds.
    GameObj* fleet = galaxy_->world().NewPlacedObject(0x08, system_, side);
    ASSERT_NE(galaxy_->world().NewPlacedObject(0x14, fleet, side), nullptr);
    ASSERT_EQ(fleet->RecomputeUsable(ctx_), 1);
    ASSERT_EQ(fleet->GetUsable(), 1);
  }
  // Both sides are already present and usable, yet the flag is still 0, so the 1 seen at the end
  // comes from the event.
  ASSERT_EQ(system_->GetBattlePending(), 0);
  // A cleared request changes nothing; a set one brings the flags up to date.
  EXPECT_EQ(ValueEvent(0x311, *system_, 1, 0)->Execute(), 0);
  EXPECT_EQ(system_->GetBattlePending(), 0);
  EXPECT_EQ(ValueEvent(0x311, *system_, 0, 1)->Execute(), 0);
  EXPECT_EQ(system_->GetBattlePending(), 1);
}

TEST_F(ObjectChangeEventsWorldTest, AProductComesAndGoesFromItsBuildersQueue) {
  ASSERT_NE(system_, nullptr);
  ManuMgr* shipyard = system_->FindManuMgr(0);
  ASSERT_NE(shipyard, nullptr);
  // Being built: Created, not yet Completed, its BuilderKey the shipyard.
  GameObj* hull = galaxy_->world().NewObject(0x14, 1);
  ASSERT_NE(hull, nullptr);
  // The hull's parent is the system, not the shipyard; the builder key set next is what ties it to
  // the queue.
  ASSERT_EQ(hull->SetParent(system_, ctx_), 1);
  ASSERT_EQ(hull->SetBuilderKey(shipyard->GetKey(), ctx_), 1);
  ASSERT_EQ(hull->SetCreated(1, ctx_), 1);
  // Setting Created does not by itself enqueue the hull; the 0x300 event below does.
  ASSERT_EQ(shipyard->QueueHasKey(hull->GetKey()), 0);

  ValueEvent(0x300, *hull, 0, 1)->Execute();
  EXPECT_EQ(shipyard->QueueHasKey(hull->GetKey()), 1);

  ASSERT_EQ(hull->SetCompleted(1, ctx_), 1);
  ValueEvent(0x308, *hull, 0, 1)->Execute();
  EXPECT_EQ(shipyard->QueueHasKey(hull->GetKey()), 0);
}

// Only the battle balance is watched; everything else goes to the game's own listeners.
class BalanceRecorder : public ChangeListeners {
 public:
  // Keeps the system's key rather than a reference, and records the arguments in the order
  // received so that the test can tell the two loss values apart.
  int32_t ApplyBattleBalanceEffect(GameObj& system, int32_t side, int32_t value1, int32_t value2,
                                   const NotifyContext&) override {
    calls.push_back({system.GetKey(), side, value1, value2});
    return 1;
  }
  struct Call {
    ObjectKey system;
    int32_t side;
    int32_t value1;
    int32_t value2;
  };
  std::vector<Call> calls;
};

TEST_F(ObjectChangeEventsWorldTest, AnEndedBlockadeSwingsTowardTheSideThatHeldIt) {
  struct Case {
    const char* label;
    int32_t controller;
    int32_t blockader;
    bool destroyed;
    int32_t side;
  };
  // While the system stands, the expected side is its controller: controller 2 with blockader 1
  // gives 2. Once destroyed, it is the blockader: controller 1 with blockader 2 gives 2.
  const Case kCases[] = {
      {"the blockader holds the system", 1, 1, false, 1},
      {"the blockader lost the system", 2, 1, false, 2},
      {"the other side lost the system", 1, 2, false, 1},
      {"a destroyed system keeps the blockader", 1, 2, true, 2},
  };
  BalanceRecorder recorder;
  SetChangeListeners(CurrentCampaign(), &recorder);
  uint32_t id = 101;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The increment comes before use, so the first case gets id 102 and the last 105.
    System* system = galaxy_->AddSystem(0x90000000u | ++id, c.controller);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetBlockadingSide(c.blockader), 1);
    // The losses differ, 4 against 9, so passing the two sides' totals in the wrong order would
    // fail the checks below.
    ASSERT_EQ(system->SetBlockadeLosses(1, 4), 1);
    ASSERT_EQ(system->SetBlockadeLosses(2, 9), 1);
    if (c.destroyed) system->Destroy(20, ctx_);
    // Drops anything recorded during setup, so the count of one covers the event alone.
    recorder.calls.clear();
    ValueEvent(0x305, *system, 1, 0)->Execute();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].system, system->GetKey());
    EXPECT_EQ(recorder.calls[0].side, c.side);
    EXPECT_EQ(recorder.calls[0].value1, system->GetBlockadeLossTotal(1));
    EXPECT_EQ(recorder.calls[0].value2, system->GetBlockadeLossTotal(2));
  }
  // A blockade that begins has no balance to settle.
  recorder.calls.clear();
  ValueEvent(0x305, *system_, 0, 1)->Execute();
  EXPECT_TRUE(recorder.calls.empty());
  SetChangeListeners(CurrentCampaign(), nullptr);
}

// ---- the character manager's listeners, reached through the running root's fixed objects ----

TEST(ObjectChangeEventsCharacterMgrTest, AnEscapeAttemptOnACaptiveIsResolvedByTheRunningManager) {
  struct Case {
    const char* label;
    bool running_manager;
    int32_t attempt;
    int32_t state;
  };
  // The first and last cases differ only in whether the root runs, which shows that the escape
  // depends on the running manager.
  const Case kCases[] = {
      {"an attempt lets the unguarded captive escape", true, 1, kStateEscaped},
      {"a cleared attempt leaves it held", true, 0, kStateCaptured},
      {"without a running manager nothing resolves it", false, 1, kStateCaptured},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    test::CharacterMgrWorld w;
    // The commander's Enhanced combat 60 and espionage 36 make the key 96 when nobody guards him.
    w.rules().SetIntTable(44, {{95, 0}, {96, 100}, {97, 0}});
    // The table entry for 96 is 100 while 95 and 97 hold 0, so a key that is off by one would not
    // find the 100.
    ASSERT_EQ(w.ApplyRules(), 1);
    if (c.running_manager) w.RunRoot();
    System* seat = w.AddSystem(test::mgr_cast::kSeat, 2);
    ASSERT_NE(seat, nullptr);
    Character* captive = w.AddCharacter(test::mgr_cast::kCommander, seat);
    ASSERT_NE(captive, nullptr);
    ASSERT_EQ(captive->SetState(kStateCaptured, test::kCtx), 1);

    // The old value is the opposite of the new one, so both kinds of case describe a real change:
    // 0 to 1 for an attempt, 1 to 0 for a cleared one.
    ValueEvent(0x317, *captive, 1 - c.attempt, c.attempt)->Execute();
    EXPECT_EQ(captive->GetState(), c.state);
  }
}

TEST(ObjectChangeEventsCharacterMgrTest, TheRegentBecomingUsableAtTheSeatGivesItsPower) {
  test::CharacterMgrWorld w;
  w.RunRoot();
  System* seat = w.AddSystem(test::mgr_cast::kSeat, 2);
  ASSERT_NE(seat, nullptr);
  Character* regent = w.AddCharacter(test::mgr_cast::kRegent, seat);
  ASSERT_NE(regent, nullptr);
  ASSERT_EQ(regent->GetUsable(), 1);
  // The regent is already usable at the seat, but the manager has not granted the power; only
  // executing the event brings it to 1.
  ASSERT_EQ(w.manager().GetSeatOfPower(), 0);

  ValueEvent(0x301, *regent, 0, 1)->Execute();
  EXPECT_EQ(w.manager().GetSeatOfPower(), 1);
}

}  // namespace
}  // namespace qor
