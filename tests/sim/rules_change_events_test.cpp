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
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

namespace forces = test::forces;

// Systems 100 and 102 for side 1, 101 for side 2, 103 neutral.
using Galaxy = test::TwoSectorGalaxy;
constexpr TypeKey kRulesChangeEventsRegiment = TypeKey::Make(type_code::kTroopReg, 2);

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
    GameObj* regiment = g.world.NewUnit(kRulesChangeEventsRegiment, g.s100, 1);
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
