// A small campaign for the character manager tests: the synthetic galaxy with an invented cast under the
// manager's fixed keys, fleets and ships to carry them, both Side objects and the manager itself.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/object_key.h"
#include "core/base/random_generator.h"
#include "support/rules_tables_builder.h"
#include "support/synthetic_galaxy.h"
#include "support/test_game_obj.h"

namespace qor {
class CapShip;
class Character;
class CharacterMgr;
class Fleet;
class Side;
class System;
}  // namespace qor

namespace qor::test {

// One invented character record. Every Base rating has spread 0: diplomacy 40, espionage 30, shipyard 20,
// training facility 15, construction yard 10, combat `combat`, leadership 60, loyalty 70.
struct CastRecord {
  TypeKey key;
  int32_t side_1 = 1;
  int32_t side_2 = 0;
  int32_t combat = 50;
  int32_t potential = 100;        // word 42, percent
  int32_t aware = 1;              // word 43
  int32_t first_experience = 20;  // word 44, no spread
  int32_t fleet_trait = 0;        // word 46: may take command kind 2 (order 610)
  int32_t troop_trait = 0;        // word 47: command kind 1 (order 609)
  int32_t third_trait = 0;        // word 48: command kind 3 (order 611)
  int32_t exempt = 0;             // word 49: keeps its loyalty
  int32_t discovery = 0;          // word 50: discovers mystic users
};

// The cast under the keys the manager knows.
namespace mgr_cast {
inline constexpr TypeKey kCommander = TypeKey::Make(0x30, 576);  // side 1, may take kinds 1 and 2
inline constexpr TypeKey kVeteran = TypeKey::Make(0x30, 590);    // the same; discovers; keeps its loyalty
inline constexpr TypeKey kImsa = TypeKey::Make(0x31, 577);       // side 1, the potential, not aware
inline constexpr TypeKey kTarvo = TypeKey::Make(0x32, 578);      // side 1, discovers; Vyre 40
inline constexpr TypeKey kDoskel = TypeKey::Make(0x33, 579);     // side 1
inline constexpr TypeKey kRegent = TypeKey::Make(0x34, 640);     // side 2, Vyre 80
inline constexpr TypeKey kWarlord = TypeKey::Make(0x35, 641);    // side 2, Vyre 80
// Minor characters: the fixed ones (896, 897 of side 2; 898, 899, 908 of side 1), the three placed at the
// Alliance home (833, 835, 836), two recruits of each side, unaware adepts of both sides and a side-1
// minor without the potential. The other characters are aware with Vyre 20.
inline constexpr TypeKey kMinor896 = TypeKey::Make(0x38, 896);
inline constexpr TypeKey kMinor897 = TypeKey::Make(0x38, 897);
inline constexpr TypeKey kMinor898 = TypeKey::Make(0x38, 898);
inline constexpr TypeKey kMinor899 = TypeKey::Make(0x38, 899);
inline constexpr TypeKey kMinor908 = TypeKey::Make(0x38, 908);
inline constexpr TypeKey kMinor833 = TypeKey::Make(0x38, 833);
inline constexpr TypeKey kMinor835 = TypeKey::Make(0x38, 835);
inline constexpr TypeKey kMinor836 = TypeKey::Make(0x38, 836);
inline constexpr TypeKey kRecruit1a = TypeKey::Make(0x38, 840);
inline constexpr TypeKey kRecruit1b = TypeKey::Make(0x38, 841);
inline constexpr TypeKey kAdept = TypeKey::Make(0x38, 842);
inline constexpr TypeKey kDud = TypeKey::Make(0x38, 844);
inline constexpr TypeKey kAdept2 = TypeKey::Make(0x38, 843);
inline constexpr TypeKey kRecruit2a = TypeKey::Make(0x38, 900);
inline constexpr TypeKey kRecruit2b = TypeKey::Make(0x38, 901);

// The systems of the default galaxy.
inline constexpr ObjectKey kSystem100 = ObjectKey::Make(0x90, 100);
inline constexpr ObjectKey kSystem101 = ObjectKey::Make(0x92, 101);
inline constexpr ObjectKey kSeat = ObjectKey::Make(0x90, 265);
inline constexpr ObjectKey kHome = ObjectKey::Make(0x92, 289);
}  // namespace mgr_cast

// The values the fixture's rules give the manager's parameters (column 0).
namespace mgr_param {
inline constexpr int32_t kShiftDivisor1 = 10;         // side 2560, side 1
inline constexpr int32_t kShiftDivisor2 = 5;          // side 2560, side 2
inline constexpr int32_t kControlShift1 = 4;          // side 2562, side 1 (spread 2561 is 0)
inline constexpr int32_t kControlShift2 = 6;          // side 2562, side 2
inline constexpr int32_t kHeadquartersShift = 5;      // 2593 (spread 2592 is 0)
inline constexpr int32_t kCombatExperience = 2;       // 2578
inline constexpr int32_t kWoundChanceFloor = 0;       // 2571
inline constexpr int32_t kWoundBase = 3;              // 2572 (spread 2573 is 0)
inline constexpr int32_t kSeatLeadership = 25;        // 3076
inline constexpr int32_t kHeritageWoundVyre = 60;     // 3077
inline constexpr int32_t kHeritageWound = 4;          // 3079 (spread 3080 is 0)
inline constexpr int32_t kGainShare = 50;             // 3072..3075
inline constexpr int32_t kGainBase[] = {1, 2, 3, 4};  // 3084..3087
// Recruits per side for galaxy sizes 1, 2, 3 (side 5120..5122).
inline constexpr int32_t kRecruits1[] = {1, 2, 0};
inline constexpr int32_t kRecruits2[] = {1, 1, 2};
}  // namespace mgr_param

// The invented cast above.
std::vector<CastRecord> DefaultCast();
// The character rules of CharacterRules with the manager's parameters above; data tables 13 and 44 are
// left out (a test adds them).
RulesTablesBuilder CharacterMgrRules();

// While it lives: a SyntheticGalaxy whose type database also holds the cast, the cruiser of the forces
// fixture and the fixed-object records; the factories of every real class; the rules of CharacterMgrRules
// loaded in column 0 with the fixture's own seeded generator; a cause-serial counter; both Side objects
// and a CharacterMgr (GalaxySize 0) under the GameRoot. Undone on destruction. One at a time.
class CharacterMgrWorld {
 public:
  static constexpr int32_t kSeed = 4711;

