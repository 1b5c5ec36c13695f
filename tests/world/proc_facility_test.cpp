// Processing facilities: the cycle and its timer, processing days, the allocation steps and the saved form.
#include "world/proc_facility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <span>
#include <utility>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "core/posting/event_base.h"
#include "support/saved_form.h"
#include "support/synthetic_facilities.h"
#include "support/test_notify_context.h"
#include "core/posting/change_events.h"
#include "world/events/world_timers.h"

namespace qor {
namespace {

using test::FacilitiesFixture;
namespace facilities = test::facilities;

using ::qor::test::kCtx;

// The (old, new) pairs of the state events posted so far, in posting order.
std::vector<std::pair<int32_t, int32_t>> StateEvents(test::TestWorld& world) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const test::PostedEvent& posted : world.Events()) {
    // A negative delay marks an event that was posted without being scheduled. Timers carry a
    // delay of 0 or more, so they are left out here and gathered by TimerDelays.
    if (posted.delay_days < 0 && posted.event->TypeId() == ProcFacilStateEvent::kTypeId) {
      // The cast is unchecked and rests on the type id matched just above, so ProcFacilStateEvent
      // must keep deriving from SourceEvent.
      const auto* event = static_cast<const SourceEvent*>(posted.event.get());
      pairs.emplace_back(event->GetOldValue(), event->GetNewValue());
    }
  }
  return pairs;
}

// The delays of the processing timers scheduled so far.
std::vector<int32_t> TimerDelays(test::TestWorld& world) {
  std::vector<int32_t> delays;
  for (const test::PostedEvent& posted : world.Events()) {
    // Keeps one entry per timer posted, not just the latest, so a test that compares the whole
    // vector also proves that no second timer was armed.
    if (posted.delay_days >= 0 && posted.event->TypeId() == ProcFacilTimer::kTypeId) delays.push_back(posted.delay_days);
  }
  return delays;
}

// Gives the tests a world at game day 100 with one system, and helpers that place facilities of
// side 1 in it. Both helpers pass a null facility through, so the tests check the pointer before
// using it.
class ProcFacilityTest : public ::testing::Test {
 protected:
  // Day 100 is the base for the completion dates: a facility that starts processing now must
  // report 100 plus its days.
  ProcFacilityTest() : system_(fixture_.NewSystem(1)) { fixture_.world().SetGameDay(100); }

  ManufacturingFacility* NewShipyard() {
    auto* yard = static_cast<ManufacturingFacility*>(fixture_.NewFacility(facilities::kShipyard, system_, 1));
    // The order matters: the facility is built first, then setup is finished, then the events so
    // far are dropped. The event lists a test reads therefore hold nothing from the building of
    // the yard.
    fixture_.FinishSetup();
    fixture_.world().ClearEvents();
    return yard;
  }
  // Unlike NewShipyard this neither finishes setup nor clears events; a test that needs setup
  // finished does that itself before calling.
  ProductionFacility* NewRefinery() {
    return static_cast<ProductionFacility*>(fixture_.NewFacility(facilities::kRefinery, system_, 1));
  }
  bool TimerActive(ProcFacil* facility) { return facility->MutableProcFacilData()->GetTimer()->IsActive() != 0; }

  // Must stay declared before system_: members are initialized in declaration order, and system_
  // is made by a call on this one.
  FacilitiesFixture fixture_;
  GameObj* system_;
};

