// Tests of the timer event kinds: checks, firing, rescheduling, staleness and their saved form.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/base/save_stream.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "support/made_timer.h"
#include "support/rules_world.h"
#include "support/synthetic_character_mgr.h"
#include "support/synthetic_forces.h"
#include "support/type_record_builder.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/fleet.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"
#include "core/posting/owned_timer_event.h"
#include "data/rules/rules_timers.h"
#include "world/events/world_timers.h"
#include "support/rank_classes.h"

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

using test::TimerFor;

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
  test::RegisterTestClasses();
  constexpr TypeCodeRange kSystems{0x90, 0x98};
  constexpr TypeCodeRange kSides{0xF3, 0xF4};
  constexpr TypeCodeRange kCharacters{0x30, 0x3C};
  const struct {
    int32_t code;
    TypeCodeRange targets;
  } kinds[] = {{0x380, {0x14, 0x20}}, {0x381, kSides},       {0x382, kSides},       {0x383, kSystems},
               {0x384, kSystems},     {0x385, kSystems},     {0x386, kSystems},     {0x387, {0x01, 0xFF}},
               {0x388, kCharacters},  {0x389, kCharacters},  {0x38A, kCharacters},  {0x38D, kSystems},
               {0x38E, kSystems},     {0x38F, {0xF9, 0xFA}}, {0x390, {0xF9, 0xFA}}, {0x394, {0x28, 0x30}}};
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
  std::vector<test::PostedEvent*> scheduled = journey.world.ScheduledTimers(HyperdriveTimer::kTypeId);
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

// Base delay 0 with a spread may draw a gap of 0 (the timer fires again that day); only a setting of no
// delay and no spread waits one day, or it would fire for ever within its day.
TEST(TimerEventsTest, ATimerFiresEveryBaseDelayPlusADrawOverItsSpread) {
  const struct {
    int32_t base;
    int32_t spread;
    int32_t least_gap;
    int32_t most_gap;
    bool least_drawn;  // the least gap shows among twenty draws
  } settings[] = {{5, 0, 5, 5, true}, {5, 3, 5, 8, false}, {0, 2, 0, 2, true}, {0, 0, 1, 1, true}};
  for (const auto& setting : settings) {
    SCOPED_TRACE(testing::Message() << "base " << setting.base << ", spread " << setting.spread);
    RulesWorld world(TwoSystems());
    GameObj* owner = world.world().NewObject(0x20, 1);
    TimerSpec* spec = owner->MutableHyperdriveTimer();
    spec->SetBase(setting.base);
    spec->SetSpread(setting.spread);
    spec->SetActiveBit(1);
    g_fired = 0;
    auto timer = TimerFor<CountingTimer>(*owner, *spec, 100);
    int32_t due = timer->GetDueDay();
    std::vector<int32_t> gaps;
    for (int32_t firing = 1; firing <= 20; ++firing) {
      ASSERT_EQ(timer->Execute(), 1);
      EXPECT_EQ(g_fired, firing);
      gaps.push_back(timer->GetDueDay() - due);
      due = timer->GetDueDay();
    }
    const int32_t least = *std::min_element(gaps.begin(), gaps.end());
    EXPECT_GE(least, setting.least_gap);
    if (setting.least_drawn) {
      EXPECT_EQ(least, setting.least_gap);
    }
    EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()), setting.most_gap);
    if (setting.spread == 0) {
      EXPECT_EQ(due, 100 + 20 * setting.least_gap);
    }
  }
}

