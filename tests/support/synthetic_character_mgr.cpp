// The character manager's test campaign: the cast and carrier records added to the synthetic galaxy.
#include "support/synthetic_character_mgr.h"

#include <memory>

#include "core/base/notify_context.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "support/rank_classes.h"
#include "support/synthetic_characters.h"
#include "support/synthetic_forces.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/fleet.h"
#include "world/notif_payload_types.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::test {

namespace {

// The host hook is a plain function with no object to reach, so the live world's counter is found
// through this pointer. The world built last is the one it points to.
int32_t* g_cause_serial = nullptr;

// Counts up before answering, so the counter holds the serial handed out last. With no world alive
// it answers 0.
int32_t NextSerial() { return g_cause_serial != nullptr ? ++*g_cause_serial : 0; }

// Turns a cast entry into the numbered words of a type record. Words 20 and 21 say which sides the
// character belongs to, and AddUncreated reads word 20 back to choose the side.
RecordWords CastWords(const CastRecord& cast) {
  RecordWords words{{20, cast.side_1},      {21, cast.side_2},      {23, 1},
                    {42, cast.potential},   {43, cast.aware},       {44, cast.first_experience},
                    {46, cast.fleet_trait}, {47, cast.troop_trait}, {48, cast.third_trait},
                    {49, cast.exempt},      {50, cast.discovery}};
  // The eight ratings go into the even words from 26 to 40, clear of the words set above. Only the
  // sixth varies by character: at i = 5, cast.combat lands in word 36.
  const int32_t ratings[] = {40, 30, 20, 15, 10, cast.combat, 60, 70};
  for (int i = 0; i < 8; ++i) words[26 + 2 * i] = ratings[i];
  return words;
}

}  // namespace

// Entries name only what differs from CastRecord's defaults. Those with side_1 = 0 and side_2 = 1
// are the second side's characters. Tests that need another mix can pass their own list to
// CharacterMgrWorld.
std::vector<CastRecord> DefaultCast() {
  using namespace mgr_cast;
  return {
      {.key = kCommander, .fleet_trait = 1, .troop_trait = 1},
      {.key = kVeteran, .fleet_trait = 1, .troop_trait = 1, .exempt = 1, .discovery = 1},
      {.key = kImsa, .aware = 0},
      {.key = kTarvo, .first_experience = 40, .discovery = 1},
      {.key = kDoskel},
      {.key = kRegent, .side_1 = 0, .side_2 = 1, .first_experience = 80},
      {.key = kWarlord, .side_1 = 0, .side_2 = 1, .first_experience = 80},
      {.key = kMinor833},
      {.key = kMinor835},
      {.key = kMinor836},
      {.key = kRecruit1a},
      {.key = kRecruit1b},
      {.key = kAdept, .aware = 0},
      {.key = kDud, .potential = 0, .aware = 0},
      {.key = kAdept2, .side_1 = 0, .side_2 = 1, .aware = 0},
      {.key = kMinor896, .side_1 = 0, .side_2 = 1},
      {.key = kMinor897, .side_1 = 0, .side_2 = 1},
      {.key = kMinor898},
      {.key = kMinor899},
      {.key = kRecruit2a, .side_1 = 0, .side_2 = 1},
      {.key = kRecruit2b, .side_1 = 0, .side_2 = 1},
      {.key = kMinor908},
  };
}

// Starts from CharacterRules and sets further parameters on top, per side or general. The values
// come mostly from named constants, so a test can work out its expected results from the same
// names.
RulesTablesBuilder CharacterMgrRules() {
  using namespace mgr_param;
  RulesTablesBuilder tables = CharacterRules();
  tables.SetSide(2560, kShiftDivisor1, kShiftDivisor2)
      .SetSide(2561, 0, 0)
      .SetSide(2562, kControlShift1, kControlShift2)
      .SetSide(5120, kRecruits1[0], kRecruits2[0])
      .SetSide(5121, kRecruits1[1], kRecruits2[1])
      .SetSide(5122, kRecruits1[2], kRecruits2[2])
      .SetGeneral(2571, kWoundChanceFloor)
      .SetGeneral(2572, kWoundBase)
      .SetGeneral(2573, 0)
      .SetGeneral(2578, kCombatExperience)
      .SetGeneral(2592, 0)
      .SetGeneral(2593, kHeadquartersShift)
      .SetGeneral(3076, kSeatLeadership)
      .SetGeneral(3077, kHeritageWoundVyre)
      .SetGeneral(3079, kHeritageWound)
      .SetGeneral(3080, 0)
      // The story characters' gains from a withstood duel stay out of the encounter arithmetic.
      .SetGeneral(param::kTarvoWithstoodExperience, 0)
      .SetGeneral(param::kImsaWithstoodExperience, 0);
  // Parameters 3072 to 3075 share one value, while 3084 to 3087 take the four entries of kGainBase
  // in order.
  for (int32_t id = 3072; id <= 3075; ++id) tables.SetGeneral(id, kGainShare);
  for (int32_t i = 0; i < 4; ++i) tables.SetGeneral(3084 + i, kGainBase[i]);
  // What the cruiser needs to be built.
  tables.SetGeneral(param::kCapShipHitMaximum, forces::kHitMaximum)
      .SetGeneral(param::kCapShipHitThreshold, forces::kHitThreshold)
      .SetGeneral(param::kCapShipFastRepairDays, forces::kFastRepairDays)
      .SetGeneral(param::kCapShipRepairDays, forces::kRepairDays);
  return tables;
}

