// Tests of the side-queue events: their forms, their factory entries and how one event drains a line.
#include "world/events/side_queue_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "support/synthetic_facilities.h"
#include "support/test_game_obj.h"
#include "support/test_notify_context.h"
#include "world/proc_facility.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

namespace facilities = test::facilities;

using ::qor::test::kCtx;

// One row per event kind: its code and priority, the facility type of its line and the line's getters.
struct Kind {
  int32_t code;
  int32_t priority;
  TypeKey facility;
  int32_t (Side::*material)() const;
  int32_t (Side::*set_material)(int32_t, const NotifyContext&);
  int32_t (Side::*waiting)() const;
};

const Kind kKinds[] = {
    {0x370, 32, facilities::kRefinery, &Side::GetRawMaterial, &Side::SetRawMaterial, &Side::GetRefineryQueueCount},
    {0x371, 33, facilities::kShipyard, &Side::GetRefinedMaterial, &Side::SetRefinedMaterial,
     &Side::GetManufacturerQueueCount},
};

class SideQueueEventsTest : public ::testing::Test {
 protected:
  SideQueueEventsTest() {
    test::RegisterTestClasses();
    side_ = fixture_.world().InitializeNewOf(std::make_unique<Side>(), 1);
    system_ = fixture_.NewSystem(1);
    fixture_.FinishSetup();
  }

  // A facility of the type that waits in its side's line for material.
  ProcFacil* NewQueued(const Kind& kind) {
    auto* facility = static_cast<ProcFacil*>(fixture_.NewFacility(kind.facility, system_, 1));
    if (facility->GetProcFacilState() != kProcFacilWaiting) facility->Wake(kCtx);
    EXPECT_EQ(facility->GetProcFacilState(), kProcFacilWaiting);
    EXPECT_EQ(kind.code == 0x370 ? side_->RequestRefinery(facility, kCtx)
                                 : side_->QueueManufacturingFacility(facility, kCtx),
              1);
    return facility;
  }
  // The one queue event the side posted since the last call, taken out of the collected events.
  std::unique_ptr<EventBase> TakePosted(int32_t code) {
    std::unique_ptr<EventBase> taken;
    for (test::PostedEvent& posted : fixture_.world().Events()) {
      if (posted.delay_days < 0 && posted.event && posted.event->TypeId() == code) {
        EXPECT_EQ(taken, nullptr) << "posted twice";
        taken = std::move(posted.event);
      }
    }
    fixture_.world().ClearEvents();
    return taken;
  }

  test::FacilitiesFixture fixture_;
  Side* side_ = nullptr;
  GameObj* system_ = nullptr;
};

TEST_F(SideQueueEventsTest, FactoryBuildsBothKindsWithTheirPriorities) {
  for (const Kind& kind : kKinds) {
    std::unique_ptr<EventBase> event = CreateEvent(kind.code);
    ASSERT_NE(event, nullptr) << kind.code;
    EXPECT_EQ(event->TypeId(), kind.code);
    auto* plain = dynamic_cast<PlainEvent*>(event.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Priority(), kind.priority);
    const bool refinery = dynamic_cast<RefineryQueueEvent*>(event.get()) != nullptr;
    const bool manufacturer = dynamic_cast<ManufacturerQueueEvent*>(event.get()) != nullptr;
    EXPECT_EQ(refinery, kind.code == 0x370);
    EXPECT_EQ(manufacturer, kind.code == 0x371);
    EXPECT_EQ(event->IsSatisfied(), 0);
    CheckResult result{0x99, 7};
    EXPECT_EQ(event->Validate(&result), 1);
    EXPECT_EQ(result, CheckResult::Accepted());
    result = CheckResult{0x99, 7};
    EXPECT_EQ(event->ValidateForExecution(&result), 1);
    EXPECT_EQ(result, CheckResult::Accepted());
  }
}