// Drives one yard through the whole cycle by hand: Wake, give the point, fire the timer, take the
// point. The steps depend on each other, and the state events are compared once at the end, so an
// extra or missing state change anywhere shows up there.
TEST_F(ProcFacilityTest, ManufacturingCycle) {
  ManufacturingFacility* yard = NewShipyard();
  ASSERT_NE(yard, nullptr);
  ASSERT_EQ(yard->GetUsable(), 1);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilIdle);
  EXPECT_EQ(yard->GetRecordProcessingDays(), facilities::kShipyardDays);
  // The stamp reads 0 here, 1 after waking, 2 once processing and 3 when waiting again. Finishing
  // and returning to WAITING together therefore raise it by one, not two.
  EXPECT_EQ(yard->GetStamp(), 0);

  ASSERT_EQ(yard->Wake(kCtx), 1);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilWaiting);
  EXPECT_EQ(yard->GetOnStartupCycle(), 1);
  EXPECT_EQ(yard->GetStamp(), 1);

  // Given its point, a waiting facility starts processing in the same change and arms its timer.
  ASSERT_EQ(yard->SetPointPresent(1, kCtx), 1);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilProcessing);
  EXPECT_EQ(yard->GetProcessing(), 1);
  EXPECT_TRUE(TimerActive(yard));
  // One entry is expected, so the start of processing schedules a single timer, and its delay is
  // the yard's processing days.
  EXPECT_EQ(TimerDelays(fixture_.world()), std::vector<int32_t>{facilities::kShipyardDays});
  EXPECT_EQ(yard->GetETC(), 100 + facilities::kShipyardDays);
  EXPECT_EQ(yard->GetStamp(), 2);

  // Taking the point back while processing does not stop it.
  ASSERT_EQ(yard->SetPointPresent(0, kCtx), 1);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilProcessing);
  // The point is put back before the timer fires, so that the DONE state below has a finished
  // point to give up.
  ASSERT_EQ(yard->SetPointPresent(1, kCtx), 1);

  // The firing is called directly instead of letting days pass, so the game day stays at 100
  // through the whole test.
  ASSERT_EQ(yard->OnTimerFired(kCtx), 1);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilDone);
  EXPECT_EQ(yard->GetProcessing(), 0);
  EXPECT_FALSE(TimerActive(yard));
  EXPECT_EQ(yard->GetETC(), 0);
  // The startup flag outlives DONE; it falls when the finished point is taken, not when the timer
  // fires.
  EXPECT_EQ(yard->GetOnStartupCycle(), 1);
  // A late firing changes nothing.
  EXPECT_EQ(yard->OnTimerFired(kCtx), 0);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilDone);

  // Taking the finished point clears PointProcessed and the facility waits again, no longer starting up.
  ASSERT_EQ(yard->SetPointPresent(0, kCtx), 1);
  EXPECT_EQ(yard->GetPointProcessed(), 0);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilWaiting);
  EXPECT_EQ(yard->GetOnStartupCycle(), 0);
  EXPECT_EQ(yard->GetStamp(), 3);
  EXPECT_EQ(yard->Validate(), 1);

  // Four changes for the whole walk: neither moving the point during processing nor the late
  // firing may add a pair.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {kProcFacilIdle, kProcFacilWaiting},
      {kProcFacilWaiting, kProcFacilProcessing},
      {kProcFacilProcessing, kProcFacilDone},
      {kProcFacilDone, kProcFacilWaiting},
  };
  EXPECT_EQ(StateEvents(fixture_.world()), expected);
}

// Suspends a yard in mid-processing, the state with the most to undo: the one call has to drop the
// state, the timer, the completion date and the startup flag.
TEST_F(ProcFacilityTest, SuspendedGoesIdleAndDisarms) {
  ManufacturingFacility* yard = NewShipyard();
  ASSERT_NE(yard, nullptr);
  yard->Wake(kCtx);
  yard->SetPointPresent(1, kCtx);
  ASSERT_EQ(yard->GetProcFacilState(), kProcFacilProcessing);
  ASSERT_TRUE(TimerActive(yard));

  ASSERT_EQ(yard->SetSuspended(1, kCtx), 1);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilIdle);
  EXPECT_FALSE(TimerActive(yard));
  EXPECT_EQ(yard->GetETC(), 0);
  // The point is not part of what suspension undoes; it is still there afterwards.
  EXPECT_EQ(yard->GetPointPresent(), 1);
  EXPECT_EQ(yard->GetOnStartupCycle(), 0);
  // A suspended facility cannot be woken.
  yard->Wake(kCtx);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilIdle);
}

TEST_F(ProcFacilityTest, ControlKind3GoesIdle) {
  // The steps pick the state the yard is in when the control kind changes: 0 leaves it WAITING, 1
  // has it PROCESSING and 2 takes it to DONE. A new yard is built for each pass, because the one
  // before ends up IDLE.
  for (int32_t steps : {0, 1, 2}) {
    SCOPED_TRACE(steps);
    ManufacturingFacility* yard = NewShipyard();
    ASSERT_NE(yard, nullptr);
    yard->Wake(kCtx);
    if (steps >= 1) yard->SetPointPresent(1, kCtx);
    if (steps >= 2) yard->OnTimerFired(kCtx);
    ASSERT_EQ(yard->SetControlKind(3, kCtx), 1);
    EXPECT_EQ(yard->GetProcFacilState(), kProcFacilIdle);
    // NextState must agree with the state reached; otherwise the next evaluation would take the
    // yard out of IDLE again.
    EXPECT_EQ(yard->NextState(), kProcFacilIdle);
  }
}

