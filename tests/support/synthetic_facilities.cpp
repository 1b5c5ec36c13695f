// The facilities fixture: invented facility records, the production parameter and the facility factories.
#include "support/synthetic_facilities.h"

#include "support/type_record_builder.h"

#include <memory>
#include <vector>

#include "core/objects/object_factory.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "world/facility.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "support/rank_classes.h"

namespace qor::test {

namespace {

// Both sides may field every invented type (words 20 and 21).
const std::vector<TypeRecordFamily>& Families() {
  // Each family gives its type range, then its records as a key with (word, value) pairs. Word 26
  // is the energy use: 2 for the headquarters, 3 for defence, 1 for the rest. Word 28 holds the
  // processing days of the manufacturing and production types, so the shipyard gets 5.
  static const std::vector<TypeRecordFamily> families = {
      {0x20, 0x22, {{facilities::kHeadquarters, {{20, 1}, {21, 1}, {26, 2}}}}},
      {0x22,
       0x28,
       {{facilities::kDefense22, {{20, 1}, {21, 1}, {26, 3}, {28, 6}, {29, 2}}},
        {facilities::kDefense23, {{20, 1}, {21, 1}, {26, 3}, {28, 6}, {29, 2}}},
        {facilities::kDefense24, {{20, 1}, {21, 1}, {26, 3}, {28, 6}, {29, 2}}},
        {facilities::kDefense25, {{20, 1}, {21, 1}, {26, 3}, {28, 6}, {29, 2}}}}},
      {0x28,
       0x2C,
       {{facilities::kShipyard, {{20, 1}, {21, 1}, {26, 1}, {28, facilities::kShipyardDays}}},
        {facilities::kTrainingFacility, {{20, 1}, {21, 1}, {26, 1}, {28, facilities::kTrainingDays}}},
        {facilities::kConstructionYard, {{20, 1}, {21, 1}, {26, 1}, {28, facilities::kYardDays}}}}},
      {0x2C,
       0x30,
       {{facilities::kMine, {{20, 1}, {21, 1}, {26, 1}, {28, facilities::kProductionDays}}},
        {facilities::kRefinery, {{20, 1}, {21, 1}, {26, 1}, {28, facilities::kProductionDays}}}}},
  };
  return families;
}

}  // namespace

FacilitiesFixture::FacilitiesFixture() {
  RegisterTestClasses();
  builder_.AddFamilies(Families());
  // Set before LoadRules, since a changed row counts only once the tables are loaded.
  builder_.rules().SetGeneral(param::kProductionAllocationPercent, facilities::kAllocationPercent);
  builder_.LoadRules();
}

// Defined here because the header only declares DatRecord, and deleting side_record_ needs the
// complete type.
FacilitiesFixture::~FacilitiesFixture() = default;

GameObj* FacilitiesFixture::NewSystem(int32_t side) { return builder_.NewPlace(side); }

Side* FacilitiesFixture::NewSide(int32_t side) {
  // Made on the first call and shared by every later side, which hold only a plain pointer to it.
  if (!side_record_) side_record_ = MakeTypeRecord(0xF0, 0xFF, TypeKey::Make(type_code::kSide, 15), {});
  Side* made = world().InitializeNewOf(std::make_unique<Side>(), side);
  if (made == nullptr) return nullptr;
  // Each view holds its own record pointer, so the master and both side views are set in turn.
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    made->GetView(view)->SetTypeRecord(side_record_.get());
  }
  return made;
}

GameObj* FacilitiesFixture::NewFacility(TypeKey type, GameObj* parent, int32_t side, int32_t created,
                                        int32_t completed) {
  return builder_.Place(type, parent, side, {created, completed, false, false});
}

// Changes add up: rows set by earlier calls, and the allocation percent from the constructor, stay
// in the tables and are loaded again.
void FacilitiesFixture::SetGeneralParam(int32_t id, int32_t value) {
  builder_.rules().SetGeneral(id, value);
  builder_.LoadRules();
}

void FacilitiesFixture::UseSeed(int32_t seed) { builder_.UseSeed(seed); }

}  // namespace qor::test