// The order matters: the rules, the serial hook, the class factories and the record families are
// all in place before ApplyRules, and the sides and the manager are created only after it. The
// root is not run here; a test adds its systems and objects and then calls RunRoot.
CharacterMgrWorld::CharacterMgrWorld(const std::vector<CastRecord>& cast) {
  galaxy_.builder().rules() = CharacterMgrRules();
  g_cause_serial = &cause_serial_;
  host_.next_cause_serial = &NextSerial;
  RegisterTestClasses();
  // The notification payloads are filed by the simulation's rank.
  RegisterNotifPayloads();
  TypeRecords majors;
  TypeRecords minors;
  // Sorts the cast by type code to match the families added below: 0x37 would go with the majors
  // and 0x38 with the minors.
  for (const CastRecord& record : cast) {
    (record.key.GetTypeCode() < 0x38 ? majors : minors).emplace_back(record.key, CastWords(record));
  }
  // Besides the two character families, the range from 0x14 holds a single record, the cruiser
  // that AddShip places.
  galaxy_.builder().AddFamilies({{0x30, 0x38, majors},
                                 {0x38, 0x3C, minors},
                                 {0x14, 0x1C, {{forces::kCruiser, ForceRecordWords(forces::kCruiser)}}}});
  ApplyRules();

  const NotifyContext ctx;
  // Side objects numbered 1 and 2 are hung under the game root, where the rest of the fixture
  // expects to find them through side().
  for (int32_t number = 1; number <= 2; ++number) {
    GameObj* side_object = world().InitializeNew(std::make_unique<Side>(), number);
    if (side_object != nullptr) side_object->SetParent(world().GameRoot(), ctx);
  }
  manager_ = world().InitializeNewOf(std::make_unique<CharacterMgr>(), 3);
  galaxy_.builder().PlaceUnderRoot(manager_);
}

// Without this, a serial asked for after the world is gone would be written into a destroyed
// counter.
CharacterMgrWorld::~CharacterMgrWorld() {
  g_cause_serial = nullptr;
}

// Seeds the builder before installing its generator, then loads the rules. The answer is that of
// LoadRules; the constructor ignores it, so a test that cares can call this again, with another
// seed if it likes.
int32_t CharacterMgrWorld::ApplyRules(int32_t seed) {
  WorldBuilder& builder = galaxy_.builder();
  builder.Seed(seed);
  builder.InstallGenerator();
  return builder.LoadRules();
}

Side* CharacterMgrWorld::side(int32_t side) const { return FindSideMaster(side); }

// Runs the root, then registers the manager and both sides as fixed objects. The sides are looked
// up at this moment through side().
void CharacterMgrWorld::RunRoot() {
  WorldBuilder& builder = galaxy_.builder();
  builder.RunRoot();
  builder.SetFixed(FixedObject::kCharacterMgr, manager_);
  builder.SetFixed(FixedObject::kSide1, side(1));
  builder.SetFixed(FixedObject::kSide2, side(2));
}

System* CharacterMgrWorld::AddSystem(ObjectKey key, int32_t side) {
  return galaxy_.AddSystem(key.Value(), side);
}

GameObj* CharacterMgrWorld::AddObject(TypeKey record, GameObj* parent, int32_t side, int32_t created,
                                      int32_t completed) {
  return galaxy_.builder().Place(record, parent, side, {created, completed});
}

// The cast is unchecked: it relies on the registered factory building a Fleet for this type code.
// AddShip depends on the cruiser's record in the same way. A null from the placing stays null.
Fleet* CharacterMgrWorld::AddFleet(GameObj* place, int32_t side) {
  return static_cast<Fleet*>(AddObject(TypeKey::Make(type_code::kFleet, 4), place, side));
}

CapShip* CharacterMgrWorld::AddShip(GameObj* fleet, int32_t side) {
  return static_cast<CapShip*>(AddObject(forces::kCruiser, fleet, side));
}

// Side 1 gets record 2 of the regiment type; any other side gets record 6.
GameObj* CharacterMgrWorld::AddRegiment(GameObj* place, int32_t side) {
  return AddObject(TypeKey::Make(type_code::kTroopReg, side == 1 ? 2 : 6), place, side);
}

// Unlike AddObject, this takes only a type code, so no type record is named.
GameObj* CharacterMgrWorld::AddPlain(uint32_t type_code, GameObj* parent, int32_t side) {
  return world().NewPlacedObject(type_code, parent, side);
}

// Two steps: AddUncreated makes the character under the side root, then the manager moves it to
// the parent, so the manager's own placing code runs. Null is the answer when the record is
// unknown, the parent is null or the manager refuses the place.
Character* CharacterMgrWorld::AddCharacter(TypeKey record, GameObj* parent) {
  Character* character = AddUncreated(record);
  if (character == nullptr || parent == nullptr) return nullptr;
  return manager_->PlaceCharacter(character->GetKey(), parent, NotifyContext()) ? character : nullptr;
}

Character* CharacterMgrWorld::AddUncreated(TypeKey record) {
  const DatRecord* type = FindTypeRecord(record);
  if (type == nullptr) return nullptr;
  // Word 20 is the cast's side_1. A Regent entry with side_1 = 0 gives side 2; an entry open to
  // both sides would be made for side 1.
  const int32_t side = type->GetWord(20) != 0 ? 1 : 2;
  GameObj* side_root = world().SideRoot();
  if (side_root == nullptr) return nullptr;
  return static_cast<Character*>(side_root->CreateChild(record, side, NotifyContext(), 0, 0));
}

}  // namespace qor::test