// A refused value answers 0 and must leave the field as it was, which is why the state and the
// modifier are read back after their refusals.
TEST_F(ProcFacilityTest, RangedSettersRefuseNegativeValues) {
  ManufacturingFacility* yard = NewShipyard();
  ProductionFacility* refinery = NewRefinery();
  ASSERT_TRUE(yard && refinery);
  EXPECT_EQ(yard->SetProcFacilState(-1, kCtx), 0);
  EXPECT_EQ(yard->GetProcFacilState(), kProcFacilIdle);
  EXPECT_EQ(yard->SetETC(-5, kCtx), 0);
  EXPECT_EQ(refinery->SetProductionModifier(-1, kCtx), 0);
  // 100 is the modifier a new refinery starts with, the percentage that leaves the processing days
  // unscaled.
  EXPECT_EQ(refinery->GetProductionModifier(), 100);
}

// Follows the same steps as the cycle test but asks Validate after each. DONE with the finished
// point still in place answers 0, while the cycle test gets 1 again once the point is taken and
// the yard waits.
TEST_F(ProcFacilityTest, ManufacturingValidation) {
  ManufacturingFacility* yard = NewShipyard();
  ASSERT_NE(yard, nullptr);
  EXPECT_EQ(yard->Validate(), 1);  // IDLE
  yard->Wake(kCtx);
  EXPECT_EQ(yard->Validate(), 1);  // WAITING without a point
  yard->SetPointPresent(1, kCtx);
  EXPECT_EQ(yard->Validate(), 1);  // PROCESSING with its point
  yard->OnTimerFired(kCtx);
  EXPECT_EQ(yard->Validate(), 0);  // DONE
}

TEST_F(ProcFacilityTest, ProductionWakesItselfAndKeepsItsPair) {
  // Setup is finished before the refinery is built, the reverse of NewShipyard, so its waking at
  // creation happens in a running world. No Wake call is made in this test.
  fixture_.FinishSetup();
  ProductionFacility* refinery = NewRefinery();
  ASSERT_NE(refinery, nullptr);
  EXPECT_EQ(refinery->GetCapacity(), kProductionFacilityCapacity);
  EXPECT_EQ(refinery->GetAllocated(), 0);
  EXPECT_EQ(refinery->GetProcFacilState(), kProcFacilWaiting);
  EXPECT_EQ(refinery->Validate(), 1);

  int32_t granted = 0;
  // With a capacity of 50 the share of (100, 20) is 50 x 20 / 100 = 10, and one more is allowed.
  // The 10 units offered stay within 11, so they are granted in full.
  refinery->AllocateShare(10, 100, 20, &granted, kCtx);
  ASSERT_EQ(granted, 10);
  // Suspension idles it and takes its allocation back; lifting it wakes it.
  refinery->SetSuspended(1, kCtx);
  EXPECT_EQ(refinery->GetProcFacilState(), kProcFacilIdle);
  EXPECT_EQ(refinery->GetAllocated(), 0);
  EXPECT_EQ(refinery->Validate(), 1);
  refinery->SetSuspended(0, kCtx);
  EXPECT_EQ(refinery->GetProcFacilState(), kProcFacilWaiting);
  // Waking after a suspension starts a new startup cycle, so the shortened first processing period
  // applies again.
  EXPECT_EQ(refinery->GetOnStartupCycle(), 1);
}

