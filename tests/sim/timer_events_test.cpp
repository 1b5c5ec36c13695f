// Tests of the timer event kinds: checks, firing, rescheduling, staleness and their saved form.
#include "sim/timer_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/crc32.h"
#include "core/save_stream.h"
#include "sim/event_factory.h"
#include "support/rules_world.h"
#include "support/synthetic_forces.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

using test::RulesWorld;

std::vector<test::GalaxySystemRecord> TwoSystems() {
  return {{0x90, 100, 11, 3, 120, 110}, {0x92, 101, 12, 4, 3120, 110}};
}

// A kind whose step only counts, to see when a timer fires and when it is dropped without firing.
int32_t g_fired = 0;
int32_t CountFiring(GameObj&, const NotifyContext&) { return ++g_fired; }
using CountingTimer =
    TimerEventOf<0x396, GameObj, lookup_range::kGameObj, &GameObj::GetHyperdriveTimer, &CountFiring>;

// A timer made the way the scheduling makes one: the owner's live setting copied, due on `due`.
template <class Kind>
std::unique_ptr<Kind> TimerFor(const GameObj& owner, const TimerSpec& spec, int32_t due) {
  auto timer = std::make_unique<Kind>();
  timer->SetTarget(owner.GetKey());
  timer->SetSpecCopy(spec);
  timer->SetDueDay(due);
  return timer;
}

// A fleet of side 1 with a cruiser at 100, on its way to 101 (9 days from day 40).
struct Journey {
  Journey() : world(TwoSystems()) {
    world.world().SetGameDay(40);
    from = world.AddSystem(0x90000064u, 1);
    to = world.AddSystem(0x92000065u, 2);
    fleet = world.NewFleet(from, 1);
    world.NewUnit(test::forces::kCruiser, fleet, 1);
    const NotifyContext ctx;
    MoveObjectByRules(fleet->GetKey(), to->GetKey(), ctx);
    world.rules()->BeginTransit(*fleet, from->GetKey(), to->GetKey(), ctx);
  }

  RulesWorld world;
  System* from = nullptr;
  System* to = nullptr;
  Fleet* fleet = nullptr;
};

TEST(TimerEventsTest, TheRegisteredFactoryMakesTheRealKinds) {
  RegisterEventFactories();
  const struct {
    int32_t code;
    TypeCodeRange targets;
  } kinds[] = {{0x387, {0x01, 0xFF}}, {0x38F, {0xF9, 0xFA}}, {0x390, {0xF9, 0xFA}}};
  for (const auto& kind : kinds) {
    std::unique_ptr<EventBase> event = CreateEvent(kind.code);
    auto* timer = dynamic_cast<OwnedTimerEvent*>(event.get());
    ASSERT_NE(timer, nullptr) << kind.code;
    EXPECT_EQ(timer->TypeId(), kind.code);
    EXPECT_EQ(timer->TargetTypeRange().lo, kind.targets.lo);
    EXPECT_EQ(timer->TargetTypeRange().hi, kind.targets.hi);
    EXPECT_EQ(timer->IsSatisfied(), 0);
  }
}

