// The test campaign: synthetic data, a GameRoot with its fixed objects, and the factories to load it back.
#include "support/test_campaign.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "campaign/new_game_setup.h"
#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "core/tables/g_data_tables.h"
#include "support/rank_classes.h"
#include "support/test_object_classes.h"
#include "support/world_builder.h"

namespace qor::test {

namespace {

// Set-up's stages that build the data, the registry, the root and the fixed objects.
constexpr int32_t kLastFixedObjectsStage = 9;

const DatRecord* FirstRecordOf(uint32_t type_code) {
  for (const DatRecord* record : ListTypeRecords(type_code)) {
    if (static_cast<uint32_t>(record->GetTypeCode()) == type_code) return record;
  }
  return nullptr;
}

}  // namespace

TestCampaign::TestCampaign(const GameSettings& settings, int32_t fleets) {
  RegisterTestClasses();
  if (!release_.ok()) return;

  root_ = std::make_unique<GameRoot>();
  root_->CopySettingsIn(settings);
  int32_t ok = root_->BeginNewGame();
  while (ok && GetSetupStage() <= kLastFixedObjectsStage) {
    int32_t result = 0;
    RunSetupStage(*root_, &result);
    ok = result;
  }

  GameObj* headquarters = AddObject(type_code::kAllFacility, root_.get(), 3);
  if (headquarters == nullptr || headquarters->GetKey() != FixedObjectKey(FixedObject::kAllFacility)) ok = 0;
  root_->SetFixedObject(FixedObject::kAllFacility, headquarters);
  // The fleets are numbered first and wait under the SideRoot while their system is made: the system's
  // build queues take the numbers after them.
  const NotifyContext ctx;
  std::vector<GameObj*> waiting;
  for (int32_t i = 0; i < fleets; ++i) {
    GameObj* fleet = Place(type_code::kFleet, nullptr, 1 + i % 2, {.created = 0, .completed = 0});
    if (fleet == nullptr) {
      ok = 0;
      continue;
    }
    waiting.push_back(fleet);
    fleets_.push_back(fleet->GetKey());
  }
  // A sector with one system, both numbered by their records.
  GameObj* system = AddObject(type_code::kSystemType90, AddObject(type_code::kSector, root_.get(), 3), 1);
  if (system == nullptr) {
    ok = 0;
  } else {
    system_ = system->GetKey();
    for (GameObj* fleet : waiting) {
      fleet->MoveTo(system_, ctx);
      fleet->SetCreated(1, ctx);
      fleet->SetCompleted(1, ctx);
      if (fleet->GetParent() != system) ok = 0;
    }
  }
  ok_ = ok;
}

TestCampaign::~TestCampaign() {
  root_.reset();
  ObjectsOf(CurrentCampaign()).root_numbering = false;
  // A root handed elsewhere may leave the running game's globals behind; the next test starts clean.
  DestroyObjectRegistry();
  DestroyDeletedObjectKeys();
  DestroyObjectTypeDb();
  DeleteGDataTables();
  SetSetupStage(1);
}

GameObj* TestCampaign::system() const { return FindObject(system_); }

GameObj* TestCampaign::AddObject(uint32_t type_code, GameObj* parent, int32_t side) {
  if (parent == nullptr) return Place(type_code, nullptr, side, {});
  return Place(type_code, parent, side, {.require_parent = true});
}

GameObj* TestCampaign::Place(uint32_t type_code, GameObj* parent, int32_t side, const Placement& how) {
  const DatRecord* record = FirstRecordOf(type_code);
  if (record == nullptr) return nullptr;
  std::unique_ptr<GameObj> object = CreateGameObj(static_cast<int32_t>(type_code));
  if (object == nullptr || object->SetTypeRecord(record) == 0) return nullptr;
  return PlaceNewObject(std::move(object), parent, side, how);
}

TestGameObj* TestCampaign::AddStandIn(uint32_t type_code, GameObj* parent, int32_t side) {
  // A code the game has a class for is refused; the plain test codes may carry the test classes' factories
  // (RegisterTestObjectFactories), which a case that ran earlier in the process may have filed.
  const bool test_code = std::find(std::begin(kPlainTestCodes), std::end(kPlainTestCodes), type_code) !=
                         std::end(kPlainTestCodes);
  if (!test_code && CreateGameObj(static_cast<int32_t>(type_code)) != nullptr) return nullptr;
  auto object = std::make_unique<TestGameObj>(type_code);
  object->SetTypeRecord(FirstRecordOf(type_code));
  return static_cast<TestGameObj*>(PlaceNewObject(std::move(object), parent, side, {.require_parent = true}));
}

}  // namespace qor::test