TEST_F(ProcFacilityTest, ProductionProcessingDays) {
  ProductionFacility* refinery = NewRefinery();
  ASSERT_NE(refinery, nullptr);
  // A refinery wakes itself when created, so it is already on the startup cycle and the first days
  // read below are the halved ones.
  ASSERT_EQ(refinery->GetOnStartupCycle(), 1);
  // Capacity 50, P = 10, allocated 12: d = 5, e = 3, t = (4 + 3) x 100 / 100 = 7.
  ASSERT_EQ(refinery->SetMaintPair(50, 12, kCtx), 1);
  // On the startup cycle 7 / 2 plus a roll, which is 0 without a generator.
  EXPECT_EQ(refinery->GetRecordProcessingDays(), 3);
  // Leaving the startup cycle brings back the full 7 days. The flag has to stay 0 for the table
  // below, whose expected days are not halved.
  refinery->SetOnStartupCycle(0, kCtx);
  EXPECT_EQ(refinery->GetRecordProcessingDays(), 7);

  struct Case {
    int32_t capacity;
    int32_t allocated;
    int32_t modifier;
    int32_t days;
  };
  // The days are (4 + e) x modifier / 100, where e is the allocation divided by d and rounded up,
  // and d is a tenth of the capacity but at least 1. For (50, 50) d is 5 and e is 10, so 14 x 50 /
  // 100 = 7. A modifier of 0 gives 0 days and is still a success.
  const Case cases[] = {
      {50, 12, 150, 10},  // (4 + 3) x 150 / 100
      {50, 0, 100, 4},    // nothing allocated: the base days
      {5, 3, 100, 7},     // d = 0 is taken as 1: e = 3
      {50, 50, 50, 7},    // (4 + 10) x 50 / 100
      {50, 12, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifier);
    refinery->SetProductionModifier(c.modifier, kCtx);
    refinery->SetMaintPair(c.capacity, c.allocated, kCtx);
    // Starts at -1, which no case expects, so an output that was never written cannot pass for a
    // result.
    int32_t days = -1;
    EXPECT_EQ(refinery->ComputeProcessingDays(&days), 1);
    EXPECT_EQ(days, c.days);
    // The stored days must already match the computed ones: the two setters above keep them up to
    // date without a separate call.
    EXPECT_EQ(refinery->GetRecordProcessingDays(), c.days);
  }

  // Days outside the int range fail and leave 0.
  refinery->SetProductionModifier(100, kCtx);
  // The last case left the modifier at 0, so it was put back to 100 first. Capacity 5 makes the
  // divisor 1, which makes e INT32_MAX, and adding the 4 base days takes the sum past the int
  // range.
  refinery->SetMaintPair(5, INT32_MAX, kCtx);
  int32_t days = -1;
  EXPECT_EQ(refinery->ComputeProcessingDays(&days), 0);
  EXPECT_EQ(refinery->GetRecordProcessingDays(), 0);
}

// With 7 full days the startup value is 7 / 2 = 3 plus a roll between 0 and 7, so the days must
// lie between 3 and 10. Forty seeds are tried so that the roll can be seen to vary.
TEST_F(ProcFacilityTest, StartupCycleRollsUpToTheDays) {
  ProductionFacility* refinery = NewRefinery();
  ASSERT_NE(refinery, nullptr);
  refinery->SetMaintPair(50, 12, kCtx);
  std::vector<int32_t> seen;
  for (int32_t seed = 1; seed <= 40; ++seed) {
    fixture_.UseSeed(seed);
    // The flag is cleared and set again after seeding, so the days are rolled anew from this seed
    // instead of being left over from the pass before.
    refinery->SetOnStartupCycle(0, kCtx);
    refinery->SetOnStartupCycle(1, kCtx);
    const int32_t days = refinery->GetRecordProcessingDays();
    EXPECT_GE(days, 3) << seed;
    EXPECT_LE(days, 3 + 7) << seed;
    seen.push_back(days);
  }
  // Bounds alone would also accept a roll that always gives the same number; two different results
  // show that the generator is really used.
  EXPECT_NE(*std::min_element(seen.begin(), seen.end()), *std::max_element(seen.begin(), seen.end()));
}

