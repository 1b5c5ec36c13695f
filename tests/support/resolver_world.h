// A small campaign for the rule tests: the synthetic galaxy with forces, facilities, leaders, sides and a
// root.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/object_key.h"
#include "core/base/random_generator.h"
#include "support/rules_tables_builder.h"
#include "support/synthetic_forces.h"
#include "support/synthetic_galaxy.h"

namespace qor {
class Character;
class CharacterMgr;
class Facility;
class GameRoot;
class LoyaltyEvent373;
class RulesMgr;
class Side;
}  // namespace qor

namespace qor::test {

// The invented types besides the galaxy's own (systems, sectors, managers, fleet 0x08/4, mine 0x2C/1 and
// refinery 0x2D/2 with word 26 = 1) and the ships and squadrons of the forces fixture (forces::kCruiser,
// kTransport, kHulk, kBattleStation, kFighters).
namespace resolver_world {
// The galaxy's fleet record.
inline constexpr TypeKey kFleet = TypeKey::Make(type_code::kFleet, 4);
// The galaxy's regiments: side 1's resists 3, attacks 4 and defends 5; side 2's resists 3, attacks 5,
// defends 4.
inline constexpr TypeKey kRegiment1 = TypeKey::Make(type_code::kTroopReg, 2);
inline constexpr TypeKey kRegiment2 = TypeKey::Make(type_code::kTroopReg, 6);
// Facilities, with word 26 (energy use, also the bombardment resistance), 28 and 29.
inline constexpr TypeKey kHeadquarters = TypeKey::Make(type_code::kAllFacility, 1);     // 26: 2
inline constexpr TypeKey kDefense22 = TypeKey::Make(type_code::kDefenseFacility22, 1);  // 26: 3, 28: 6, 29: 2
inline constexpr TypeKey kDefense23 = TypeKey::Make(type_code::kDefenseFacility23, 2);  // 26: 3, 28: 4, 29: 2
inline constexpr TypeKey kDefense24 = TypeKey::Make(type_code::kDefenseFacility24, 3);  // 26: 3, 28: 6, 29: 5
inline constexpr TypeKey kDefense25 = TypeKey::Make(type_code::kDefenseFacility25, 4);  // 26: 3, 28: 6, 29: 2
// A defence whose assault fire hits for sure at parameter 512 = 1 (26: 3, 28: 100, 29: 2).
inline constexpr TypeKey kBattery25 = TypeKey::Make(type_code::kDefenseFacility25, 5);
inline constexpr TypeKey kShipyard = TypeKey::Make(type_code::kManufacturingFacility28, 1);  // 26: 1, 28: 5
inline constexpr TypeKey kMine = TypeKey::Make(type_code::kProductionFacilityType2C, 1);
// The four leaders the victory conditions name (their records' ids are the leaders' instance numbers),
// and a minor character. The two of side 1 may take the troop and the fleet command (kinds 1 and 2).
inline constexpr TypeKey kMajorChar30 = TypeKey::Make(type_code::kMajorChar30, 576);  // side 1
inline constexpr TypeKey kTarvo = TypeKey::Make(type_code::kTarvo, 578);              // side 1
inline constexpr TypeKey kMajorChar34 = TypeKey::Make(type_code::kMajorChar34, 640);  // side 2
inline constexpr TypeKey kMajorChar35 = TypeKey::Make(type_code::kMajorChar35, 641);  // side 2
inline constexpr TypeKey kAgent = TypeKey::Make(type_code::kCharacter38, 801);        // side 2
// The galaxy's systems.
inline constexpr ObjectKey kSystem100 = ObjectKey::Make(type_code::kSystemType90, 100);
inline constexpr ObjectKey kSystem101 = ObjectKey::Make(type_code::kSystemType92, 101);
inline constexpr ObjectKey kCapital = ObjectKey::Make(type_code::kSystemType90, 265);
inline constexpr ObjectKey kHome = ObjectKey::Make(type_code::kSystemType92, 289);
}  // namespace resolver_world

// While it lives: a SyntheticGalaxy whose type database also holds the types above; the factories of every
// real class; a GameRoot made the running root (the galaxy's TestWorld keeps its own root object for the
// tree) with the given victory mode and its rules generator; the rules of `rules()` loaded in column 0.
// Set-up is not finished until FinishSetup, so the systems' derived-state rules stay off while a test
// builds its scene. One at a time.
class ResolverWorld {
 public:
  static constexpr int32_t kSeed = 2024;

  explicit ResolverWorld(int32_t victory_mode = 1);
  ~ResolverWorld();
  ResolverWorld(const ResolverWorld&) = delete;
  ResolverWorld& operator=(const ResolverWorld&) = delete;

  TestWorld& world() { return galaxy_.world(); }
  GameRoot& root() const { return *galaxy_.builder().running_root(); }
  // The rules a test may change before ApplyRules installs them (column 0) and reseeds the root's
  // generator. Answers the parameter load's result.
  RulesTablesBuilder& rules() { return rules_; }
  int32_t ApplyRules(int32_t seed = kSeed);
  void FinishSetup() { world().FinishSetup(); }
  // Finds a seed whose first draws, replayed by `draws` on a generator of that seed, say yes, and installs
  // a generator of it (kept by the world) as the rules generator; 0, with none installed, when no seed
  // below 500 does.
  int32_t UseSeedWhere(const std::function<bool()>& draws);

  // A system of the galaxy for the side, Created, Completed, Populated and no longer NeverBeenControlled,
  // with the given loyalty toward side 1.
  System* AddSystem(ObjectKey key, int32_t side, int32_t loyalty = 50);
  // A new master of the record, initialised for the side and moved under the parent, with the two flags;
  // null when a step fails.
  GameObj* AddUnit(TypeKey record, GameObj* parent, int32_t side, int32_t created = 1, int32_t completed = 1);
  Fleet* AddFleet(GameObj* place, int32_t side);
  // A ship in the fleet, which is then Usable.
  CapShip* AddShip(TypeKey record, GameObj* fleet, int32_t side);
  // A regiment of its side's record.
  TroopReg* AddRegiment(GameObj* parent, int32_t side);
  Facility* AddFacility(TypeKey record, GameObj* system, int32_t side);
  Character* AddCharacter(TypeKey record, GameObj* parent, int32_t side);
  // Both Side objects, made the root's fixed objects.
  void AddSides();
  Side* side(int32_t side) const;
  // A rules manager and a character manager under the GameRoot, made the root's fixed objects.
  void AddManagers();
  RulesMgr* rules_mgr() const { return rules_mgr_; }
  CharacterMgr* character_mgr() const { return character_mgr_; }
  // Both sides' views of the object and of everything under it follow their masters, as if both sides
  // observed them (the route checks look at the views).
  static void ShowTree(GameObj* master) { WorldBuilder::ShowTree(master); }

  // The loyalty events posted to the immediate queue, in posting order.
  std::vector<const LoyaltyEvent373*> LoyaltyEvents();
  void ClearEvents() { world().ClearEvents(); }

 private:
  SyntheticGalaxy galaxy_;
  RulesTablesBuilder rules_;
  Side* sides_[2] = {nullptr, nullptr};
  RulesMgr* rules_mgr_ = nullptr;
  CharacterMgr* character_mgr_ = nullptr;
};

}  // namespace qor::test
