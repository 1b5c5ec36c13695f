// The mission events and timer kinds as classes: what the factory makes, their checks and saved form, what
// they do without a manager or a mission, and the manager's timers on a manager that has them.
#include "missions/mission_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/posting/event_posting.h"
#include "missions/mission.h"
#include "support/plain_mission.h"
#include "support/made_timer.h"
#include "support/rank_classes.h"
#include "support/test_notify_context.h"
#include "support/world_builder.h"

namespace qor {
namespace {

using ::qor::test::kCtx;
using test::PlainMission;
using test::TimerFor;

std::vector<uint8_t> Saved(const EventBase& event) {
  io::MemoryWriter writer(1 << 10);
  EXPECT_EQ(event.Save(writer), 1);
  return writer.TakeBytes();
}

TEST(MissionEventsTest, ThePhaseEventsAreSourceEventsOfTheirPriorityThatAcceptEveryCheck) {
  test::RegisterTestClasses();
  const struct {
    int32_t code;
    int32_t priority;
  } kinds[] = {{MissionMgrEvent30c::kTypeId, 780}, {MissionMgrEvent30d::kTypeId, 342}};
  EXPECT_EQ(MissionMgrEvent30c::kTypeId, 0x30C);
  EXPECT_EQ(MissionMgrEvent30d::kTypeId, 0x30D);
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.code);
    std::unique_ptr<EventBase> event = CreateEvent(kind.code);
    auto* source = dynamic_cast<SourceEvent*>(event.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->TypeId(), kind.code);
    EXPECT_EQ(source->Priority(), kind.priority);
    CheckResult result = CheckResult::General(7);
    EXPECT_EQ(source->Validate(&result), 1);
    EXPECT_TRUE(result.IsAccepted());
    result = CheckResult::General(7);
    EXPECT_EQ(source->ValidateForExecution(&result), 1);
    EXPECT_TRUE(result.IsAccepted());

    // The saved form and the clone carry the SourceEvent fields and nothing more.
    source->SetTarget(ObjectKey(0x7F000009u));
    source->SetParentKey(ObjectKey(0xF8000006u));
    source->SetValues(8, 9);
    NotifyContext ctx;
    ctx.causeSerial = 41;
    source->SetContext(ctx);
    const std::vector<uint8_t> bytes = Saved(*source);
    std::unique_ptr<EventBase> loaded = CreateEvent(kind.code);
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded->Load(reader), 1);
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(Saved(*loaded), bytes);
    EXPECT_EQ(Saved(*source->Clone()), bytes);
    // A source event of another code writes the same bytes: the kind adds no field.
    std::unique_ptr<EventBase> other = CreateEvent(kind.code == 0x30C ? 0x30D : 0x30C);
    io::MemoryReader again(bytes);
    ASSERT_EQ(other->Load(again), 1);
    EXPECT_EQ(Saved(*other), bytes);
  }
}

TEST(MissionEventsTest, TheTimerKindsFollowTheirOwnersTypeRanges) {
  test::RegisterTestClasses();
  const struct {
    int32_t code;
    TypeCodeRange owners;
  } kinds[] = {{0x38B, {0x40, 0x80}}, {0x38C, {0x40, 0x80}}, {0x392, {0xF8, 0xF9}}, {0x393, {0xF8, 0xF9}}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.code);
    std::unique_ptr<EventBase> event = CreateEvent(kind.code);
    auto* timer = dynamic_cast<OwnedTimerEvent*>(event.get());
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->TypeId(), kind.code);
    EXPECT_EQ(timer->TargetTypeRange().lo, kind.owners.lo);
    EXPECT_EQ(timer->TargetTypeRange().hi, kind.owners.hi);
    // A Side is no owner of any of them.
    timer->SetTarget(lookup_key::kAllianceSide);
    CheckResult result;
    EXPECT_EQ(timer->Validate(&result), 0);
    EXPECT_EQ(result, CheckResult::General(0x17));
    EXPECT_EQ(timer->TimerSpecOf(), nullptr);
    EXPECT_EQ(timer->Execute(), 0);
  }
}