TEST_F(ProcFacilityTest, AllocationSteps) {
  ProductionFacility* refinery = NewRefinery();
  ASSERT_NE(refinery, nullptr);
  struct Case {
    const char* what;
    int32_t allocated;
    bool allocate;
    int32_t units;
    int32_t n;
    int32_t m;
    int32_t moved;
    int32_t after;
  };
  // The share of (200, 50) is 50 x 50 / 200 = 12, rounded down. Allocating may go one above it, to
  // 13, while releasing stops at 12. With totals of (100, 100) the limit would be 51, so the
  // capacity of 50 cuts the grant to 5. At 60 allocated the answer is 50 - 60 = -10 and the
  // allocation does not move.
  const Case cases[] = {
      {"share of (200, 50) is 12, one over allowed", 0, true, 100, 200, 50, 13, 13},
      {"at the limit nothing more", 13, true, 100, 200, 50, 0, 13},
      {"over capacity the grant comes out negative", 60, true, 100, 200, 50, -10, 60},
      {"few units", 0, true, 4, 200, 50, 4, 4},
      {"no totals: one unit", 0, true, 10, 0, 0, 1, 1},
      {"never beyond capacity", 45, true, 100, 100, 100, 5, 50},
      {"release down to the floor", 20, false, 100, 200, 50, 8, 12},
      {"release limited by units", 20, false, 3, 200, 50, 3, 17},
      {"below the floor nothing", 5, false, 100, 200, 50, 0, 5},
      {"no totals: release all", 9, false, 100, 0, 0, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The setter takes an allocation above the capacity, such as 60 of 50, which a read from a
    // save refuses. The over-capacity case depends on that.
    refinery->SetMaintPair(50, c.allocated, kCtx);
    // 999 is expected by no case, so a step that leaves its output unwritten fails.
    int32_t moved = 999;
    const int32_t answer = c.allocate ? refinery->AllocateShare(c.units, c.n, c.m, &moved, kCtx)
                                      : refinery->ReleaseShare(c.units, c.n, c.m, &moved, kCtx);
    // The answer is 1 even when nothing moves; callers have to look at the moved count to learn
    // what happened.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(refinery->GetAllocated(), c.after);
  }
}

// The texts have a fixed width of ten, padded with spaces, and PROCESSING fills it exactly. Codes
// past either end of the known states give the padded UNKNOWN instead of failing.
TEST(ProcFacilityStateTextTest, TenCharacterTexts) {
  const std::pair<int32_t, const char*> cases[] = {
      {kProcFacilNone, "NONE      "}, {kProcFacilWaiting, "WAITING   "}, {kProcFacilProcessing, "PROCESSING"},
      {kProcFacilDone, "DONE      "}, {kProcFacilIdle, "IDLE      "},  {5, "UNKNOWN   "},
      {-1, "UNKNOWN   "},
  };
  for (auto [state, text] : cases) EXPECT_STREQ(ProcFacilStateText(state), text) << state;
}

TEST_F(ProcFacilityTest, ProductionValidityFollowsOperability) {
  ProductionFacility* refinery = NewRefinery();
  ASSERT_NE(refinery, nullptr);
  ASSERT_EQ(refinery->IsOperable(), 1);
  EXPECT_EQ(refinery->Validate(), 1);
  // An operable facility sent IDLE wakes itself again at once, so it never rests IDLE.
  refinery->GoIdle(kCtx);
  EXPECT_EQ(refinery->GetProcFacilState(), kProcFacilWaiting);
  // Control kind 3 makes the refinery inoperable, so this time it stays IDLE instead of waking
  // itself. It also loses its allocation, and IDLE now counts as valid.
  refinery->SetControlKind(3, kCtx);
  EXPECT_EQ(refinery->IsOperable(), 0);
  EXPECT_EQ(refinery->GetProcFacilState(), kProcFacilIdle);
  EXPECT_EQ(refinery->GetAllocated(), 0);
  EXPECT_EQ(refinery->Validate(), 1);
}

TEST(ProcFacilitySaveTest, SaveLoadAndChecksumRoundTrip) {
  // One type of each class: the shipyard is a manufacturing facility and the mine a production
  // facility, whose saved form also carries the modifier and the maintenance pair.
  for (TypeKey type : {facilities::kShipyard, facilities::kMine}) {
    SCOPED_TRACE(type.GetTypeCode());
    std::vector<uint8_t> bytes;
    uint32_t crc = 0;
    {
      // The first world lives in this block alone, so what is checked afterwards can come only
      // from the saved bytes and the checksum.
      FacilitiesFixture fixture;
      auto* facility = static_cast<ProcFacil*>(fixture.NewFacility(type, fixture.NewSystem(1), 1));
      ASSERT_NE(facility, nullptr);
      // Production facilities wake themselves when Created.
      if (facility->GetProcFacilState() == kProcFacilIdle) facility->Wake(kCtx);
      facility->SetPointPresent(1, kCtx);
      ASSERT_EQ(facility->GetProcFacilState(), kProcFacilProcessing);
      if (auto* production = dynamic_cast<ProductionFacility*>(facility)) {
        production->SetProductionModifier(120, kCtx);
        production->SetMaintPair(50, 7, kCtx);
      }
      bytes = test::SavedBytes(*facility);
      crc = test::ObjectCrc(*facility);
      // Changed after the bytes and checksum were taken, so the saved form is unaffected. It shows
      // that a completion date one day later is enough to change the checksum.
      facility->SetETC(facility->GetETC() + 1, kCtx);
      EXPECT_NE(test::ObjectCrc(*facility), crc);
    }
    FacilitiesFixture fixture;
    std::unique_ptr<GameObj> copy = CreateGameObj(static_cast<int32_t>(type.GetTypeCode()));
    ASSERT_NE(copy, nullptr);
    io::MemoryReader reader(bytes);
    ASSERT_EQ(copy->Read(reader), 1);
    EXPECT_EQ(test::SavedBytes(*copy), bytes);
    EXPECT_EQ(test::ObjectCrc(*copy), crc);
    auto* loaded = static_cast<ProcFacil*>(copy.get());
    EXPECT_EQ(loaded->GetProcFacilState(), kProcFacilProcessing);
    EXPECT_EQ(loaded->GetPointPresent(), 1);
    // One step for waking and one for starting to process, as in the cycle test; reading must
    // restore the count, not begin a new one.
    EXPECT_EQ(loaded->GetStamp(), 2);
    EXPECT_EQ(loaded->MutableProcFacilData()->GetTimer()->IsActive(), 1);
    if (auto* production = dynamic_cast<ProductionFacility*>(loaded)) {
      EXPECT_EQ(production->GetProductionModifier(), 120);
      EXPECT_EQ(production->GetAllocated(), 7);
    }
    // The copy leaves the registry before other objects are read from the same saved bytes and
    // before its memory is freed.
    UnregisterObject(copy.get());
    // Cutting 1 byte breaks the last word, 4 bytes remove it whole, and 12 remove the last three
    // words, which in a mine are the maintenance pair and the modifier. A short read has to answer
    // 0 in each case.
    for (size_t cut : {size_t{1}, size_t{4}, size_t{12}}) {
      std::unique_ptr<GameObj> partial = CreateGameObj(static_cast<int32_t>(type.GetTypeCode()));
      io::MemoryReader short_reader(std::span<const uint8_t>(bytes).first(bytes.size() - cut));
      EXPECT_EQ(partial->Read(short_reader), 0) << cut;
      UnregisterObject(partial.get());
    }
  }
}

// A mine's saved maintenance pair is what a mine can hold: 0 <= allocated <= capacity <= its fixed 50. The
// pair is the last three words but the modifier; the probe's pair (capacity 50, allocated 0x8600001c, the
// word 723344774 written over its top byte) once left the side's balancing spinning for ever.
TEST(ProcFacilitySaveTest, AReadRefusesAMaintenancePairNoMineHolds) {
  std::vector<uint8_t> bytes;
  {
    FacilitiesFixture fixture;
    auto* mine = static_cast<ProductionFacility*>(fixture.NewFacility(facilities::kMine, fixture.NewSystem(1), 1));
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->SetMaintPair(50, 7, kCtx), 1);
    bytes = test::SavedBytes(*mine);
  }
  // Three words of 4 bytes end the form: capacity at this offset, allocated 4 bytes on, then the
  // modifier. A field added after them would move the pair and this offset with it.
  const size_t pair_at = bytes.size() - 12;
  // Writes the low byte first, as the saved form holds its words: 50 becomes 32 00 00 00 in
  // hexadecimal.
  const auto put = [](std::vector<uint8_t>& to, size_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) to[at + static_cast<size_t>(i)] = static_cast<uint8_t>(word >> (8 * i));
  };
  struct Case {
    const char* what;
    int32_t capacity;
    int32_t allocated;
    bool read;
  };
  // The refused pairs break one rule at a time where they can. In (51, 0) the allocation is fine
  // and the capacity is too large. In (-1, -1) the allocation does not exceed the capacity, so the
  // sign has to be checked by itself.
  const Case cases[] = {
      {"as saved", 50, 7, true},
      {"before the mine is made", 0, 0, true},
      {"all of it allocated", 50, 50, true},
      {"more allocated than the capacity", 50, 51, false},
      {"a negative allocation", 50, -1, false},
      {"the probe's allocation", 50, static_cast<int32_t>(0x8600001cu), false},
      {"more capacity than a mine has", 51, 0, false},
      {"a negative capacity", -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Edits a new copy of the saved bytes, so one case cannot leak into the next.
    std::vector<uint8_t> edited = bytes;
    put(edited, pair_at, static_cast<uint32_t>(c.capacity));
    put(edited, pair_at + 4, static_cast<uint32_t>(c.allocated));
    FacilitiesFixture fixture;
    std::unique_ptr<GameObj> copy = CreateGameObj(static_cast<int32_t>(facilities::kMine.GetTypeCode()));
    io::MemoryReader reader(edited);
    EXPECT_EQ(copy->Read(reader), c.read ? 1 : 0);
    UnregisterObject(copy.get());
  }
}

}  // namespace
}  // namespace qor
