// The rules' change steps run by the simulation's change events: an emptied destroyed object goes back
// under the side root, and a parent change acknowledges the destruction of a unit deleted when destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/posting/change_events.h"
#include "core/posting/event_posting.h"
#include "data/rules/rules_mgr.h"
#include "sim/object_change_events.h"
#include "support/rules_world.h"
#include "support/synthetic_forces.h"
#include "support/synthetic_galaxy.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

using test::RulesTablesBuilder;
using test::RulesWorld;
namespace forces = test::forces;

// Sector 11 holds 100 and 102, five map units apart (below the speed constant, parameter 5120 = 10);
// sector 12 holds 101, 3000 units east of 100, and 103, 400 units south of 101.
constexpr uint32_t kSystem100 = 0x90000064u;
constexpr uint32_t kSystem102 = 0x90000066u;
constexpr uint32_t kSystem101 = 0x92000065u;
constexpr uint32_t kSystem103 = 0x92000067u;
constexpr TypeKey kRegiment = TypeKey::Make(type_code::kTroopReg, 2);

std::vector<test::GalaxySystemRecord> RulesGalaxy() {
  return {{0x90, 100, 11, 3, 120, 110},
          {0x90, 102, 11, 3, 123, 114},
          {0x92, 101, 12, 4, 3120, 110},
          {0x92, 103, 12, 4, 3120, 510}};
}

// Systems 100 and 102 for side 1, 101 for side 2, 103 neutral.
struct Galaxy {
  explicit Galaxy(const RulesTablesBuilder& tables = RulesTablesBuilder()) : world(RulesGalaxy(), tables) {
    s100 = world.AddSystem(kSystem100, 1);
    s102 = world.AddSystem(kSystem102, 1);
    s101 = world.AddSystem(kSystem101, 2);
    s103 = world.AddSystem(kSystem103, 3);
  }

  // A fleet of the side in the place with one ship of the type.
  Fleet* FleetWith(GameObj* place, int32_t side, TypeKey ship = forces::kCruiser) {
    Fleet* fleet = world.NewFleet(place, side);
    if (fleet != nullptr) world.NewUnit(ship, fleet, side);
    return fleet;
  }

  RulesWorld world;
  System* s100 = nullptr;
  System* s102 = nullptr;
  System* s101 = nullptr;
  System* s103 = nullptr;
};

TEST(RulesChangeEventsTest, OnlyADestroyedEmptyUnlockedObjectAsksToGoBackUnderTheRoot) {
  Galaxy g;
  g.world.world().FinishSetup();
  const NotifyContext ctx;
  const struct {
    const char* what;
    bool destroy;
    bool lock;
    bool child;
    bool posts;
  } cases[] = {
      {"destroyed and empty", true, false, false, true},
      {"alive", false, false, false, false},
      {"locked", true, true, false, false},
      {"not empty", true, false, true, false},
  };
  for (const auto& c : cases) {
    GameObj* fleet = g.world.NewFleet(g.s100, 1);
    if (c.child) g.world.NewUnit(forces::kCruiser, fleet, 1);
    if (c.lock) fleet->SetLocked(1, ctx);
    if (c.destroy) fleet->SetDestroyedReason(12, ctx);
    g.world.world().ClearEvents();
    EXPECT_EQ(RequestReparentIfEmpty(*fleet, ctx), 1) << c.what;
    const std::vector<int32_t> codes = g.world.world().EventCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ReparentToRootEvent::kTypeId), c.posts ? 1 : 0) << c.what;
    // The game's own event runs the move.
    for (test::PostedEvent& posted : g.world.world().Events()) {
      if (posted.event->TypeId() != ReparentToRootEvent::kTypeId) continue;
      ASSERT_NE(dynamic_cast<ReparentToRootEvent*>(posted.event.get()), nullptr) << c.what;
      EXPECT_EQ(posted.event->Execute(), 0) << c.what;
    }
    EXPECT_EQ(fleet->GetParent() == g.world.world().SideRoot(), c.posts) << c.what;
  }
  // A permanent object stays where it is.
  g.s101->SetDestroyedReason(12, ctx);
  g.world.world().ClearEvents();
  EXPECT_EQ(RequestReparentIfEmpty(*g.s101, ctx), 1);
  EXPECT_TRUE(g.world.world().EventCodes().empty());
}

// The real parent-change event (0x320) acknowledges a destroyed unit's destruction once it has moved, so
// the unit can be deleted; a unit still alive is left alone.
TEST(RulesChangeEventsTest, AParentChangeEventAcknowledgesADestroyedUnitThatIsDeletedWhenDestroyed) {
  Galaxy g;
  g.world.world().FinishSetup();
  const NotifyContext ctx;
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "alive");
    GameObj* regiment = g.world.NewUnit(kRegiment, g.s100, 1);
    ASSERT_NE(regiment, nullptr);
    ASSERT_EQ(regiment->IsDeletedWhenDestroyed(), 1);
    if (destroy) {
      ASSERT_EQ(regiment->SetDestroyedReason(12, ctx), 1);
    }
    EXPECT_EQ(regiment->IsDestroyedAcknowledged(), 0);
    regiment->SetParent(g.s102, ctx);
    std::unique_ptr<Event320> event = MakeEvent<Event320>();
    ASSERT_NE(event, nullptr);
    event->SetTarget(regiment->GetKey());
    event->SetKeys(g.s100->GetKey(), g.s102->GetKey());
    event->SetContext(ctx);
    EXPECT_EQ(event->Execute(), 0);  // run once, then deleted
    EXPECT_EQ(regiment->IsDestroyedAcknowledged(), destroy ? 1 : 0);
    EXPECT_EQ(AcknowledgeIfDeletable(*regiment, ctx), 1);  // a second acknowledgement changes nothing
    EXPECT_EQ(regiment->IsDestroyedAcknowledged(), destroy ? 1 : 0);
  }
  // A permanent object is never deleted, so its destruction is not acknowledged.
  ASSERT_EQ(g.s103->SetDestroyedReason(12, ctx), 1);
  EXPECT_EQ(AcknowledgeIfDeletable(*g.s103, ctx), 1);
  EXPECT_EQ(g.s103->IsDestroyedAcknowledged(), 0);
}

}  // namespace
}  // namespace qor