  explicit CharacterMgrWorld(const std::vector<CastRecord>& cast = DefaultCast());
  ~CharacterMgrWorld();
  CharacterMgrWorld(const CharacterMgrWorld&) = delete;
  CharacterMgrWorld& operator=(const CharacterMgrWorld&) = delete;

  TestWorld& world() { return galaxy_.world(); }
  CharacterMgr& manager() const { return *manager_; }
  Side* side(int32_t side) const;
  // The rules a test may change before ApplyRules installs them and reseeds the generator.
  RulesTablesBuilder& rules() { return galaxy_.builder().rules(); }
  int32_t ApplyRules(int32_t seed = kSeed);
  // The rules generator; a copy of it predicts the draws a rule is about to make.
  RandomGenerator& random() { return galaxy_.builder().generator(); }

  // A running root that holds this world's character manager and sides as its fixed objects, for code
  // that finds them through the running game.
  void RunRoot();

  // A system of the default galaxy for the side, Created and Completed.
  System* AddSystem(ObjectKey key, int32_t side);
  // A new master of the record, initialised for the side and moved under the parent, with the two flags.
  GameObj* AddObject(TypeKey record, GameObj* parent, int32_t side, int32_t created = 1,
                     int32_t completed = 1);
  Fleet* AddFleet(GameObj* place, int32_t side);
  // A cruiser.
  CapShip* AddShip(GameObj* fleet, int32_t side);
  GameObj* AddRegiment(GameObj* place, int32_t side);
  // A plain object of the type for the side, Created and Completed under the parent.
  GameObj* AddPlain(uint32_t type_code, GameObj* parent, int32_t side);
  // A character of its record's side, placed under the parent as the manager places one.
  Character* AddCharacter(TypeKey record, GameObj* parent);
  // A character of its record's side left uncreated under the SideRoot, as new-game creation leaves it.
  Character* AddUncreated(TypeKey record);

 private:
  SyntheticGalaxy galaxy_;
  // The cause serials, over the galaxy's hosts.
  TestHost host_;
  CharacterMgr* manager_ = nullptr;
  int32_t cause_serial_ = 0;
};

}  // namespace qor::test