// A side-1 mission of the test kind in a world without a running game: no mission manager.
class MissionEventWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.world().FinishSetup();
    mission_ = static_cast<Mission*>(
        test::PlaceNewObject(std::make_unique<PlainMission>(), world_.world().GameRoot(), 1));
    ASSERT_NE(mission_, nullptr);
  }

  template <class Kind>
  std::unique_ptr<Kind> EventFor(ObjectKey target, int32_t old_value, int32_t new_value) {
    std::unique_ptr<Kind> event = MakeEvent<Kind>();
    event->SetTarget(target);
    event->SetValues(old_value, new_value);
    return event;
  }

  test::WorldBuilder world_;
  Mission* mission_ = nullptr;
};

TEST_F(MissionEventWorldTest, WithoutAManagerOrAMissionThePhaseEventsChangeNothing) {
  ASSERT_EQ(GetMissionMgr(), nullptr);
  ASSERT_EQ(mission_->SetPhase(3, kCtx), 1);
  ASSERT_EQ(mission_->SetReadyForNextPhase(1, kCtx), 1);
  EXPECT_EQ(EventFor<MissionMgrEvent30c>(mission_->GetKey(), 0, 1)->Execute(), 0);
  EXPECT_EQ(EventFor<MissionMgrEvent30d>(mission_->GetKey(), 2, 3)->Execute(), 0);
  EXPECT_EQ(mission_->GetPhase(), 3);
  EXPECT_EQ(mission_->GetReadyForNextPhase(), 1);
}

TEST_F(MissionEventWorldTest, ThePhaseStepTakesOnlyAReadyMissionAndSendsAConcludedOneToEleven) {
  // Not ready: nothing.
  ASSERT_EQ(mission_->SetPhase(5, kCtx), 1);
  EXPECT_EQ(mission_->StepPhase(kCtx), 1);
  EXPECT_EQ(mission_->GetPhase(), 5);
  // Ready: the next phase, readiness cleared.
  ASSERT_EQ(mission_->SetReadyForNextPhase(1, kCtx), 1);
  EXPECT_EQ(mission_->StepPhase(kCtx), 1);
  EXPECT_EQ(mission_->GetPhase(), 6);
  EXPECT_EQ(mission_->GetReadyForNextPhase(), 0);
  // Eleven stays eleven.
  ASSERT_EQ(mission_->SetPhase(11, kCtx), 1);
  ASSERT_EQ(mission_->SetReadyForNextPhase(1, kCtx), 1);
  EXPECT_EQ(mission_->StepPhase(kCtx), 1);
  EXPECT_EQ(mission_->GetPhase(), 11);
  // Concluded: eleven from any phase, ready or not; entering eleven leaves the last phase as it was.
  ASSERT_EQ(mission_->SetPhase(3, kCtx), 1);
  ASSERT_EQ(mission_->SetCompletionStatus(5, kCtx), 1);
  EXPECT_EQ(mission_->StepPhase(kCtx), 1);
  EXPECT_EQ(mission_->GetPhase(), 11);
  EXPECT_EQ(mission_->GetLastPhase(), 3);
}

TEST_F(MissionEventWorldTest, TheTimerStepsActOnlyInTheirOwnPhase) {
  // Without a team the phases' checks would end the mission; an implied team keeps it going.
  ASSERT_EQ(mission_->SetImpliedTeam(1, kCtx), 1);
  const struct {
    int32_t phase;
    int32_t readied;  // the phase timer's step
    int32_t destroyed;  // the removal timer's step
  } cases[] = {{7, 0, 0}, {8, 1, 0}, {9, 0, 0}, {10, 0, 0}, {11, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    ASSERT_EQ(mission_->SetPhase(c.phase, kCtx), 1);
    ASSERT_EQ(mission_->SetReadyForNextPhase(0, kCtx), 1);
    EXPECT_EQ(mission_->ReadyIfWaiting(kCtx), c.readied);
    EXPECT_EQ(mission_->GetReadyForNextPhase(), c.readied);
    EXPECT_EQ(mission_->DestroyIfFinished(kCtx), c.destroyed);
    EXPECT_EQ(mission_->GetDestroyed(), c.destroyed);
  }
  EXPECT_EQ(mission_->GetDestroyedReason(), kDestroyedScrapped);
}

}  // namespace
}  // namespace qor
