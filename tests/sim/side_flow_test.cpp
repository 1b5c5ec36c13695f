// Tests of the side's material flow: mines feed refineries, refineries feed manufacturing, the waiting
// lines with their queue events, and the invariant that ties the lines to the waiting facilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/objects/host_hooks.h"
#include "core/posting/event_base.h"
#include "support/synthetic_facilities.h"
#include "support/test_game_obj.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "core/tables/dat_record.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "core/posting/change_events.h"
#include "world/events/side_queue_events.h"
#include "core/base/campaign.h"
#include "sim/object_change_events.h"

namespace qor {
namespace {

using test::FacilitiesFixture;
namespace facilities = test::facilities;

using ::qor::test::kCtx;

class SideFlowTest : public ::testing::Test {
 protected:
  SideFlowTest() {
    // A facility's state change reaches its side through the simulation's handler.
    InstallSimChangeHandlers(CurrentCampaign());
    side_ = fixture_.NewSide(1);
    other_ = fixture_.NewSide(2);
    system_ = fixture_.NewSystem(1);
  }

  ProcFacil* New(TypeKey type) { return static_cast<ProcFacil*>(fixture_.NewFacility(type, system_, 1)); }
  // A waiting facility of the type, with the set-up finished.
  ProcFacil* NewWaiting(TypeKey type) {
    ProcFacil* facility = New(type);
    if (facility->GetProcFacilState() != kProcFacilWaiting) {
      EXPECT_EQ(facility->Wake(kCtx), 1);
    }
    EXPECT_EQ(facility->GetProcFacilState(), kProcFacilWaiting);
    return facility;
  }
  // A mine that has finished its point and is ready to deliver it.
  ProcFacil* NewDoneMine() {
    ProcFacil* mine = NewWaiting(facilities::kMine);
    EXPECT_EQ(side_->StartMine(mine, kCtx), 1);
    EXPECT_EQ(mine->OnTimerFired(kCtx), 1);
    EXPECT_EQ(mine->GetProcFacilState(), kProcFacilDone);
    return mine;
  }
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

  // Runs the collected type-queue events the way the game manager's type queue does: the lowest priority
  // first, posting order within one priority, an event that asks to stay filed again. Only the facilities'
  // state events and the side's two line events run; the other change events are dropped unrun, since
  // their handlers look for the galaxy's systems and this fixture's place only stands in for one. Answers
  // how often each code ran.
  std::map<int32_t, int32_t> RunTypeQueue() {
    std::map<int32_t, int32_t> runs;
    std::vector<test::PostedEvent>& events = fixture_.world().Events();
    for (int guard = 0; guard < 1000; ++guard) {
      auto next = events.end();
      for (auto it = events.begin(); it != events.end(); ++it) {
        if (it->delay_days >= 0 || !it->event) continue;
        if (next == events.end() || Priority(*it) < Priority(*next)) next = it;
      }
      if (next == events.end()) break;
      std::unique_ptr<EventBase> event = std::move(next->event);
      events.erase(next);
      const int32_t code = event->TypeId();
      if (code != ProcFacilStateEvent::kTypeId && code != RefineryQueueEvent::kTypeId &&
          code != ManufacturerQueueEvent::kTypeId) {
        continue;
      }
      ++runs[code];
      if (event->Execute() != 0) events.push_back({std::move(event), -1});
    }
    return runs;
  }
  static int32_t Priority(const test::PostedEvent& posted) {
    const auto* plain = dynamic_cast<const PlainEvent*>(posted.event.get());
    return plain != nullptr ? plain->Priority() : PlainEvent::kDefaultPriority;
  }

  FacilitiesFixture fixture_;
  Side* side_ = nullptr;
  Side* other_ = nullptr;
  GameObj* system_ = nullptr;
};

// The whole road through the events: the refinery asks for raw material and waits; the mine's delivery
// raises the raw material from 0, which posts one refinery event; that event starts the refinery.
TEST_F(SideFlowTest, WaitingRefineryStartsOnFirstDeliveryThroughOneEvent) {
  fixture_.FinishSetup();
  ProcFacil* refinery = New(facilities::kRefinery);
  ProcFacil* mine = New(facilities::kMine);
  RunTypeQueue();
  ASSERT_EQ(refinery->GetProcFacilState(), kProcFacilWaiting);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 1);
  EXPECT_EQ(side_->GetRefineryLine()->Size(), 1u);
  ASSERT_EQ(mine->GetProcFacilState(), kProcFacilProcessing);  // mines start without material

