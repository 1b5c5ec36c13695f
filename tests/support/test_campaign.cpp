// The test campaign: synthetic data, a GameRoot with its fixed objects, and the factories to load it back.
#include "support/test_campaign.h"

#include <fstream>
#include <utility>

#include "core/base/campaign.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/side_root.h"
#include "data/tables/dat_record.h"
#include "data/tables/g_data_tables.h"
#include "data/tables/game_parameters.h"
#include "support/synthetic_parameters.h"
#include "support/test_game_obj.h"
#include "support/world_builder.h"

namespace qor::test {

namespace {

template <uint32_t kTypeCode>
std::unique_ptr<GameObj> MakeTestObject() {
  return std::make_unique<TestGameObj>(kTypeCode);
}

int32_t RecordNeighbourTable(GameObj& rules_mgr) {
  TestCampaign::NeighbourTableCalls().push_back(rules_mgr.GetKey());
  return 1;
}

// The side each fixed object is made for, after the SideRoot.
constexpr struct {
  FixedObject which;
  int32_t side;
} kFixedObjects[] = {
    {FixedObject::kAllFacility, 3},
    {FixedObject::kMissionMgr, 3},
    {FixedObject::kRulesMgr, 3},
    {FixedObject::kCharacterMgr, 3},
    {FixedObject::kSide1, 1},
    {FixedObject::kSide2, 2},
    {FixedObject::kRoleContainer1088, 1},
    {FixedObject::kRoleContainer1089, 3},
    {FixedObject::kRoleContainer1090, 3},
    {FixedObject::kRoleContainer1152, 2},
    {FixedObject::kRoleContainer1153, 2},
};

}  // namespace

void RegisterTestCampaignFactories() {
  RegisterGameObjFactory(type_code::kSideRoot, &MakeGameObj<SideRoot>);
  RegisterGameObjFactory(type_code::kGameRoot, &MakeGameObj<GameRoot>);
  RegisterGameObjFactory(type_code::kFleet, &MakeTestObject<type_code::kFleet>);
  RegisterGameObjFactory(type_code::kAllFacility, &MakeTestObject<type_code::kAllFacility>);
  RegisterGameObjFactory(type_code::kRoleContainer, &MakeTestObject<type_code::kRoleContainer>);
  RegisterGameObjFactory(type_code::kSide, &MakeTestObject<type_code::kSide>);
  RegisterGameObjFactory(type_code::kMissionMgr, &MakeTestObject<type_code::kMissionMgr>);
  RegisterGameObjFactory(type_code::kRulesMgr, &MakeTestObject<type_code::kRulesMgr>);
  RegisterGameObjFactory(type_code::kCharacterMgr, &MakeTestObject<type_code::kCharacterMgr>);
}

std::vector<ObjectKey>& TestCampaign::NeighbourTableCalls() {
  static std::vector<ObjectKey> calls;
  return calls;
}

TestCampaign::TestCampaign(const GameSettings& settings, int32_t fleets) {
  RegisterTestCampaignFactories();
  NeighbourTableCalls().clear();
  previous_neighbour_table_ = InstallBuildNeighbourTableHook(&RecordNeighbourTable);
  if (!release_.ok()) return;

  root_ = std::make_unique<GameRoot>();
  root_->CopySettingsIn(settings);
  root_->BeginNewGame();
  InstallNextGameRootSerial();
  int32_t ok = BuildObjectTypeDb();
  ok = ReloadGDataTables() && ok;
  ok = ResetRuleParameters(root_->GetSettings().difficulty) && ok;
  CreateObjectRegistry();
  CreateDeletedObjectKeys();

  const NotifyContext ctx;
  ok = root_->SetTypeRecord(FindTypeRecord(TypeKey::Make(type_code::kGameRoot, 1))) && ok;
  ok = root_->GetTypeRecord() != nullptr && ok;
  root_->ReplaceRandomGenerator(root_->GetSettings().seed);
  ok = root_->InitializeBase(3, ctx) && ok;
  ok = root_->AdoptViews() && ok;
  root_->SetCreated(1, ctx);
  root_->SetCompleted(1, ctx);

  auto side_root = std::make_unique<SideRoot>();
  side_root->SetTypeRecord(FindTypeRecord(TypeKey::Make(type_code::kSideRoot, 2)));
  if (side_root->Initialize(3, ctx) && side_root->GetParent() == root_.get()) {
    GameObj* placed = side_root.release();
    placed->SetCreated(1, ctx);
    placed->SetCompleted(1, ctx);
    root_->SetFixedObject(FixedObject::kSideRoot, placed);
  } else {
    ok = 0;
  }

  for (const auto& fixed : kFixedObjects) {
    const ObjectKey key = FixedObjectKey(fixed.which);
    GameObj* object =
        AddObject(key.GetTypeCode(), root_.get(), fixed.side, static_cast<int32_t>(key.GetInstance()));
    if (object == nullptr) ok = 0;
    root_->SetFixedObject(fixed.which, object);
  }
  for (int32_t i = 0; i < fleets; ++i) {
    GameObj* fleet = AddObject(type_code::kFleet, root_.get(), 1 + i % 2);
    if (fleet == nullptr) {
      ok = 0;
      continue;
    }
    fleets_.push_back(fleet->GetKey());
  }
  ok_ = ok;
}

TestCampaign::~TestCampaign() {
  root_.reset();
  InstallBuildNeighbourTableHook(previous_neighbour_table_);
  CurrentCampaign().SetRootNumbering(false);
  // A root handed elsewhere may leave the running game's globals behind; the next test starts clean.
  DestroyObjectRegistry();
  DestroyDeletedObjectKeys();
  DestroyObjectTypeDb();
  DeleteGDataTables();
  SetSetupStage(1);
}

GameObj* TestCampaign::AddObject(uint32_t type_code, GameObj* parent, int32_t side, int32_t id) {
  auto object = std::make_unique<TestGameObj>(type_code);
  object->SetId(id);
  for (const DatRecord* record : ListTypeRecords(type_code)) {
    if (static_cast<uint32_t>(record->GetTypeCode()) == type_code) {
      object->SetTypeRecord(record);
      break;
    }
  }
  return PlaceNewObject(std::move(object), parent, side, {.require_parent = true});
}

}  // namespace qor::test