// The gaps of a timer with a spread come from the rules generator: with the world's fixed seed they are
// this sequence, and a spread that were ignored, or drawn over another range, would give another.
TEST(TimerEventsTest, WithTheFixedSeedTheGapsOverASpreadAreTheGeneratorsDraws) {
  const struct {
    int32_t base;
    int32_t spread;
    std::vector<int32_t> gaps;
  } settings[] = {
      {5, 3, {7, 6, 6, 7, 8, 5, 5, 7, 8, 7, 7, 6, 8, 7, 5, 6}},
      {0, 2, {1, 0, 1, 1, 2, 0, 0, 1, 2, 1, 2, 1, 2, 2, 0, 0}},
  };
  for (const auto& setting : settings) {
    SCOPED_TRACE(testing::Message() << "base " << setting.base << ", spread " << setting.spread);
    RulesWorld world(TwoSystems());
    GameObj* owner = world.world().NewObject(0x20, 1);
    TimerSpec* spec = owner->MutableHyperdriveTimer();
    spec->SetBase(setting.base);
    spec->SetSpread(setting.spread);
    spec->SetActiveBit(1);
    auto timer = TimerFor<CountingTimer>(*owner, *spec, 100);
    int32_t due = timer->GetDueDay();
    std::vector<int32_t> gaps;
    for (size_t firing = 0; firing < 16; ++firing) {
      ASSERT_EQ(timer->Execute(), 1);
      gaps.push_back(timer->GetDueDay() - due);
      due = timer->GetDueDay();
    }
    EXPECT_EQ(gaps, setting.gaps);
  }
}

TEST(TimerEventsTest, AWrongOrGoneOwnerOrAChangedSettingDropsTheTimerWithoutFiring) {
  Journey journey;
  GameObj* owner = journey.world.world().NewObject(0x20, 1);
  TimerSpec* spec = owner->MutableHyperdriveTimer();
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
  std::vector<test::PostedEvent*> scheduled = journey.world.ScheduledTimers(HyperdriveTimer::kTypeId);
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
  // A disaster takes resources; a resource incident finds one unit of energy (table 43 always answers that
  // kind, below the upper bound 10).
  RulesWorld world(TwoSystems(), test::RulesTablesBuilder()
                                     .SetGeneral(7717, 30)
                                     .SetGeneral(7718, 4)
                                     .SetGeneral(7719, 20)
                                     .SetGeneral(7714, 10)
                                     .SetIntTable(43, {{0, 4}}));
  std::vector<test::PostedEvent*> scheduled = world.ScheduledTimers(SideStatATimer::kTypeId);
  ASSERT_EQ(scheduled.size(), 1u);
  auto* disaster = dynamic_cast<SideStatATimer*>(scheduled[0]->event.get());
  ASSERT_NE(disaster, nullptr);
  disaster->SetDueDay(30);

  // Without a system there is nothing to strike.
  EXPECT_EQ(RunRandomDisasterIncident(*world.rules(), NotifyContext()), 1);
  EXPECT_EQ(RunRandomResourceIncident(*world.rules(), NotifyContext()), 1);

  const std::vector<System*> systems = {world.AddSystem(0x90000064u, 1), world.AddSystem(0x92000065u, 2)};
  for (System* system : systems) {
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetSystemEnergy(5, NotifyContext()), 1);
    ASSERT_EQ(system->SetSystemRawMaterial(3, NotifyContext()), 1);
  }
  // The systems an incident changed, as (energy, raw material) after it.
  const auto struck = [&systems] {
    std::vector<std::pair<int32_t, int32_t>> changed;
    for (System* system : systems) {
      const std::pair<int32_t, int32_t> now(system->GetSystemEnergy(), system->GetSystemRawMaterial());
      if (now != std::make_pair(5, 3)) changed.push_back(now);
    }
    return changed;
  };
  EXPECT_EQ(disaster->Execute(), 1);
  const std::vector<std::pair<int32_t, int32_t>> damaged = struck();
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_LE(damaged[0].first, 5);
  EXPECT_LE(damaged[0].second, 3);
  EXPECT_GE(disaster->GetDueDay(), 60);
  EXPECT_LE(disaster->GetDueDay(), 64);

  // Put back, then the resource incident strikes one system.
  for (System* system : systems) {
    ASSERT_EQ(system->SetSystemEnergy(5, NotifyContext()), 1);
    ASSERT_EQ(system->SetSystemRawMaterial(3, NotifyContext()), 1);
  }
  ASSERT_EQ(struck().size(), 0u);
  std::vector<test::PostedEvent*> resources = world.ScheduledTimers(SideStatBTimer::kTypeId);
  ASSERT_EQ(resources.size(), 1u);
  auto* resource_timer = dynamic_cast<TimerEvent*>(resources[0]->event.get());
  ASSERT_NE(resource_timer, nullptr);
  TimerEvent& resource = *resource_timer;
  resource.SetDueDay(30);
  EXPECT_EQ(resource.Execute(), 1);
  EXPECT_EQ(struck(), (std::vector<std::pair<int32_t, int32_t>>{{6, 3}}));
  EXPECT_GE(resource.GetDueDay(), 50);
}