  ASSERT_EQ(mine->OnTimerFired(kCtx), 1);
  const std::map<int32_t, int32_t> runs = RunTypeQueue();
  EXPECT_EQ(runs.count(RefineryQueueEvent::kTypeId) ? runs.at(RefineryQueueEvent::kTypeId) : 0, 1);
  EXPECT_EQ(refinery->GetProcFacilState(), kProcFacilProcessing);
  EXPECT_EQ(refinery->GetPointPresent(), 1);
  EXPECT_EQ(side_->GetRawMaterial(), 0);  // the delivered unit was consumed
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);
  EXPECT_EQ(side_->GetRefineryLine()->Size(), 0u);
  EXPECT_EQ(mine->GetProcFacilState(), kProcFacilProcessing);  // and the mine went on with its next point

  // The refinery's own point then becomes refined material for the manufacturing line.
  ASSERT_EQ(refinery->OnTimerFired(kCtx), 1);
  RunTypeQueue();
  EXPECT_EQ(side_->GetRefinedMaterial(), 1);
  EXPECT_EQ(refinery->GetPointPresent(), 0);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 1);  // waiting again, with no raw material left
  side_->RecomputeMaintenance(kCtx);
  other_->RecomputeMaintenance(kCtx);
  EXPECT_EQ(side_->Validate(), 1);
  EXPECT_EQ(other_->Validate(), 1);
}

TEST_F(SideFlowTest, StaleRequestIsDroppedWithoutConsuming) {
  fixture_.FinishSetup();
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  ASSERT_EQ(side_->RequestRefinery(refinery, kCtx), 1);
  // Leaving and re-entering the waiting state gives the facility a new stamp.
  ASSERT_EQ(refinery->GoIdle(kCtx), 1);
  if (refinery->GetProcFacilState() != kProcFacilWaiting) {
    ASSERT_EQ(refinery->Wake(kCtx), 1);
  }
  ASSERT_EQ(side_->SetRawMaterial(2, kCtx), 1);

  int32_t more = -1;
  ASSERT_EQ(side_->ServiceRefineryQueue(more, kCtx), 1);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(side_->GetRawMaterial(), 2);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);
  EXPECT_EQ(refinery->GetPointPresent(), 0);
}

// A request whose facility is gone, or no longer waits, is dropped the same way.
TEST_F(SideFlowTest, RequestForAFacilityThatNoLongerWaitsIsDropped) {
  fixture_.FinishSetup();
  ProcFacil* yard = NewWaiting(facilities::kShipyard);
  ASSERT_EQ(side_->QueueManufacturingFacility(yard, kCtx), 1);
  ASSERT_EQ(side_->GetManufacturingLine()->Size(), 1u);
  ASSERT_EQ(side_->GetManufacturingLine()->Push(std::make_unique<FacilityRequest>(ObjectKey::Make(0x28, 9999), 1)),
            1);
  ASSERT_EQ(side_->SetManufacturerQueueCount(2, kCtx), 1);
  ASSERT_EQ(yard->SetSuspended(1, kCtx), 1);  // idles it
  ASSERT_NE(yard->GetProcFacilState(), kProcFacilWaiting);
  ASSERT_EQ(side_->SetRefinedMaterial(4, kCtx), 1);

  int32_t more = -1;
  ASSERT_EQ(side_->ServiceManufacturerQueue(more, kCtx), 1);
  EXPECT_EQ(more, 1);
  ASSERT_EQ(side_->ServiceManufacturerQueue(more, kCtx), 1);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(side_->GetRefinedMaterial(), 4);
  EXPECT_EQ(side_->GetManufacturerQueueCount(), 0);
  EXPECT_EQ(yard->GetPointPresent(), 0);
}

TEST_F(SideFlowTest, RefineryTakesStockedMaterialOrStartsFreeDuringSetup) {
  ProcFacil* during_setup = NewWaiting(facilities::kRefinery);
  ASSERT_EQ(side_->RequestRefinery(during_setup, kCtx), 1);
  EXPECT_EQ(during_setup->GetPointPresent(), 1);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);

  fixture_.FinishSetup();
  ASSERT_EQ(side_->SetRawMaterial(1, kCtx), 1);
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  ASSERT_EQ(side_->RequestRefinery(refinery, kCtx), 1);
  EXPECT_EQ(refinery->GetPointPresent(), 1);
  EXPECT_EQ(side_->GetRawMaterial(), 0);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);
  // Not waiting any more (it is processing): nothing happens.
  ASSERT_EQ(side_->RequestRefinery(refinery, kCtx), 1);
  EXPECT_EQ(side_->GetRefineryQueueCount(), 0);
}