// The saved form is the plain event's: status, spare, target, context; a clone and a reloaded copy are equal.
TEST_F(SideQueueEventsTest, SaveLoadCloneAndChecksumKeepEveryField) {
  for (const Kind& kind : kKinds) {
    std::unique_ptr<EventBase> event = CreateEvent(kind.code);
    ASSERT_NE(event, nullptr);
    NotifyContext ctx;
    ctx.causeSerial = 17;
    ctx.causeCode = 0x201;
    event->SetTarget(side_->GetKey());
    event->SetContext(ctx);
    event->SetSpare(5);
    io::MemoryWriter writer(256);
    ASSERT_EQ(event->Save(writer), 1);
    EXPECT_EQ(writer.GetBytes().size(), 4u * (3 + 6));

    std::unique_ptr<EventBase> loaded = CreateEvent(kind.code);
    io::MemoryReader reader(writer.GetBytes());
    ASSERT_EQ(loaded->Load(reader), 1);
    EXPECT_EQ(io::IsStreamGood(reader), 1);
    EXPECT_EQ(reader.AtEnd(), 1);
    std::unique_ptr<EventBase> clone = event->Clone();
    for (const EventBase* copy : {loaded.get(), clone.get()}) {
      EXPECT_EQ(copy->TypeId(), kind.code);
      EXPECT_EQ(copy->GetTarget(), side_->GetKey());
      EXPECT_EQ(copy->GetSpare(), 5u);
      EXPECT_EQ(copy->GetStatus(), 1u);
      EXPECT_EQ(copy->GetContext().causeSerial, 17);
      EXPECT_EQ(copy->GetContext().causeCode, 0x201);
      Crc32 a;
      Crc32 b;
      event->Checksum(a);
      copy->Checksum(b);
      EXPECT_EQ(a.Value(), b.Value());
    }
  }
}

// A line of five waiting facilities that gains three units is served over three runs of one event, which
// then asks to be deleted; the other two stay queued for later material.
TEST_F(SideQueueEventsTest, OneEventServesOneFacilityPerRunUntilMaterialRunsOut) {
  Side& side = *side_;  // a local: member-pointer calls through the fixture's member trip the vptr check
  for (const Kind& kind : kKinds) {
    std::vector<ProcFacil*> queued;
    for (int i = 0; i < 5; ++i) queued.push_back(NewQueued(kind));
    ASSERT_EQ((side.*kind.waiting)(), 5);
    fixture_.world().ClearEvents();
    ASSERT_EQ((side.*kind.set_material)(3, kCtx), 1);
    std::unique_ptr<EventBase> event = TakePosted(kind.code);
    ASSERT_NE(event, nullptr) << kind.code;
    EXPECT_EQ(event->GetTarget(), side_->GetKey());

    std::vector<int32_t> answers;
    for (int run = 0; run < 6 && (answers.empty() || answers.back() != 0); ++run) {
      answers.push_back(event->Execute());
    }
    EXPECT_EQ(answers, (std::vector<int32_t>{1, 1, 0})) << kind.code;
    EXPECT_EQ((side.*kind.material)(), 0);
    EXPECT_EQ((side.*kind.waiting)(), 2);
    for (size_t i = 0; i < queued.size(); ++i) {
      EXPECT_EQ(queued[i]->GetPointPresent(), i < 3 ? 1 : 0) << kind.code << " facility " << i;
    }
    // More material later wakes the rest through a new event.
    ASSERT_EQ((side.*kind.set_material)(2, kCtx), 1);
    event = TakePosted(kind.code);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Execute(), 1);
    EXPECT_EQ(event->Execute(), 0);
    EXPECT_EQ((side.*kind.waiting)(), 0);
    EXPECT_EQ(queued[4]->GetPointPresent(), 1);
  }
}

// An event whose target is not a live Side ends at once, whatever waits.
TEST_F(SideQueueEventsTest, EventWithoutItsSideIsDeleted) {
  Side& side = *side_;
  for (const Kind& kind : kKinds) {
    NewQueued(kind);
    (side.*kind.set_material)(1, kCtx);
    fixture_.world().ClearEvents();
    struct Case {
      const char* what;
      ObjectKey target;
    };
    const Case cases[] = {
        {"no object", ObjectKey::Make(type_code::kSide, 16)},
        {"not a side", system_->GetKey()},
        {"null key", ObjectKey::Null()},
    };
    for (const Case& c : cases) {
      std::unique_ptr<EventBase> event = CreateEvent(kind.code);
      event->SetTarget(c.target);
      EXPECT_EQ(event->Execute(), 0) << c.what;
    }
    EXPECT_EQ((side.*kind.material)(), 1) << "nothing was served";
    EXPECT_EQ((side.*kind.waiting)(), 1);
  }
  // A Destroyed side counts as gone too.
  side_->SetDestroyed(1, kCtx);
  for (const Kind& kind : kKinds) {
    std::unique_ptr<EventBase> event = CreateEvent(kind.code);
    event->SetTarget(side_->GetKey());
    EXPECT_EQ(event->Execute(), 0) << kind.code;
    EXPECT_EQ((side.*kind.waiting)(), 1);
  }
}

}  // namespace
}  // namespace qor
