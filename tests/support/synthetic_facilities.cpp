// The facilities fixture: invented facility records, the production parameter and the facility factories.
#include "support/synthetic_facilities.h"

#include "support/type_record_builder.h"

#include <memory>
#include <vector>

#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/base/random_generator.h"
#include "core/base/save_stream.h"
#include "data/tables/checked_arithmetic.h"
#include "data/tables/dat_record.h"
#include "data/tables/g_data_tables.h"
#include "data/tables/game_parameters.h"
#include "sim/game_obj_classes.h"
#include "world/facility.h"
#include "world/proc_facility.h"
#include "world/side.h"

namespace qor::test {

namespace {

// Both sides may field every invented type (words 20 and 21).
const std::vector<TypeRecordFamily>& Families() {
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

void InstallTypeDatabase() {
  RegisterRecordFactories();
  auto* db = new ObjectTypeDb();
  InstallObjectTypeDb(db);
  AddTypeFamilies(*db, Families());
}

}  // namespace

FacilitiesFixture::FacilitiesFixture() {
  RegisterGameObjFactories();
  InstallTypeDatabase();
  rules_.SetGeneral(param::kProductionAllocationPercent, facilities::kAllocationPercent);
  rules_.Install();
  ResetRuleParameters(0);
}

FacilitiesFixture::~FacilitiesFixture() {
  SetRulesRandomGenerator(nullptr);
  DeleteGDataTables();
  DestroyObjectTypeDb();
}

GameObj* FacilitiesFixture::NewSystem(int32_t side) {
  return world_.NewPlacedObject(type_code::kSystemType90, world_.GameRoot(), side);
}

Side* FacilitiesFixture::NewSide(int32_t side) {
  if (!side_record_) side_record_ = MakeTypeRecord(0xF0, 0xFF, TypeKey::Make(type_code::kSide, 15), {});
  Side* made = world_.InitializeNewOf(std::make_unique<Side>(), side);
  if (made == nullptr) return nullptr;
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    made->GetView(view)->SetTypeRecord(side_record_.get());
  }
  return made;
}

GameObj* FacilitiesFixture::NewFacility(TypeKey type, GameObj* parent, int32_t side, int32_t created,
                                        int32_t completed) {
  if (parent == nullptr) return nullptr;
  std::unique_ptr<GameObj> object = CreateObjectFromKey(type);
  if (!object) return nullptr;
  const NotifyContext ctx;
  object->Initialize(side, ctx);
  if (object->GetParent() == nullptr) return nullptr;
  GameObj* child = object.release();
  child->MoveTo(parent->GetKey(), ctx);
  child->SetCreated(created, ctx);
  child->SetCompleted(completed, ctx);
  return child;
}

void FacilitiesFixture::SetGeneralParam(int32_t id, int32_t value) {
  rules_.SetGeneral(id, value);
  rules_.Install();
  ResetRuleParameters(0);
}

void FacilitiesFixture::UseSeed(int32_t seed) {
  random_ = std::make_unique<RandomGenerator>(seed);
  SetRulesRandomGenerator(random_.get());
}

}  // namespace qor::test