// A late state event finds the facility queued already: it is not queued twice.
TEST_F(SideFlowTest, WaitingFacilityIsQueuedOnce) {
  fixture_.FinishSetup();
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  ProcFacil* yard = NewWaiting(facilities::kShipyard);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(side_->RequestRefinery(refinery, kCtx), 1);
    ASSERT_EQ(side_->QueueManufacturingFacility(yard, kCtx), 1);
  }
  EXPECT_EQ(side_->GetRefineryQueueCount(), 1);
  EXPECT_EQ(side_->GetRefineryLine()->Size(), 1u);
  EXPECT_EQ(side_->GetManufacturerQueueCount(), 1);
  EXPECT_EQ(side_->GetManufacturingLine()->Size(), 1u);
}

TEST_F(SideFlowTest, ManufacturingLineWaitsForRefinedMaterial) {
  fixture_.FinishSetup();
  ProcFacil* yard = NewWaiting(facilities::kShipyard);
  ASSERT_EQ(side_->QueueManufacturingFacility(yard, kCtx), 1);
  EXPECT_EQ(side_->GetManufacturerQueueCount(), 1);
  fixture_.world().ClearEvents();

  ASSERT_EQ(side_->SetRefinedMaterial(1, kCtx), 1);
  EXPECT_EQ(CountPosted(ManufacturerQueueEvent::kTypeId), 1);
  const std::map<int32_t, int32_t> runs = RunTypeQueue();
  EXPECT_EQ(runs.at(ManufacturerQueueEvent::kTypeId), 1);
  EXPECT_EQ(side_->GetRefinedMaterial(), 0);
  EXPECT_EQ(side_->GetManufacturerQueueCount(), 0);
  EXPECT_EQ(yard->GetPointPresent(), 1);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilProcessing);
}

TEST_F(SideFlowTest, DeliveryNeedsAProcessedPointAndPostsOnlyForAWaitingLine) {
  fixture_.FinishSetup();
  ProcFacil* waiting_mine = NewWaiting(facilities::kMine);
  ASSERT_EQ(side_->DeliverRawMaterial(waiting_mine, kCtx), 1);
  EXPECT_EQ(side_->GetRawMaterial(), 0);

  ProcFacil* mine = NewDoneMine();
  fixture_.world().ClearEvents();
  ASSERT_EQ(side_->DeliverRawMaterial(mine, kCtx), 1);
  EXPECT_EQ(side_->GetRawMaterial(), 1);
  EXPECT_EQ(CountPosted(RefineryQueueEvent::kTypeId), 0);
  EXPECT_EQ(side_->DeliverRawMaterial(nullptr, kCtx), 0);
  // With a refinery waiting, only the growth from 0 posts.
  ASSERT_EQ(side_->SetRawMaterial(0, kCtx), 1);
  ASSERT_EQ(side_->RequestRefinery(NewWaiting(facilities::kRefinery), kCtx), 1);
  ASSERT_EQ(side_->GetRefineryQueueCount(), 1);
  fixture_.world().ClearEvents();
  ASSERT_EQ(side_->SetRawMaterial(2, kCtx), 1);
  ASSERT_EQ(side_->SetRawMaterial(3, kCtx), 1);
  EXPECT_EQ(CountPosted(RefineryQueueEvent::kTypeId), 1);
  EXPECT_EQ(side_->RequestRefinery(nullptr, kCtx), 0);
}

// Without a build queue to take it (the place here is not a system), a finished point is lost with 0.
TEST_F(SideFlowTest, FinishingOutsideASystemAnswersZero) {
  fixture_.FinishSetup();
  ProcFacil* yard = NewWaiting(facilities::kShipyard);
  ASSERT_EQ(side_->SetRefinedMaterial(1, kCtx), 1);
  ASSERT_EQ(side_->QueueManufacturingFacility(yard, kCtx), 1);
  ASSERT_EQ(yard->OnTimerFired(kCtx), 1);
  ASSERT_EQ(yard->GetPointProcessed(), 1);
  EXPECT_EQ(side_->FinishManufacturing(yard, kCtx), 0);
  EXPECT_EQ(side_->FinishManufacturing(NewDoneMine(), kCtx), 0);  // not a manufacturing facility
  EXPECT_EQ(side_->FinishManufacturing(nullptr, kCtx), 0);
}

