// The rule tests' campaign: the synthetic galaxy with forces, facilities, leaders, both sides and a running
// root.
#include "support/resolver_world.h"

#include <utility>

#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/game_parameters.h"
#include "data/rules/rules_mgr.h"
#include "world/events/loyalty_event.h"
#include "support/rules_world.h"
#include "support/type_record_builder.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"
#include "world/troop_reg.h"
#include "support/rank_classes.h"

namespace qor::test {

namespace {

using namespace resolver_world;

// Both sides may field every type (words 20 and 21).
RecordWords Fielded(RecordWords words) {
  words.emplace(20, 1);
  words.emplace(21, 1);
  return words;
}

// The rules world's ships, squadrons and headquarters, then the defences, the shipyard and the cast.
std::vector<TypeRecordFamily> Families() {
  std::vector<TypeRecordFamily> families = RulesWorldFamilies();
  // Appended to the rules world's own families, so both sets reach the type database in a single
  // AddFamilies call.
  families.insert(families.end(), {
      {0x22,
       0x28,
       {{kDefense22, Fielded({{26, 3}, {28, 6}, {29, 2}})},
        {kDefense23, Fielded({{26, 3}, {28, 4}, {29, 2}})},
        {kDefense24, Fielded({{26, 3}, {28, 6}, {29, 5}})},
        {kDefense25, Fielded({{26, 3}, {28, 6}, {29, 2}})},
        {kBattery25, Fielded({{26, 3}, {28, 100}, {29, 2}})}}},
      {0x28, 0x2C, {{kShipyard, Fielded({{26, 1}, {28, 5}})}}},
      {0x30,
       0x38,
       // The side-1 leaders may take the troop and the fleet command (words 47 and 46).
       {{kMajorChar30, {{20, 1}, {46, 1}, {47, 1}}},
        {kTarvo, {{20, 1}, {46, 1}, {47, 1}}},
        {kMajorChar34, {{21, 1}}},
        {kMajorChar35, {{21, 1}}}}},
      {0x38, 0x3C, {{kAgent, {{21, 1}}}}},
  });
  return families;
}

}  // namespace

ResolverWorld::ResolverWorld(int32_t victory_mode) {
  // The order matters: the classes and type records are in place before the root runs, and
  // ApplyRules comes last because it reaches the generator through the running root.
  RegisterTestClasses();
  galaxy_.builder().AddFamilies(Families());
  galaxy_.builder().RunRoot(GameSettings(1, victory_mode, 0, kSeed));
  ApplyRules();
}

ResolverWorld::~ResolverWorld() = default;

int32_t ResolverWorld::ApplyRules(int32_t seed) {
  const int32_t ok = galaxy_.builder().LoadRules(rules_);
  // Reseeds whether or not the load succeeded, so the draws after each call start again from the
  // given seed. The caller learns of a failed load only from the returned value.
  root().ReplaceRandomGenerator(seed);
  return ok;
}

// Tries seeds 1 to 499 in turn and stops at the first that `draws` accepts. Since `draws` may run
// hundreds of times, it should only draw and compare, leaving the scene as it found it. If seeds 1
// and 2 are refused and 3 is accepted, the answer is 3.
int32_t ResolverWorld::UseSeedWhere(const std::function<bool()>& draws) {
  for (int32_t candidate = 1; candidate < 500; ++candidate) {
    RandomGenerator copy(candidate);
    SetRulesRandomGenerator(&copy);
    const bool wanted = draws();
    // The trial generator lives on this pass's stack, so the global pointer must be cleared before
    // it goes out of scope.
    SetRulesRandomGenerator(nullptr);
    if (wanted) {
      // Starts the accepted seed afresh, because the trial copy has already used up its first
      // draws; the code under test then sees the same ones.
      galaxy_.builder().UseSeed(candidate);
      return candidate;
    }
  }
  return 0;
}

System* ResolverWorld::AddSystem(ObjectKey key, int32_t side, int32_t loyalty) {
  System* system = galaxy_.AddSystem(key.Value(), side);
  if (system == nullptr) return nullptr;
  const NotifyContext ctx;
  system->SetPopulated(1, ctx);
  system->SetNeverBeenControlled(0, ctx);
  system->SetLoyalty(loyalty, ctx);
  return system;
}

GameObj* ResolverWorld::AddUnit(TypeKey record, GameObj* parent, int32_t side, int32_t created,
                                int32_t completed) {
  return galaxy_.builder().Place(record, parent, side, {created, completed, true, true});
}

Fleet* ResolverWorld::AddFleet(GameObj* place, int32_t side) {
  // The cast is unchecked and relies on the record being a fleet's; a null from AddUnit stays
  // null. The other typed helpers below work the same way, so the caller must pass a record that
  // matches the helper.
  return static_cast<Fleet*>(AddUnit(kFleet, place, side));
}

CapShip* ResolverWorld::AddShip(TypeKey record, GameObj* fleet, int32_t side) {
  auto* ship = static_cast<CapShip*>(AddUnit(record, fleet, side));
  // The ship became Usable in place, which its fleet hears of only when a ship arrives or leaves.
  if (ship != nullptr && fleet != nullptr && fleet->GetTypeCode() == type_code::kFleet) {
    // Skipped for a ship placed under anything but a fleet, where this cast would be invalid.
    static_cast<Fleet*>(fleet)->RecomputeUsable(NotifyContext());
  }
  return ship;
}

TroopReg* ResolverWorld::AddRegiment(GameObj* parent, int32_t side) {
  // Any side other than 1 gets side 2's record.
  return static_cast<TroopReg*>(AddUnit(side == 1 ? kRegiment1 : kRegiment2, parent, side));
}

Facility* ResolverWorld::AddFacility(TypeKey record, GameObj* system, int32_t side) {
  return static_cast<Facility*>(AddUnit(record, system, side));
}

Character* ResolverWorld::AddCharacter(TypeKey record, GameObj* parent, int32_t side) {
  return static_cast<Character*>(AddUnit(record, parent, side));
}

void ResolverWorld::AddSides() {
  for (int32_t side = 1; side <= 2; ++side) {
    // Makes a repeated call harmless: a side that already exists is kept. Sides 1 and 2 sit in
    // slots 0 and 1.
    if (sides_[side - 1] != nullptr) continue;
    sides_[side - 1] = world().InitializeNewOf(std::make_unique<Side>(), side);
    galaxy_.builder().SetFixed(side == 1 ? FixedObject::kSide1 : FixedObject::kSide2, sides_[side - 1]);
  }
}

void ResolverWorld::AddManagers() {
  // Each manager is tested on its own, so a second call adds only one that is still missing.
  if (rules_mgr_ == nullptr) rules_mgr_ = galaxy_.builder().AddFixed<RulesMgr>(FixedObject::kRulesMgr);
  if (character_mgr_ == nullptr) {
    character_mgr_ = galaxy_.builder().AddFixed<CharacterMgr>(FixedObject::kCharacterMgr);
  }
}

// Also null for sides 1 and 2 until AddSides has run.
Side* ResolverWorld::side(int32_t side) const { return side == 1 || side == 2 ? sides_[side - 1] : nullptr; }

std::vector<const LoyaltyEvent373*> ResolverWorld::LoyaltyEvents() {
  std::vector<const LoyaltyEvent373*> events;
  for (const PostedEvent& posted : world().Events()) {
    // A negative delay marks the immediate queue. The type id is compared before the cast, which
    // makes the static_cast valid.
    if (posted.delay_days < 0 && posted.event->TypeId() == LoyaltyEvent373::kTypeId) {
      events.push_back(static_cast<const LoyaltyEvent373*>(posted.event.get()));
    }
  }
  // The pointers are borrowed from the world's posted events, so read them before ClearEvents.
  return events;
}

}  // namespace qor::test
