// A small invented cast for the role tests: character, special-force and container records, the character
// rule parameters, and a world in which roles are created the way the character manager creates them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/object_key.h"
#include "support/rules_tables_builder.h"
#include "support/test_game_obj.h"
#include "support/world_builder.h"

namespace qor::test {

// The records. Every Base rating has spread 0, so a new role's ratings are exact:
// diplomacy 40, espionage 30, shipyard 20, training facility 15, construction yard 10, combat 50,
// leadership 60, loyalty 70. Character records: potential chance 100 and aware at creation (so the
// first VyreExperience, 20 + RollUpTo(0), is always taken), traits 46 and 47 set, 48 clear, word 50 set.
namespace cast {
inline constexpr TypeKey kCommander = TypeKey::Make(0x30, 576);  // side 1
inline constexpr TypeKey kExempt = TypeKey::Make(0x30, 590);     // side 1, keeps its loyalty (word 49)
inline constexpr TypeKey kNeutral = TypeKey::Make(0x30, 591);    // both side words: type side 0
inline constexpr TypeKey kUnaware = TypeKey::Make(0x30, 592);    // side 1, no mystic potential at all
inline constexpr TypeKey kImsa = TypeKey::Make(0x31, 577);
inline constexpr TypeKey kTarvo = TypeKey::Make(0x32, 578);
inline constexpr TypeKey kDoskel = TypeKey::Make(0x33, 579);
inline constexpr TypeKey kRegent = TypeKey::Make(0x34, 640);   // side 2
inline constexpr TypeKey kWarlord = TypeKey::Make(0x35, 641);  // side 2
inline constexpr TypeKey kOfficer = TypeKey::Make(0x38, 800);  // side 1
inline constexpr TypeKey kRecruit = TypeKey::Make(0x38, 801);  // side 2
inline constexpr TypeKey kCommandos = TypeKey::Make(0x3C, 1);  // both sides, mission mask 0x0F
inline constexpr TypeKey kContainer1088 = TypeKey::Make(0x98, 1088);
inline constexpr TypeKey kContainer1152 = TypeKey::Make(0x98, 1152);

// The first VyreExperience of the aware records.
inline constexpr int32_t kFirstExperience = 20;
}  // namespace cast

// The character rule parameters (column 0), distinct so a test can tell them apart.
namespace cast_param {
inline constexpr int32_t kFastHealVyre = 50;        // 2560
inline constexpr int32_t kFastHealDelay = 2;        // 2561
inline constexpr int32_t kSlowHealDelay = 6;        // 2562
inline constexpr int32_t kFastHealAmount = 20;      // 2563
inline constexpr int32_t kSlowHealAmount = 5;       // 2564
inline constexpr int32_t kMinorDeathChance = 0;     // 2577
inline constexpr int32_t kRevealVyre = 30;          // 2579
inline constexpr int32_t kDiscoveryVyre = 15;       // 2580
inline constexpr int32_t kVyreUser = 25;            // 2581
inline constexpr int32_t kDiscoveryDelay = 3;       // 2582
inline constexpr int32_t kDiscoverySpread = 1;      // 2583
inline constexpr int32_t kEscapeDelay = 4;          // 2584
inline constexpr int32_t kEscapeSpread = 2;         // 2585
inline constexpr int32_t kTravelFactor = 100;       // 1
}  // namespace cast_param

// The default parameter rows with the character parameters above. The three injury rolls always hit
// (chance 100): a defeat wounds for 7 + RollUpTo(100), a ship loss for 3 + RollUpTo(100), an
// assassination for 11 + RollUpTo(100); their extra spreads are 0.
inline constexpr int32_t kDefeatInjuryBase = 7;
inline constexpr int32_t kShipLossInjuryBase = 3;
inline constexpr int32_t kAssassinationInjuryBase = 11;
RulesTablesBuilder CharacterRules();

// One notification a view posted.
struct PostedNotif {
  int32_t code;
  int32_t view_index;
  ObjectKey object;
  int32_t old_value;  // int pairs
  int32_t new_value;
  ObjectKey old_key;  // key pairs
  ObjectKey new_key;
};

// While it lives: a WorldBuilder whose type database holds the cast; the factories of the character,
// special-force and container classes; every payload class; the CharacterRules loaded in column 0 with
// a seeded rules generator; a text loader answering "<module>:<string id>"; and a notification sink
// that records every payload. Undone on destruction. One at a time.
class SyntheticCharacters {
 public:
  SyntheticCharacters();
  ~SyntheticCharacters();
  SyntheticCharacters(const SyntheticCharacters&) = delete;
  SyntheticCharacters& operator=(const SyntheticCharacters&) = delete;

  WorldBuilder& builder() { return builder_; }
  TestWorld& world() { return builder_.world(); }
  // Installs the tables and loads column 0 (1 when the load succeeded); the generator is reseeded.
  int32_t LoadRules(const RulesTablesBuilder& tables, int32_t seed = 4242);

  // A system of the side under the GameRoot (WorldBuilder::NewPlace), followed by both views.
  GameObj* AddPlace(int32_t side);
  // A new master for the record, initialised for the side, moved under the parent, Created and
  // Completed, then revealed to both sides; null when a step fails. A later change of ControlKind or
  // Usable freezes the view of a side that does not control the role again.
  GameObj* AddRole(TypeKey record, int32_t side, GameObj* parent);
  template <class T>
  T* Add(TypeKey record, int32_t side, GameObj* parent) {
    return dynamic_cast<T*>(AddRole(record, side, parent));
  }
  // The record's container, Created and Completed under the GameRoot for the side.
  GameObj* AddContainer(TypeKey record, int32_t side);
  // Makes both views of the object follow their master.
  static void ShowToBothSides(GameObj* master) { WorldBuilder::FollowBothSides(master); }
  // ShowToBothSides, then both views brought up to date (as a side that comes to see the object).
  static void Reveal(GameObj* master);

  std::vector<PostedNotif>& Notifications() { return notifications_; }
  // The codes one view posted, in order.
  std::vector<int32_t> NotifCodes(int32_t view_index) const;
  void ClearNotifications() { notifications_.clear(); }

  // The text the loader answers for a reference.
  static std::string TextOf(uint32_t text_ref);

 private:
  WorldBuilder builder_;
  std::vector<PostedNotif> notifications_;
  // The names and the notification sink, over the world's host.
  TestHost host_;
};

// The saved form of one copy (0 bytes when Write fails) and its checksum.
std::vector<uint8_t> SavedForm(const GameObj& object);
uint32_t ChecksumOf(const GameObj& object);

}  // namespace qor::test
