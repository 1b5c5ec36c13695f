// Tests of the loyalty event: its target check, its execution on the system and its saved form.
#include "world/events/loyalty_event.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "support/resolver_world.h"
#include "support/test_notify_context.h"
#include "world/fleet.h"
#include "world/system.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::ResolverWorld;
namespace rw = test::resolver_world;

using ::qor::test::kCtx;

// Builds an event with a target and a change but no context. The tests call Validate and Execute
// on it directly instead of posting it to a queue.
LoyaltyEvent373 EventFor(ObjectKey target, int32_t change) {
  LoyaltyEvent373 event;
  event.SetTarget(target);
  event.SetLoyaltyChange(change);
  return event;
}

TEST(LoyaltyEventTest, ExecutionShiftsTheSystemTowardSideOne) {
  ResolverWorld world;
  System* system = world.AddSystem(rw::kSystem100, 1, 40);
  ASSERT_NE(system, nullptr);
  // Both changes hit the same system, so they add up: 40 + 12 = 52, then 52 - 30 = 22. The loyalty
  // is therefore read afresh before each execution.
  for (const int32_t change : {12, -30}) {
    LoyaltyEvent373 event = EventFor(system->GetKey(), change);
    const int32_t before = system->GetLoyalty(1);
    EXPECT_EQ(event.Execute(), 0);  // the queue deletes it
    EXPECT_EQ(system->GetLoyalty(1), before + change);
  }
  // Loyalty stays within 0..100.
  LoyaltyEvent373 event = EventFor(system->GetKey(), -500);
  // From 22, a change of -500 would give -478, and the result is held at 0.
  event.Execute();
  EXPECT_EQ(system->GetLoyalty(1), 0);
}

TEST(LoyaltyEventTest, TheTargetMustBeALiveSystem) {
  ResolverWorld world;
  System* system = world.AddSystem(rw::kSystem100, 1, 40);
  ASSERT_NE(system, nullptr);
  CheckResult result;

  LoyaltyEvent373 live = EventFor(system->GetKey(), 5);
  // The return value says whether the target could be checked at all, and the verdict goes into
  // the result. A refusal therefore still answers 1.
  EXPECT_EQ(live.Validate(&result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(live.ValidateForExecution(&result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());

  // System 101 was never added to this world, so its key is well formed but leads to nothing.
  LoyaltyEvent373 missing = EventFor(rw::kSystem101, 5);
  EXPECT_EQ(missing.Validate(&result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
  // Execute answers 0 for a missing target just as it does after a successful change, so the
  // answer does not tell the two apart.
  EXPECT_EQ(missing.Execute(), 0);

  // A key of another class cannot be checked at all.
  Fleet* fleet = world.AddFleet(system, 1);
  ASSERT_NE(fleet, nullptr);
  LoyaltyEvent373 foreign = EventFor(fleet->GetKey(), 5);
  EXPECT_EQ(foreign.Validate(&result), 0);

  system->Destroy(15, kCtx);
  // The same event was accepted above. The target is looked up again on each check, and a
  // destroyed system gets the same verdict as one that never existed.
  EXPECT_EQ(live.Validate(&result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
  const int32_t before = system->GetLoyalty(1);
  EXPECT_EQ(live.Execute(), 0);
  EXPECT_EQ(system->GetLoyalty(1), before);
}

TEST(LoyaltyEventTest, SavedFormChecksumAndCloneKeepEveryField) {
  // No world exists in this test: saving, loading and cloning work on the key alone and need no
  // live target.
  LoyaltyEvent373 event = EventFor(ObjectKey::Make(0x90, 100), -9);
  NotifyContext ctx;
  ctx.causeSerial = 77;
  ctx.causeCode = 550;
  event.SetContext(ctx);
  EXPECT_EQ(event.TypeId(), 0x373);
  EXPECT_EQ(event.Priority(), 256);

  io::MemoryWriter writer(256);
  event.Save(writer);
  LoyaltyEvent373 loaded;
  io::MemoryReader reader(writer.GetBytes());
  loaded.Load(reader);
  // Load must read exactly the bytes that Save wrote. A field added to one of them alone would
  // show up here.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.GetTarget(), event.GetTarget());
  EXPECT_EQ(loaded.GetLoyaltyChange(), -9);
  EXPECT_EQ(loaded.GetContext().causeSerial, 77);
  EXPECT_EQ(loaded.GetStatus(), 1u);

  Crc32 a;
  Crc32 b;
  event.Checksum(a);
  loaded.Checksum(b);
  EXPECT_EQ(a.Value(), b.Value());
  // Just the sign differs from the saved value, and that must already change the checksum.
  loaded.SetLoyaltyChange(9);
  Crc32 c;
  loaded.Checksum(c);
  EXPECT_NE(a.Value(), c.Value());

  const std::unique_ptr<EventBase> copy = event.Clone();
  // The type is asserted before the static_cast below, which does no check of its own.
  ASSERT_EQ(copy->TypeId(), 0x373);
  EXPECT_EQ(static_cast<LoyaltyEvent373&>(*copy).GetLoyaltyChange(), -9);
}

TEST(LoyaltyEventTest, TheFactoryBuildsItByItsCode) {
  test::RegisterTestClasses();
  const std::unique_ptr<EventBase> event = CreateEvent(0x373);
  ASSERT_NE(event, nullptr);
  // The code is checked before the event is cast to its concrete class. A newly built event
  // carries a loyalty change of 0.
  EXPECT_EQ(event->TypeId(), 0x373);
  EXPECT_EQ(static_cast<LoyaltyEvent373&>(*event).GetLoyaltyChange(), 0);
}

}  // namespace
}  // namespace qor