// ---------------------------------------------------------------------------------------------------------
// Every kind on its real owner

// The owners of all the kinds in one small campaign: the character manager's galaxy with its cast, both
// sides and the manager, which the running game knows as its character manager; a shipyard type for the
// research lines; set-up finished, so the owners' changes post their events; the notifications of the
// views recorded. The rule parameters give each timer its own delay.
class OwnersWorld {
 public:
  static constexpr int32_t kArmDay = 20;

  OwnersWorld() {
    g_owners = this;
    host_.post_notification = &OwnersWorld::TakeNotification;
    world_.rules()
        .SetGeneral(7697, -7)  // uprising: the controller's loyalty
        .SetGeneral(7698, 3)   // ... every 3 days
        .SetGeneral(7691, -4)  // garrison: side 2's loyalty
        .SetGeneral(7692, 4)
        .SetGeneral(7693, 6)  // blockade, the people leaning to the blockader
        .SetGeneral(7694, 5)
        .SetGeneral(7695, 3)  // blockade, the people resisting
        .SetGeneral(7696, 5)
        .SetGeneral(7699, 2)  // uprising end
        .SetGeneral(7700, 0)
        .SetGeneral(7701, 6)  // uprising incident
        .SetGeneral(7702, 0)
        .SetGeneral(7703, 8)  // informant
        .SetGeneral(7704, 0)
        .SetGeneral(7168, 5)   // the side's scrap timer
        .SetGeneral(7169, 10)  // its research timer
        .SetGeneral(7170, 0);
    world_.ApplyRules();
    AddShipyardType();
    manager_key_ = world_.manager().GetKey();
    GetGameRoot()->SetFixedObject(FixedObject::kCharacterMgr, &world_.manager());
    world_.world().FinishSetup();
  }
  ~OwnersWorld() {
    GetGameRoot()->SetFixedObject(FixedObject::kCharacterMgr, nullptr);
    g_owners = nullptr;
  }
  OwnersWorld(const OwnersWorld&) = delete;
  OwnersWorld& operator=(const OwnersWorld&) = delete;

  test::CharacterMgrWorld& campaign() { return world_; }
  test::TestWorld& world() { return world_.world(); }
  ObjectKey ManagerKey() const { return manager_key_; }

  // System 100 (seen by both sides) for the side, with a regiment of the garrison side (0: none), populated,
  // its loyalty toward side 1 as given. Without a garrison the people's loyalty decides who controls it.
  System* PopulatedSystem(int32_t side, int32_t loyalty_toward_1, int32_t garrison_side = 0) {
    System* system = world_.AddSystem(test::mgr_cast::kSystem100, side);
    if (system == nullptr) return nullptr;
    if (garrison_side != 0) world_.AddRegiment(system, garrison_side);
    system->SetPopulated(1, ctx_);
    system->SetLoyalty(loyalty_toward_1, ctx_);
    return system;
  }
  // A Usable fleet of the side at the place with one cruiser aboard.
  CapShip* ShipAt(GameObj* place, int32_t side) {
    Fleet* fleet = world_.AddFleet(place, side);
    if (fleet == nullptr) return nullptr;
    CapShip* ship = world_.AddShip(fleet, side);
    fleet->RecomputeUsable(ctx_);
    return ship;
  }
  GameObj* Shipyard(GameObj* system) {
    return system->CreateChild(kShipyard, system->GetControlKind(), ctx_, 1, 1);
  }

  // The notifications of the code posted so far.
  int32_t NotificationsOf(int32_t code) const {
    int32_t count = 0;
    for (int32_t posted : notifications_) count += posted == code ? 1 : 0;
    return count;
  }
  // The type-queue events of the code posted so far with the new value.
  int32_t PostedChanges(int32_t code, int32_t new_value) {
    int32_t count = 0;
    for (const test::PostedEvent& posted : world().Events()) {
      const auto* source = dynamic_cast<const SourceEvent*>(posted.event.get());
      if (posted.delay_days < 0 && source != nullptr && source->TypeId() == code &&
          source->GetNewValue() == new_value) {
        ++count;
      }
    }
    return count;
  }
  void Forget() {
    world().ClearEvents();
    notifications_.clear();
  }