TEST(TimerEventsTest, TheHyperdriveTimerEndsTheJourneyAndIsThenStale) {
  Journey journey;
  ASSERT_EQ(journey.fleet->GetHyperdriveActive(), 1);
  ASSERT_EQ(journey.fleet->GetETA(), 49);
  std::vector<test::PostedEvent*> scheduled = journey.world.ScheduledTimers(kHyperdriveTimerCode);
  ASSERT_EQ(scheduled.size(), 1u);
  ASSERT_EQ(scheduled[0]->delay_days, 9);
  auto* timer = dynamic_cast<HyperdriveTimer*>(scheduled[0]->event.get());
  ASSERT_NE(timer, nullptr);
  // The queue gives it its due day: today plus the delay.
  timer->SetDueDay(49);
  journey.world.world().SetGameDay(49);

  CheckResult result;
  EXPECT_EQ(timer->Validate(&result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(timer->Execute(), 1);
  EXPECT_EQ(journey.fleet->GetHyperdriveActive(), 0);
  EXPECT_EQ(journey.fleet->GetETA(), 0);
  EXPECT_EQ(timer->GetDueDay(), 49 + 9);
  int32_t settled = 0;
  EXPECT_EQ(journey.world.rules()->CheckLocationChange(*journey.fleet, &settled, NotifyContext()), 1);
  EXPECT_EQ(settled, 1);

  // Switching the hyperdrive off changed the setting: the refiled event dies at its next due day.
  EXPECT_EQ(timer->TimerSpecOf()->GetChangeCount(), timer->GetSpecCopy().GetChangeCount() + 1);
  EXPECT_EQ(timer->Execute(), 0);
}

TEST(TimerEventsTest, ATimerFiresEveryBaseDelayPlusADrawOverItsSpread) {
  const struct {
    int32_t base;
    int32_t spread;
  } settings[] = {{5, 0}, {5, 3}};
  for (const auto& setting : settings) {
    RulesWorld world(TwoSystems());
    GameObj* owner = world.world().NewObject(0x20, 1);
    TimerSpec* spec = owner->GetHyperdriveTimer();
    spec->SetBase(setting.base);
    spec->SetSpread(setting.spread);
    spec->SetActiveBit(1);
    g_fired = 0;
    auto timer = TimerFor<CountingTimer>(*owner, *spec, 100);
    int32_t due = timer->GetDueDay();
    for (int32_t firing = 1; firing <= 20; ++firing) {
      ASSERT_EQ(timer->Execute(), 1);
      EXPECT_EQ(g_fired, firing);
      const int32_t gap = timer->GetDueDay() - due;
      EXPECT_GE(gap, setting.base);
      EXPECT_LE(gap, setting.base + setting.spread);
      due = timer->GetDueDay();
    }
    if (setting.spread == 0) {
      EXPECT_EQ(due, 100 + 20 * 5);
    }
  }
}

TEST(TimerEventsTest, AWrongOrGoneOwnerOrAChangedSettingDropsTheTimerWithoutFiring) {
  Journey journey;
  GameObj* owner = journey.world.world().NewObject(0x20, 1);
  TimerSpec* spec = owner->GetHyperdriveTimer();
  spec->SetBase(2);
  spec->SetActiveBit(1);
  const NotifyContext ctx;
  g_fired = 0;

  // A rules timer aimed at a Side is of the wrong kind.
  auto misdirected = std::make_unique<SideStatATimer>();
  misdirected->SetTarget(ObjectKey::Make(type_code::kSide, 16));
  CheckResult result;
  EXPECT_EQ(misdirected->Validate(&result), 0);
  EXPECT_EQ(result, CheckResult::General(0x17));
  EXPECT_EQ(misdirected->Execute(), 0);
  EXPECT_EQ(misdirected->TimerSpecOf(), nullptr);

  // An owner that is not there.
  auto orphan = TimerFor<CountingTimer>(*owner, *spec, 10);
  orphan->SetTarget(ObjectKey(0x20FFFFF0u));
  EXPECT_EQ(orphan->Validate(&result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
  EXPECT_EQ(orphan->Execute(), 0);

  // A setting changed after the timer was made (switched off and on again).
  auto stale = TimerFor<CountingTimer>(*owner, *spec, 10);
  spec->SetActiveBit(0);
  spec->SetActiveBit(1);
  EXPECT_EQ(stale->Execute(), 0);

  // A destroyed owner.
  auto doomed = TimerFor<CountingTimer>(*owner, *spec, 10);
  owner->SetDestroyedReason(12, ctx);
  EXPECT_EQ(doomed->Validate(&result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
  EXPECT_EQ(doomed->Execute(), 0);
  EXPECT_EQ(doomed->Fire(), 0);
  EXPECT_EQ(g_fired, 0);
}

TEST(TimerEventsTest, SavedFormKeepsTheDueDayAndTheSettingsCopy) {
  Journey journey;
  std::vector<test::PostedEvent*> scheduled = journey.world.ScheduledTimers(kHyperdriveTimerCode);
  ASSERT_EQ(scheduled.size(), 1u);
  auto& timer = static_cast<HyperdriveTimer&>(*scheduled[0]->event);
  timer.SetDueDay(49);

  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(timer.Save(writer), 1);
  const auto bytes = writer.GetBytes();
  HyperdriveTimer loaded;
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(loaded.Load(reader), 1);
  EXPECT_EQ(loaded.GetTarget(), journey.fleet->GetKey());
  EXPECT_EQ(loaded.GetDueDay(), 49);
  EXPECT_EQ(loaded.GetSpecCopy(), timer.GetSpecCopy());
  Crc32 original_crc;
  Crc32 loaded_crc;
  timer.Checksum(original_crc);
  loaded.Checksum(loaded_crc);
  EXPECT_EQ(loaded_crc.Value(), original_crc.Value());
  std::unique_ptr<EventBase> clone = timer.Clone();
  ASSERT_NE(dynamic_cast<HyperdriveTimer*>(clone.get()), nullptr);
  EXPECT_EQ(static_cast<HyperdriveTimer&>(*clone).GetSpecCopy(), timer.GetSpecCopy());

  // The journey was cut short before the save: the loaded timer is dropped at its due day.
  journey.fleet->StopHyperdrive(NotifyContext());
  EXPECT_EQ(loaded.Execute(), 0);
}

TEST(TimerEventsTest, TheRulesIncidentTimersStrikeOneExistingSystemAndFileThemselvesAgain) {
  RulesWorld world(TwoSystems(), test::RulesTablesBuilder().SetGeneral(7717, 30).SetGeneral(7718, 4));
  std::vector<test::PostedEvent*> scheduled = world.ScheduledTimers(kDisasterTimerCode);
  ASSERT_EQ(scheduled.size(), 1u);
  auto* disaster = dynamic_cast<SideStatATimer*>(scheduled[0]->event.get());
  ASSERT_NE(disaster, nullptr);
  disaster->SetDueDay(30);

  // Without a system there is nothing to strike.
  EXPECT_EQ(RunRandomDisasterIncident(*world.rules(), NotifyContext()), 1);
  EXPECT_EQ(RunRandomResourceIncident(*world.rules(), NotifyContext()), 1);

  world.AddSystem(0x90000064u, 1);
  world.AddSystem(0x92000065u, 2);
  EXPECT_EQ(disaster->Execute(), 1);
  EXPECT_GE(disaster->GetDueDay(), 60);
  EXPECT_LE(disaster->GetDueDay(), 64);

  std::vector<test::PostedEvent*> resources = world.ScheduledTimers(kResourceTimerCode);
  ASSERT_EQ(resources.size(), 1u);
  EXPECT_EQ(resources[0]->event->Execute(), 1);
}

}  // namespace
}  // namespace qor
