// Tests of the side's material flow: mines feed refineries, refineries feed manufacturing, waiting lines.
#include <gtest/gtest.h>

#include <memory>

#include "core/host_hooks.h"
#include "sim/event_base.h"
#include "support/synthetic_facilities.h"
#include "support/test_game_obj.h"
#include "world/proc_facility.h"
#include "world/side.h"

namespace qor {
namespace {

using test::FacilitiesFixture;
namespace facilities = test::facilities;

const NotifyContext kCtx;

// Builds the event for both queue codes. It carries the code it was made for, which lets
// `CountPosted` tell refinery events from manufacturing ones by `TypeId`.
std::unique_ptr<EventBase> MakeQueueEvent(int32_t code) { return std::make_unique<test::TestSourceEvent>(code); }

// Gives each test one side and one system in a fresh facilities world. The world starts in set-up,
// so a test that needs facilities to wait for material calls `FinishSetup` first.
class SideFlowTest : public ::testing::Test {
 protected:
  SideFlowTest() {
    RegisterEventFactory(kRefineryQueueEventCode, &MakeQueueEvent);
    RegisterEventFactory(kManufacturerQueueEventCode, &MakeQueueEvent);
    // The side, the system and the facilities from `New` are all made with side number 1, so they
    // belong together. The world takes over the `Side`, and `side_` only points at it.
    side_ = fixture_.world().InitializeNewOf(std::make_unique<Side>(), 1);
    system_ = fixture_.NewSystem(1);
  }

  ProcFacil* New(TypeKey type) { return static_cast<ProcFacil*>(fixture_.NewFacility(type, system_, 1)); }
  // A waiting facility of the type, with the set-up finished.
  ProcFacil* NewWaiting(TypeKey type) {
    ProcFacil* facility = New(type);
    EXPECT_EQ(facility->Wake(kCtx), 1);
    EXPECT_EQ(facility->GetProcFacilState(), kProcFacilWaiting);
    return facility;
  }
  // A mine that has finished its point and is ready to deliver it.
  ProcFacil* NewDoneMine() {
    // Takes the mine through its whole cycle: waiting, started by the side, then done once its
    // timer fires. The timer is fired by hand, so no game time has to pass.
    ProcFacil* mine = NewWaiting(facilities::kMine);
    EXPECT_EQ(side_->StartMine(mine, kCtx), 1);
    EXPECT_EQ(mine->OnTimerFired(kCtx), 1);
    EXPECT_EQ(mine->GetProcFacilState(), kProcFacilDone);
    return mine;
  }
  // Counts the queue events posted since the last `ClearEvents`. Entries with a delay of zero or
  // more are skipped, and each counted event must be addressed to this side.
  int32_t CountPosted(int32_t code) {
    int32_t count = 0;
    for (const test::PostedEvent& posted : fixture_.world().Events()) {
      if (posted.delay_days < 0 && posted.event->TypeId() == code) {
        EXPECT_EQ(posted.event->GetTarget(), side_->GetKey());
        ++count;
      }
    }
    return count;
  }

  FacilitiesFixture fixture_;
  Side* side_ = nullptr;
  GameObj* system_ = nullptr;
};

TEST_F(SideFlowTest, WaitingRefineryStartsOnFirstDeliveryThroughOneEvent) {
  fixture_.FinishSetup();
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  // With no raw material in stock the request still succeeds, but the refinery gets no point and
  // joins the line instead.
  ASSERT_EQ(side_->RequestRefinery(refinery, kCtx), 1);
  EXPECT_EQ(refinery->GetPointPresent(), 0);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 1);
  ASSERT_EQ(side_->GetRefineryLine()->Size(), 1u);
  ProcFacil* mine = NewDoneMine();
  // Drops whatever the preparation posted, so the count below covers the delivery alone.
  fixture_.world().ClearEvents();

  // Delivery moves the mine's point into the side's stock, 0 to 1, and posts one event. The
  // refinery starts only when the line is serviced, which the test does directly below.
  ASSERT_EQ(side_->DeliverRawMaterial(mine, kCtx), 1);
  EXPECT_EQ(mine->GetPointPresent(), 0);
  EXPECT_EQ(side_->GetRawMaterial(), 1);
  EXPECT_EQ(CountPosted(kRefineryQueueEventCode), 1);