  const NotifyContext& ctx() const { return ctx_; }

 private:
  static constexpr TypeKey kShipyard = TypeKey::Make(type_code::kManufacturingFacility28, 1);

  static int32_t TakeNotification(std::unique_ptr<NotifPayload> payload) {
    if (g_owners == nullptr || payload == nullptr) return 0;
    g_owners->notifications_.push_back(payload->GetCode());
    return 1;
  }
  void AddShipyardType() {
    auto file = std::make_unique<SeedListFile>();
    file->GetSeedList().SetFamily(0x28, 0x2C);
    std::unique_ptr<DatRecord> record =
        test::MakeTypeRecord(0x28, 0x2C, kShipyard, {{20, 1}, {21, 1}, {26, 1}, {28, 5}});
    if (record && file->GetSeedList().GetRecords().Insert(record.get()) != 0) record.release();
    if (GetObjectTypeDb()->AddSeedListFile(file.get())) file.release();
  }

  static inline OwnersWorld* g_owners = nullptr;

  // The real kinds are registered before the test world registers its accepting stand-ins (the first
  // registration of a code wins).
  struct RealKinds {
    RealKinds() { test::RegisterTestClasses(); }
  } real_kinds_;
  // The running game whose character manager the discovery step asks for; it goes last.
  std::unique_ptr<GameRoot> running_root_ = [] {
    auto root = std::make_unique<GameRoot>();
    root->BeginNewGame();
    return root;
  }();
  test::CharacterMgrWorld world_;
  ObjectKey manager_key_;
  std::vector<int32_t> notifications_;
  NotifyContext ctx_;
  test::TestHost host_;
};

ObjectKey KeyOf(TypeKey record) { return ObjectKey(record.Value()); }

// One kind on its owner: how to make the owner, the owner's own switch of the setting the kind follows, and
// what one firing of the step changes.
struct KindCase {
  const char* name;
  int32_t code;
  GameObj* (*make)(OwnersWorld&);
  // Switches the owner's setting on (1) or off (0) through the owner's properties.
  void (*set)(OwnersWorld&, GameObj&, int32_t on);
  int32_t (*observe)(OwnersWorld&, GameObj&);
  int32_t before;
  int32_t after;
};

System& AsSystem(GameObj& owner) { return static_cast<System&>(owner); }
Side& AsSide(GameObj& owner) { return static_cast<Side&>(owner); }
Character& AsCharacter(GameObj& owner) { return static_cast<Character&>(owner); }
int32_t LoyaltyToward1(OwnersWorld&, GameObj& owner) { return AsSystem(owner).GetLoyalty(); }

