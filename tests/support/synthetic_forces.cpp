// The forces fixture: invented unit records, rules tables and factories for the force classes.
#include "support/synthetic_forces.h"

#include <iterator>
#include <utility>

#include "core/objects/host_hooks.h"
#include "core/objects/object_factory.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "support/rank_classes.h"
#include "world/character.h"
#include "world/notif_payload_types.h"

namespace qor::test {

namespace {

// The notification hook is a plain function with no object argument, so TakeNotification finds its
// fixture through this pointer. The constructor sets it and the destructor clears it, which is why
// two fixtures cannot live at once.
ForcesFixture* g_fixture = nullptr;

// Both sides may field every invented type.
RecordWords Unit(RecordWords words) {
  // Emplace does not overwrite a word that is already present, so a value listed by the caller
  // wins over these defaults.
  words.emplace(20, 1);
  words.emplace(21, 1);
  words.emplace(22, 10);  // point cost
  words.emplace(23, 1);   // maintenance
  return words;
}

// The grid cells 33..44 hold 1..12, and the column sums 48..50 and total 51 follow from them.
RecordWords WithGrid(RecordWords words) {
  // The cells run row by row in three columns: words 33, 36, 39 and 42 are the first column and
  // hold 1, 4, 7 and 10, which add up to the 22 in word 48.
  for (int cell = 0; cell < 12; ++cell) words.emplace(33 + cell, cell + 1);
  words.emplace(48, 1 + 4 + 7 + 10);
  words.emplace(49, 2 + 5 + 8 + 11);
  words.emplace(50, 3 + 6 + 9 + 12);
  return words;
}

struct TypeFamily {
  int32_t low;
  int32_t high;
  std::vector<TypeKey> types;
};

// A bound shared by two rows, such as 0x10, belongs to the row that starts with it. A type added
// here also needs a case in ForceRecordWords, or its record is built from an empty word list.
const TypeFamily kFamilies[] = {
    {0x08, 0x10, {forces::kFleet}},
    {0x10, 0x14, {forces::kRegiment}},
    {0x14, 0x1C, {forces::kCruiser, forces::kTransport, forces::kHulk, forces::kBattleStation}},
    {0x1C, 0x20, {forces::kFighters, forces::kEmptySquadron}},
    {0x30, 0x38, {std::begin(forces::kOfficers), std::end(forces::kOfficers)}},
};

std::vector<TypeRecordFamily> ForceFamilies() {
  std::vector<TypeRecordFamily> families;
  for (const TypeFamily& family : kFamilies) {
    TypeRecords records;
    for (TypeKey key : family.types) records.emplace_back(key, ForceRecordWords(key));
    families.push_back({family.low, family.high, std::move(records)});
  }
  return families;
}

}  // namespace

// Fleets and unknown keys both give an empty list, so the result alone does not tell whether a key
// is known.
RecordWords ForceRecordWords(TypeKey key) {
  switch (key.Value()) {
    case forces::kCruiser.Value():
      return Unit(WithGrid({{26, 7},  {27, 2},   {28, 40}, {29, 12}, {30, 5}, {31, 3},  {32, 6},  {45, 4},
                            {46, 5},  {47, 6},   {51, 78}, {52, 25}, {53, 8}, {54, 11}, {55, 12}, {56, 13},
                            {57, 20}, {58, 100}, {59, 9},  {60, 12}, {61, 2}, {62, 2}}));
    // Word 31 without word 32 gives a primary drive and no backup; the hulk below has neither word
    // and so no drive at all.
    case forces::kTransport.Value():
      return Unit({{28, 10}, {29, 4}, {31, 2}, {52, 9}, {57, 9}, {58, 100}});
    case forces::kHulk.Value():
      return Unit({{28, 10}, {52, 30}, {57, 5}, {58, 100}});
    case forces::kBattleStation.Value():
      return Unit(WithGrid({{28, 90}, {29, 2}, {31, 9}, {52, 60}, {57, 50}, {58, 50}, {61, 1}, {62, 4}}));
    case forces::kFighters.Value():
      return Unit(
          WithGrid({{26, 3}, {28, 3}, {29, 9}, {31, 4}, {51, 2}, {52, 5}, {53, 1}, {54, 6}, {55, 12}}));
    // Word 54 is the squadron size: 6 for kFighters and an explicit 0 here.
    case forces::kEmptySquadron.Value():
      return Unit({{28, 3}, {31, 4}, {54, 0}, {55, 12}});
    case forces::kRegiment.Value():
      return Unit({{26, 2}, {27, 1}, {28, 3}, {29, 4}, {30, 5}});
    // Officers bypass Unit, because they belong to side 1 only (word 20 is 1, word 21 is 0) and
    // take no cost or maintenance words.
    case forces::kOfficers[0].Value():
    case forces::kOfficers[1].Value():
    case forces::kOfficers[2].Value():
    case forces::kOfficers[3].Value():
      return {{20, 1}, {21, 0}};
    case forces::kFleet.Value():
      return {};
    default:
      return {};
  }
}

ForcesFixture::ForcesFixture() {
  g_fixture = this;
  RegisterTestClasses();
  // The notification payloads are filed by the simulation's rank.
  RegisterNotifPayloads();
  builder_.AddFamilies(ForceFamilies());
  builder_.rules()
      .SetGeneral(1, forces::kBaseTravelFactor)
      .SetGeneral(param::kCapShipHitMaximum, forces::kHitMaximum)
      .SetGeneral(param::kCapShipHitRollRange, 0)
      .SetGeneral(param::kCapShipHitThreshold, forces::kHitThreshold)
      .SetGeneral(param::kCapShipHitTableRange, 0)
      .SetGeneral(param::kCapShipFastRepairDays, forces::kFastRepairDays)
      .SetGeneral(param::kCapShipRepairDays, forces::kRepairDays)
      .SetGeneral(4608, forces::kSquadronFastRepairDays)
      .SetGeneral(4609, forces::kSquadronRepairDays)
      .SetIntTable(5, {{0, 1}})
      // A ship's loss always wounds: chance 100, base kShipLossInjury, no spread.
      .SetGeneral(2568, 100)
      .SetGeneral(2569, forces::kShipLossInjury)
      .SetGeneral(2570, 0);
  // The calls above only edit the builder's tables; this makes them take effect. The setters below
  // repeat the same pair of steps.
  builder_.LoadRules();
  host_.post_notification = &ForcesFixture::TakeNotification;
}

// Members are destroyed in reverse order, so notifications_ is gone before builder_ and its world.
// Clearing the pointer first makes TakeNotification drop anything posted during that teardown
// instead of pushing into a dead vector.
ForcesFixture::~ForcesFixture() {
  g_fixture = nullptr;
}

int32_t ForcesFixture::TakeNotification(std::unique_ptr<NotifPayload> payload) {
  // Returning here destroys the payload, since the parameter owns it.
  if (g_fixture == nullptr) return 0;
  g_fixture->notifications_.push_back(std::move(payload));
  return 1;
}

std::vector<int32_t> ForcesFixture::NotificationCodes() const {
  std::vector<int32_t> codes;
  for (const auto& payload : notifications_) codes.push_back(payload->GetCode());
  return codes;
}

std::vector<int32_t> ForcesFixture::NotificationCodes(int32_t view_index) const {
  std::vector<int32_t> codes;
  for (const auto& payload : notifications_) {
    // A payload of another class has no view index and is left out, so this list can be shorter
    // than the one from the overload without an argument.
    const auto* keyed = dynamic_cast<const KeyedNotifPayload*>(payload.get());
    if (keyed != nullptr && keyed->GetViewIndex() == view_index) codes.push_back(payload->GetCode());
  }
  return codes;
}

GameObj* ForcesFixture::NewPlace(int32_t side) { return builder_.NewPlace(side); }

GameObj* ForcesFixture::NewUnit(TypeKey type, GameObj* parent, int32_t side, int32_t created,
                                int32_t completed) {
  return builder_.Place(type, parent, side, {created, completed, false, false});
}

Fleet* ForcesFixture::NewFleet(GameObj* place, int32_t side, int32_t created, int32_t completed) {
  return static_cast<Fleet*>(NewUnit(forces::kFleet, place, side, created, completed));
}

// The cast is unchecked, so the type must be one whose factory makes a CapShip. A null from
// NewUnit passes through as null. The same holds for the other typed helpers.
CapShip* ForcesFixture::NewShip(TypeKey type, GameObj* fleet, int32_t side, int32_t created,
                                int32_t completed) {
  return static_cast<CapShip*>(NewUnit(type, fleet, side, created, completed));
}

FightSquad* ForcesFixture::NewSquadron(TypeKey type, GameObj* parent, int32_t side) {
  return static_cast<FightSquad*>(NewUnit(type, parent, side));
}

TroopReg* ForcesFixture::NewRegiment(GameObj* parent, int32_t side) {
  return static_cast<TroopReg*>(NewUnit(forces::kRegiment, parent, side));
}

// Parameters set earlier stay in the builder's tables, so only this one changes.
void ForcesFixture::SetGeneralParam(int32_t id, int32_t value) {
  builder_.rules().SetGeneral(id, value);
  builder_.LoadRules();
}

void ForcesFixture::SetHitEffect(int32_t effect, bool present) {
  if (present) {
    builder_.rules().SetIntTable(5, {{0, effect}});
  } else {
    // The table stays in the set with no rows, and the effect argument is ignored.
    builder_.rules().SetIntTable(5, {});
  }
  builder_.LoadRules();
}

void ForcesFixture::UseSeed(int32_t seed) {
  builder_.UseSeed(seed);
  // The flag is what random() consults, so a seed given directly to builder() would leave random()
  // returning null.
  seeded_ = true;
}

void ForcesFixture::NoRandom() {
  builder_.NoRandom();
  seeded_ = false;
}

}  // namespace qor::test