  // Starts at -1 so that the 0 expected afterwards must have been written by the service call.
  int32_t more = -1;
  ASSERT_EQ(side_->ServiceRefineryQueue(more, kCtx), 1);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(side_->GetRawMaterial(), 0);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);
  EXPECT_EQ(side_->GetRefineryLine()->Size(), 0u);
  EXPECT_EQ(refinery->GetPointPresent(), 1);
  EXPECT_EQ(refinery->GetProcFacilState(), kProcFacilProcessing);
}

TEST_F(SideFlowTest, StaleRequestIsDroppedWithoutConsuming) {
  fixture_.FinishSetup();
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  ASSERT_EQ(side_->RequestRefinery(refinery, kCtx), 1);
  // Leaving and re-entering the waiting state gives the facility a new stamp.
  ASSERT_EQ(refinery->GoIdle(kCtx), 1);
  // The line still holds the request made under the earlier stamp, so it no longer matches the
  // refinery although that is waiting again.
  ASSERT_EQ(refinery->Wake(kCtx), 1);
  ASSERT_EQ(side_->SetRawMaterial(2, kCtx), 1);

  int32_t more = -1;
  ASSERT_EQ(side_->ServiceRefineryQueue(more, kCtx), 1);
  EXPECT_EQ(more, 0);
  // Both units are still there: honouring the old request would have left 1. The entry itself is
  // removed, so it cannot hold up the line.
  EXPECT_EQ(side_->GetRawMaterial(), 2);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);
  EXPECT_EQ(refinery->GetPointPresent(), 0);
}

TEST_F(SideFlowTest, RefineryTakesStockedMaterialOrStartsFreeDuringSetup) {
  ProcFacil* during_setup = NewWaiting(facilities::kRefinery);
  ASSERT_EQ(side_->RequestRefinery(during_setup, kCtx), 1);
  // During set-up the refinery gets its point although the stock is empty, and it never enters the
  // line.
  EXPECT_EQ(during_setup->GetPointPresent(), 1);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);

  fixture_.FinishSetup();
  ASSERT_EQ(side_->SetRawMaterial(1, kCtx), 1);
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  ASSERT_EQ(side_->RequestRefinery(refinery, kCtx), 1);
  EXPECT_EQ(refinery->GetPointPresent(), 1);
  // After set-up the point is paid for: the stock goes from 1 to 0, and the request is met at once
  // without queueing.
  EXPECT_EQ(side_->GetRawMaterial(), 0);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);
  // Not waiting any more (it is processing): nothing happens.
  ASSERT_EQ(side_->RequestRefinery(refinery, kCtx), 1);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);
}

TEST_F(SideFlowTest, ManufacturingLineWaitsForRefinedMaterial) {
  fixture_.FinishSetup();
  ProcFacil* yard = NewWaiting(facilities::kShipyard);
  ASSERT_EQ(side_->QueueManufacturingFacility(yard, kCtx), 1);
  EXPECT_EQ(side_->GetManufacturerQueueCount(), 1);
  fixture_.world().ClearEvents();

  // Raising the refined stock is enough to post the event while a yard is in line; no separate
  // delivery call is needed.
  ASSERT_EQ(side_->SetRefinedMaterial(1, kCtx), 1);
  EXPECT_EQ(CountPosted(kManufacturerQueueEventCode), 1);
  int32_t more = -1;
  ASSERT_EQ(side_->ServiceManufacturerQueue(more, kCtx), 1);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(side_->GetRefinedMaterial(), 0);
  EXPECT_EQ(side_->GetManufacturerQueueCount(), 0);
  EXPECT_EQ(yard->GetPointPresent(), 1);
}

TEST_F(SideFlowTest, DeliveryNeedsAProcessedPointAndPostsOnlyForAWaitingLine) {
  fixture_.FinishSetup();
  ProcFacil* waiting_mine = NewWaiting(facilities::kMine);
  // A mine that is waiting has no finished point. The call still returns 1 but adds nothing to the
  // stock, unlike the null mine at the end, which returns 0.
  ASSERT_EQ(side_->DeliverRawMaterial(waiting_mine, kCtx), 1);
  EXPECT_EQ(side_->GetRawMaterial(), 0);

  ProcFacil* mine = NewDoneMine();
  fixture_.world().ClearEvents();
  ASSERT_EQ(side_->DeliverRawMaterial(mine, kCtx), 1);
  EXPECT_EQ(side_->GetRawMaterial(), 1);
  // The material is stocked, but with no refinery in line there is nothing to service, so no event
  // is posted.
  EXPECT_EQ(CountPosted(kRefineryQueueEventCode), 0);
  EXPECT_EQ(side_->DeliverRawMaterial(nullptr, kCtx), 0);
}

}  // namespace
}  // namespace qor