// Each waiting refinery and manufacturing facility of the side has exactly one live request in its line;
// any other facility has none; stale requests do not count.
TEST_F(SideFlowTest, ValidateTiesTheLinesToTheWaitingFacilities) {
  fixture_.FinishSetup();
  ProcFacil* started = New(facilities::kRefinery);
  ProcFacil* yard = NewWaiting(facilities::kShipyard);
  ProcFacil* waiting = New(facilities::kRefinery);
  RunTypeQueue();
  ASSERT_EQ(side_->QueueManufacturingFacility(yard, kCtx), 1);
  ASSERT_EQ(side_->SetRawMaterial(1, kCtx), 1);
  RunTypeQueue();  // the first refinery in the line starts
  ASSERT_EQ(started->GetProcFacilState(), kProcFacilProcessing);
  ASSERT_EQ(waiting->GetProcFacilState(), kProcFacilWaiting);
  side_->RecomputeMaintenance(kCtx);
  ASSERT_EQ(side_->Validate(), 1);

  using Breaker = void (*)(Side& side, ProcFacil& waiting, ProcFacil& processing, ProcFacil& yard);
  struct Case {
    const char* what;
    Breaker breaker;
    int32_t valid;
  };
  const Case cases[] = {
      {"a second live request", [](Side& s, ProcFacil& w, ProcFacil&, ProcFacil&) {
         s.GetRefineryLine()->Push(std::make_unique<FacilityRequest>(w.GetKey(), w.GetStamp()));
       }, 0},
      {"the waiting refinery's request lost", [](Side& s, ProcFacil&, ProcFacil&, ProcFacil&) {
         s.GetRefineryLine()->Pop();
       }, 0},
      {"the waiting yard's request lost", [](Side& s, ProcFacil&, ProcFacil&, ProcFacil&) {
         s.GetManufacturingLine()->Pop();
       }, 0},
      {"a live request of a processing refinery", [](Side& s, ProcFacil&, ProcFacil& p, ProcFacil&) {
         s.GetRefineryLine()->Push(std::make_unique<FacilityRequest>(p.GetKey(), p.GetStamp()));
       }, 0},
      {"stale requests", [](Side& s, ProcFacil& w, ProcFacil& p, ProcFacil&) {
         s.GetRefineryLine()->Push(std::make_unique<FacilityRequest>(w.GetKey(), w.GetStamp() - 1));
         s.GetRefineryLine()->Push(std::make_unique<FacilityRequest>(p.GetKey(), p.GetStamp() - 1));
       }, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from the valid lines: save them, break, check, restore.
    std::vector<FacilityRequest> refinery_line;
    std::vector<FacilityRequest> manufacturing_line;
    for (auto* line : {side_->GetRefineryLine(), side_->GetManufacturingLine()}) {
      auto& copy = line == side_->GetRefineryLine() ? refinery_line : manufacturing_line;
      while (std::unique_ptr<FacilityRequest> request = line->Pop()) copy.push_back(*request);
      for (const FacilityRequest& request : copy) line->Push(std::make_unique<FacilityRequest>(request));
    }
    c.breaker(*side_, *waiting, *started, *yard);
    EXPECT_EQ(side_->Validate(), c.valid) << c.what;
    side_->GetRefineryLine()->Clear();
    side_->GetManufacturingLine()->Clear();
    for (const FacilityRequest& request : refinery_line) {
      side_->GetRefineryLine()->Push(std::make_unique<FacilityRequest>(request));
    }
    for (const FacilityRequest& request : manufacturing_line) {
      side_->GetManufacturingLine()->Push(std::make_unique<FacilityRequest>(request));
    }
    ASSERT_EQ(side_->Validate(), 1) << c.what;
  }
  // The other side's line is not this side's business.
  other_->GetRefineryLine()->Push(std::make_unique<FacilityRequest>(waiting->GetKey(), waiting->GetStamp()));
  other_->RecomputeMaintenance(kCtx);
  EXPECT_EQ(side_->Validate(), 1);
  EXPECT_EQ(other_->Validate(), 1);
}

}  // namespace
}  // namespace qor
