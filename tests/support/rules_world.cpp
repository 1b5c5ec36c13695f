// The rules world: force and headquarters records added to the synthetic galaxy, a rules manager and its game.
#include "support/rules_world.h"

#include <utility>

#include "support/synthetic_facilities.h"
#include "support/synthetic_forces.h"
#include "support/type_record_builder.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::test {

// The same family table can be handed to any builder. RulesWorld adds it only after the galaxy,
// with its own types, has been made.
std::vector<TypeRecordFamily> RulesWorldFamilies() {
  return {
      {0x14,
       0x1C,
       {{forces::kCruiser, ForceRecordWords(forces::kCruiser)},
        {forces::kTransport, ForceRecordWords(forces::kTransport)},
        {forces::kHulk, ForceRecordWords(forces::kHulk)},
        {forces::kBattleStation, ForceRecordWords(forces::kBattleStation)}}},
      {0x1C, 0x20, {{forces::kFighters, ForceRecordWords(forces::kFighters)}}},
      // The headquarters: both sides may have it, energy use 2.
      {0x20, 0x22, {{facilities::kHeadquarters, {{20, 1}, {21, 1}, {26, 2}}}}},
  };
}

RulesWorld::RulesWorld(std::vector<GalaxySystemRecord> systems, const RulesTablesBuilder& tables)
    : galaxy_(DefaultGalaxySectors(), std::move(systems)) {
  WorldBuilder& builder = galaxy_.builder();
  builder.RunRoot();
  builder.AddFamilies(RulesWorldFamilies());
  galaxy_.LoadRules(tables);
  // The manager is reached in three ways: rules_ keeps a plain pointer, PlaceUnderRoot puts it in
  // the object tree, and SetFixed makes it the running game's manager. SetRunningRulesMgr changes
  // only the last, so rules() goes on answering this one.
  rules_ = world().InitializeNewOf(std::make_unique<RulesMgr>(), 3);
  builder.PlaceUnderRoot(rules_);
  builder.SetFixed(FixedObject::kRulesMgr, rules_);
}

RulesWorld::~RulesWorld() = default;

void RulesWorld::SetRunningRulesMgr(GameObj* rules) {
  galaxy_.builder().SetFixed(FixedObject::kRulesMgr, rules);
}

int32_t RulesWorld::LoadRules(const RulesTablesBuilder& tables) { return galaxy_.LoadRules(tables); }

System* RulesWorld::AddSystem(uint32_t key_value, int32_t side) {
  System* system = galaxy_.AddSystem(key_value, side);
  // The parent is shown before the system, and Show takes in everything beneath it, so systems
  // already there are refreshed too. A null system is passed back with nothing shown.
  if (system != nullptr) {
    Show(system->GetParent());
    Show(system);
  }
  return system;
}

Fleet* RulesWorld::NewFleet(GameObj* place, int32_t side) {
  return static_cast<Fleet*>(NewUnit(TypeKey::Make(type_code::kFleet, 4), place, side));
}

GameObj* RulesWorld::NewUnit(TypeKey type, GameObj* parent, int32_t side, int32_t created, int32_t completed) {
  // A null parent ends the call before it is dereferenced, so NewFleet with no place answers null
  // as well.
  if (parent == nullptr) return nullptr;
  const NotifyContext ctx;
  GameObj* unit = parent->CreateChild(type, side, ctx, created, completed);
  // The change events that would tell a fleet about its new ship do not run here.
  if (unit != nullptr && type_range::kFleets.Contains(parent->GetTypeCode())) parent->RecomputeUsable(ctx);
  Show(unit);
  return unit;
}

// The answers point at the world's own entries, not at copies. A delay of 0 days still counts as a
// timer; only negative delays are left out.
std::vector<PostedEvent*> RulesWorld::ScheduledTimers(int32_t code) {
  std::vector<PostedEvent*> found;
  for (PostedEvent& posted : world().Events()) {
    if (posted.delay_days >= 0 && posted.event->TypeId() == code) found.push_back(&posted);
  }
  return found;
}

std::vector<GalaxySystemRecord> TwoSectorGalaxy::Systems() {
  // The first two numbers make the key: 0x90 << 24 | 100 is 0x90000064, kSystem100. The last two
  // are the position: 100 and 102 differ by 3 and 4, hence the distance of 5.
  return {{0x90, 100, 11, 3, 120, 110},
          {0x90, 102, 11, 3, 123, 114},
          {0x92, 101, 12, 4, 3120, 110},
          {0x92, 103, 12, 4, 3120, 510}};
}

// The world is built from Systems() first, and each key added here must match one of its rows.
TwoSectorGalaxy::TwoSectorGalaxy(const RulesTablesBuilder& tables) : world(Systems(), tables) {
  s100 = world.AddSystem(kSystem100, 1);
  s102 = world.AddSystem(kSystem102, 1);
  s101 = world.AddSystem(kSystem101, 2);
  s103 = world.AddSystem(kSystem103, 3);
}

Fleet* TwoSectorGalaxy::FleetWith(GameObj* place, int32_t side, TypeKey ship) {
  // The fleet must exist before its ship, which takes it as parent. A non-null answer vouches for
  // the fleet alone, as the ship's creation is not checked.
  Fleet* fleet = world.NewFleet(place, side);
  if (fleet != nullptr) world.NewUnit(ship, fleet, side);
  return fleet;
}

}  // namespace qor::test