const std::vector<KindCase>& KindCases() {
  static const std::vector<KindCase> cases = {
      {"a damaged ship is repaired by a tenth of its hull", FleetSlot138Timer::kTypeId,
       [](OwnersWorld& w) -> GameObj* { return w.ShipAt(w.PopulatedSystem(1, 80), 1); },
       [](OwnersWorld& w, GameObj& ship, int32_t on) {
         static_cast<CapShip&>(ship).SetHullValueDamage(on ? 5 : 0, w.ctx());
       },
       [](OwnersWorld&, GameObj& ship) { return static_cast<CapShip&>(ship).GetHullValueDamage(); }, 5, 3},
      {"an existing side adds its shipyards to its research line", SideResearchTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* {
         w.Shipyard(w.PopulatedSystem(1, 80));
         return w.campaign().side(1);
       },
       [](OwnersWorld& w, GameObj& side, int32_t on) { side.SetCreated(on, w.ctx()); },
       [](OwnersWorld&, GameObj& side) { return AsSide(side).GetShipyardRdPoints(); }, 0, 1},
      {"a side short of maintenance asks its one costly unit to scrap itself", SideScrapTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* {
         w.ShipAt(w.PopulatedSystem(1, 80), 1);
         Side* side = w.campaign().side(1);
         side->SetCreated(1, w.ctx());
         return side;
       },
       [](OwnersWorld& w, GameObj& side, int32_t on) { AsSide(side).SetMaintRequired(on ? 4 : 0, w.ctx()); },
       [](OwnersWorld&, GameObj&) {
         int32_t asking = 0;
         for (GameObj* unit = FirstInTypeRange({0x14, 0x1C}, kMasterView, 0); unit != nullptr;
              unit = NextInTypeRange(unit, {0x14, 0x1C}, 0)) {
           asking += unit->GetAutoscrapRequest();
         }
         return asking;
       },
       0, 1},
      {"a suppressed uprising ends", UprisingEndTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* {
         System* system = w.PopulatedSystem(1, 80);
         system->SetUprising(1, w.ctx());
         return system;
       },
       [](OwnersWorld& w, GameObj& system, int32_t on) { AsSystem(system).SetSuppressing(on, w.ctx()); },
       [](OwnersWorld&, GameObj& system) { return AsSystem(system).GetUprising(); }, 1, 0},
      {"an uprising costs the controller loyalty", UprisingLoyaltyTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* { return w.PopulatedSystem(1, 60); },
       [](OwnersWorld& w, GameObj& system, int32_t on) { AsSystem(system).SetUprising(on, w.ctx()); },
       &LoyaltyToward1, 60, 53},
      {"side 2's garrison costs side 2 loyalty", AssaultLoyaltyTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* { return w.PopulatedSystem(2, 20, 2); },
       [](OwnersWorld& w, GameObj& system, int32_t on) { AsSystem(system).SetGarrisoned(on, w.ctx()); },
       &LoyaltyToward1, 20, 24},
      {"the blockader the people lean to gains loyalty", BlockadeLoyaltyTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* {
         System* system = w.PopulatedSystem(1, 40);
         w.ShipAt(system, 2);
         return system;
       },
       [](OwnersWorld& w, GameObj& system, int32_t on) { AsSystem(system).SetBlockade(on, w.ctx()); },
       &LoyaltyToward1, 40, 34},
      {"an injured character heals by the slow amount", CharacterInjuryTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* {
         return w.campaign().AddCharacter(test::mgr_cast::kCommander, w.PopulatedSystem(1, 80));
       },
       [](OwnersWorld& w, GameObj& character, int32_t on) {
         AsCharacter(character).SetInjury(on ? 30 : 0, w.ctx());
       },
       [](OwnersWorld&, GameObj& character) { return AsCharacter(character).GetInjury(); }, 30, 25},
      {"a discoverer makes a companion with the potential aware", CharacterTimer389::kTypeId,
       [](OwnersWorld& w) -> GameObj* {
         System* home = w.PopulatedSystem(1, 80);
         Character* discoverer = w.campaign().AddCharacter(test::mgr_cast::kVeteran, home);
         w.campaign().AddCharacter(test::mgr_cast::kAdept, home);
         return discoverer;
       },
       [](OwnersWorld& w, GameObj& character, int32_t on) {
         AsCharacter(character).SetDiscoveringVyreUser(on, w.ctx());
       },
       [](OwnersWorld&, GameObj&) {
         auto* adept = dynamic_cast<Character*>(FindObject(KeyOf(test::mgr_cast::kAdept)));
         return adept != nullptr ? adept->GetVyreAware() : -1;
       },
       0, 1},
      {"a captive who can escape attempts it", CharacterEscapeTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* {
         return w.campaign().AddCharacter(test::mgr_cast::kCommander, w.PopulatedSystem(1, 80));
       },
       [](OwnersWorld& w, GameObj& character, int32_t on) {
         AsCharacter(character).SetCanEscape(on, w.ctx());
       },
       [](OwnersWorld& w, GameObj&) { return w.PostedChanges(0x317, 1); }, 0, 1},
      {"an uprising has its incident", UprisingPulseTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* { return w.PopulatedSystem(1, 60); },
       [](OwnersWorld& w, GameObj& system, int32_t on) { AsSystem(system).SetUprising(on, w.ctx()); },
       // Set and cleared again, each change told to the controller's view.
       [](OwnersWorld& w, GameObj&) { return w.NotificationsOf(0x152); }, 0, 2},
      // Held by its garrison against a people of no loyalty at all, so the informant always talks; both
      // sides' views are told of the incident and of its end.
      {"a disloyal people's informant talks", InformantIncidentTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* { return w.PopulatedSystem(1, 0, 1); },
       [](OwnersWorld& w, GameObj& system, int32_t on) {
         AsSystem(system).SetInformantTimerActive(on, w.ctx());
       },
       [](OwnersWorld& w, GameObj&) { return w.NotificationsOf(0x153); }, 0, 4},
      {"a processing mine finishes its point", ProcFacilTimer::kTypeId,
       [](OwnersWorld& w) -> GameObj* {
         auto* mine = static_cast<ProcFacil*>(w.campaign().AddObject(
             TypeKey::Make(type_code::kProductionFacilityType2C, 1), w.PopulatedSystem(1, 80), 1));
         if (mine == nullptr) return nullptr;
         mine->Wake(w.ctx());
         mine->SetPointPresent(1, w.ctx());
         return mine->GetProcFacilState() == kProcFacilProcessing ? mine : nullptr;
       },
       [](OwnersWorld& w, GameObj& mine, int32_t on) {
         static_cast<ProcFacil&>(mine).SetProcessing(on, w.ctx());
       },
       [](OwnersWorld&, GameObj& mine) { return static_cast<ProcFacil&>(mine).GetPointProcessed(); }, 0, 1},
  };
  return cases;
}

