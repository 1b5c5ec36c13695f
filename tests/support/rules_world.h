// A galaxy for the rules tests: positioned systems, forces to move, a rules manager and a running GameRoot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/game_root.h"
#include "data/rules/rules_mgr.h"
#include "support/rules_tables_builder.h"
#include "support/synthetic_forces.h"
#include "support/synthetic_galaxy.h"
#include "support/type_record_builder.h"

namespace qor {
class Fleet;
class System;
}  // namespace qor

namespace qor::test {

// The type families RulesWorld adds to the galaxy's database: the forces fixture's ships, battle station and
// squadrons with their ForceRecordWords, and the headquarters (both sides, energy use 2).
std::vector<TypeRecordFamily> RulesWorldFamilies();

// While it lives: a SyntheticGalaxy over the given systems, whose type database also holds the forces
// fixture's ship, battle station and squadron types (forces::kCruiser ...) and the headquarters
// (facilities::kHeadquarters); the game's own class list (RegisterTestClasses) and the events
// registered; a rules manager master under the GameRoot; and a running GameRoot stand-in whose only use is
// to make GetRulesMgr answer that manager and GetSideRoot the world's SideRoot. The rules are loaded from
// `tables` (column 0) before the manager is made. One at a time.
class RulesWorld {
 public:
  explicit RulesWorld(std::vector<GalaxySystemRecord> systems = DefaultGalaxySystems(),
                      const RulesTablesBuilder& tables = RulesTablesBuilder());
  ~RulesWorld();
  RulesWorld(const RulesWorld&) = delete;
  RulesWorld& operator=(const RulesWorld&) = delete;

  SyntheticGalaxy& galaxy() { return galaxy_; }
  TestWorld& world() { return galaxy_.world(); }
  RulesMgr* rules() const { return rules_; }
  // Makes the running game's rules manager some other object (null: none).
  void SetRunningRulesMgr(GameObj* rules);
  GameRoot& running_root() const { return *galaxy_.builder().running_root(); }
  // Reinstalls the tables and reloads column 0; 1 when the load succeeded.
  int32_t LoadRules(const RulesTablesBuilder& tables);

  // The system of the record key (type code << 24 | id) for the side, shown to both sides.
  System* AddSystem(uint32_t key_value, int32_t side);
  // A fleet (record 0x08/4) of the side in the place, Created and Completed.
  Fleet* NewFleet(GameObj* place, int32_t side);
  // A master of the type for the side under the parent, Created and Completed as asked, shown to both
  // sides; null when the creation fails. A fleet receiving it recomputes its Usable flag, as the change
  // events (which do not run here) would make it.
  GameObj* NewUnit(TypeKey type, GameObj* parent, int32_t side, int32_t created = 1, int32_t completed = 1);
  // Both sides' views of the object and everything under it follow their masters and are brought up to date.
  static void Show(GameObj* master) { WorldBuilder::ShowTree(master); }

  // The timer events of the code that were scheduled, in scheduling order (still owned by the world).
  std::vector<PostedEvent*> ScheduledTimers(int32_t code);

 private:
  SyntheticGalaxy galaxy_;
  RulesMgr* rules_ = nullptr;
};

// A RulesWorld of two sectors: 11 holds 100 and 102, five map units apart (below the speed constant,
// parameter 5120 = 10); 12 holds 101, 3000 units east of 100, and 103, 400 units south of 101. Systems 100
// and 102 are side 1's, 101 side 2's, 103 neutral.
struct TwoSectorGalaxy {
  static constexpr uint32_t kSystem100 = 0x90000064u;
  static constexpr uint32_t kSystem102 = 0x90000066u;
  static constexpr uint32_t kSystem101 = 0x92000065u;
  static constexpr uint32_t kSystem103 = 0x92000067u;

  static std::vector<GalaxySystemRecord> Systems();
  explicit TwoSectorGalaxy(const RulesTablesBuilder& tables = RulesTablesBuilder());

  // A fleet of the side in the place with one ship of the type.
  Fleet* FleetWith(GameObj* place, int32_t side, TypeKey ship = forces::kCruiser);

  RulesWorld world;
  System* s100 = nullptr;
  System* s102 = nullptr;
  System* s101 = nullptr;
  System* s103 = nullptr;
};

}  // namespace qor::test