// The owner made, its setting off, the world's events forgotten, and the setting switched on on the arming
// day: the one timer of the kind scheduled for the owner, taken from the world and given its due day as the
// queue would.
struct Armed {
  GameObj* owner = nullptr;
  std::unique_ptr<OwnedTimerEvent> timer;
  int32_t delay = -1;
};

std::vector<test::PostedEvent*> ScheduledFor(OwnersWorld& w, int32_t code, const GameObj& owner) {
  std::vector<test::PostedEvent*> found;
  for (test::PostedEvent& posted : w.world().Events()) {
    if (posted.delay_days >= 0 && posted.event != nullptr && posted.event->TypeId() == code &&
        posted.event->GetTarget() == owner.GetKey()) {
      found.push_back(&posted);
    }
  }
  return found;
}

Armed TakeTimer(OwnersWorld& w, const KindCase& c, const GameObj& owner) {
  Armed armed;
  std::vector<test::PostedEvent*> scheduled = ScheduledFor(w, c.code, owner);
  EXPECT_EQ(scheduled.size(), 1u);
  if (scheduled.empty()) return armed;
  test::PostedEvent& last = *scheduled.back();
  auto* timer = dynamic_cast<OwnedTimerEvent*>(last.event.get());
  EXPECT_NE(timer, nullptr);
  if (timer == nullptr) return armed;
  last.event.release();
  armed.timer.reset(timer);
  armed.delay = last.delay_days;
  armed.timer->SetDueDay(GetGameDay() + armed.delay);
  return armed;
}

Armed Arm(OwnersWorld& w, const KindCase& c) {
  Armed armed;
  armed.owner = c.make(w);
  EXPECT_NE(armed.owner, nullptr);
  if (armed.owner == nullptr) return armed;
  c.set(w, *armed.owner, 0);
  w.Forget();
  w.world().SetGameDay(OwnersWorld::kArmDay);
  c.set(w, *armed.owner, 1);
  Armed taken = TakeTimer(w, c, *armed.owner);
  taken.owner = armed.owner;
  return taken;
}

TEST(TimerKindsTest, EachKindFiresItsOwnersStepOnItsDueDayAndFilesItselfAgain) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    OwnersWorld w;
    Armed armed = Arm(w, c);
    ASSERT_NE(armed.timer, nullptr);
    OwnedTimerEvent& timer = *armed.timer;
    EXPECT_EQ(timer.TypeId(), c.code);
    // The first due day: the arming day plus the base delay and a draw over the spread.
    const TimerSpec copy = timer.GetSpecCopy();
    EXPECT_GT(copy.GetBase(), 0);
    EXPECT_GE(armed.delay, copy.GetBase());
    EXPECT_LE(armed.delay, copy.GetBase() + copy.GetSpread());
    ASSERT_NE(timer.TimerSpecOf(), nullptr);
    EXPECT_EQ(*timer.TimerSpecOf(), copy);

    const int32_t due = OwnersWorld::kArmDay + armed.delay;
    w.world().SetGameDay(due);
    EXPECT_EQ(c.observe(w, *armed.owner), c.before);
    CheckResult result;
    EXPECT_EQ(timer.Validate(&result), 1);
    EXPECT_EQ(result, CheckResult::Accepted());
    EXPECT_EQ(timer.Execute(), 1);
    EXPECT_EQ(c.observe(w, *armed.owner), c.after);
    EXPECT_GE(timer.GetDueDay(), due + copy.GetBase());
    EXPECT_LE(timer.GetDueDay(), due + copy.GetBase() + copy.GetSpread());
  }
}

TEST(TimerKindsTest, ASupersededSettingDropsItsOldTimerWithoutFiringAndTheNewOneFires) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    OwnersWorld w;
    Armed first = Arm(w, c);
    ASSERT_NE(first.timer, nullptr);
    // Off and on again on the same day: the first event is stale, a second one is scheduled.
    c.set(w, *first.owner, 0);
    c.set(w, *first.owner, 1);
    Armed second = TakeTimer(w, c, *first.owner);
    ASSERT_NE(second.timer, nullptr);
    EXPECT_NE(second.timer->GetSpecCopy().GetChangeCount(), first.timer->GetSpecCopy().GetChangeCount());

    EXPECT_EQ(c.observe(w, *first.owner), c.before);
    EXPECT_EQ(first.timer->Execute(), 0);
    EXPECT_EQ(c.observe(w, *first.owner), c.before);
    EXPECT_EQ(second.timer->Execute(), 1);
    EXPECT_EQ(c.observe(w, *first.owner), c.after);
  }
}

TEST(TimerKindsTest, ATimerAimedAtAnotherKindOrAtADestroyedOwnerIsDroppedWithoutFiring) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    OwnersWorld w;
    Armed armed = Arm(w, c);
    ASSERT_NE(armed.timer, nullptr);

    // The character manager is of none of the kinds' owner classes.
    std::unique_ptr<EventBase> clone = armed.timer->Clone();
    auto& misdirected = static_cast<OwnedTimerEvent&>(*clone);
    misdirected.SetTarget(w.ManagerKey());
    CheckResult result;
    EXPECT_EQ(misdirected.Validate(&result), 0);
    EXPECT_EQ(result, CheckResult::General(0x17));
    EXPECT_EQ(misdirected.TimerSpecOf(), nullptr);
    EXPECT_EQ(misdirected.Execute(), 0);
    EXPECT_EQ(c.observe(w, *armed.owner), c.before);

    ASSERT_EQ(armed.owner->SetDestroyedReason(12, w.ctx()), 1);
    const int32_t after_destruction = c.observe(w, *armed.owner);
    EXPECT_EQ(armed.timer->Validate(&result), 1);
    EXPECT_EQ(result, CheckResult::General(0x12));
    EXPECT_EQ(armed.timer->TimerSpecOf(), nullptr);
    EXPECT_EQ(armed.timer->Fire(), 0);
    EXPECT_EQ(armed.timer->Execute(), 0);
    EXPECT_EQ(c.observe(w, *armed.owner), after_destruction);
  }
}

TEST(TimerKindsTest, TheDiscoveryStepIsSkippedWithoutACharacterManager) {
  OwnersWorld w;
  const KindCase* discovery = nullptr;
  for (const KindCase& c : KindCases()) {
    if (c.code == CharacterTimer389::kTypeId) discovery = &c;
  }
  ASSERT_NE(discovery, nullptr);
  Armed armed = Arm(w, *discovery);
  ASSERT_NE(armed.timer, nullptr);
  GetGameRoot()->SetFixedObject(FixedObject::kCharacterMgr, nullptr);
  EXPECT_EQ(RunVyreDiscovery(AsCharacter(*armed.owner), w.ctx()), 1);
  EXPECT_EQ(armed.timer->Execute(), 1);
  EXPECT_EQ(discovery->observe(w, *armed.owner), discovery->before);
}

}  // namespace
}  // namespace qor
