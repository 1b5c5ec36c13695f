// The world builder: the type database and rules, the running root, and the placing of new objects.
#include "support/world_builder.h"

#include <utility>

#include "core/objects/child_iterator.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/base/strstream.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "core/tables/table.h"

namespace qor::test {

// Sets up and tears down the global state a test world needs, and puts new objects into its tree.
// The type database must exist before families or seed lists are added, because both do nothing
// without one. Every Place overload ends in PlaceNewObject, which hands the object from its
// unique_ptr to the tree. The view helpers at the end work on masters that already have their side
// views.
WorldBuilder::WorldBuilder() {
  RegisterRecordFactories();
  InstallObjectTypeDb(new ObjectTypeDb());
}

WorldBuilder::~WorldBuilder() {
  SetRulesRandomGenerator(nullptr);
  DeleteGDataTables();
  DestroyObjectTypeDb();
  // Members are destroyed in reverse order of declaration, so the running root outlives the world
  // and would otherwise hold pointers to freed objects.
  if (running_root_ != nullptr) {
    // The tree goes with the world; the root keeps no pointer into it.
    running_root_->SetFixedObject(FixedObject::kSideRoot, nullptr);
    for (FixedObject which :
         {FixedObject::kRulesMgr, FixedObject::kCharacterMgr, FixedObject::kSide1, FixedObject::kSide2}) {
      running_root_->SetFixedObject(which, nullptr);
    }
  }
}

void WorldBuilder::AddFamilies(const std::vector<TypeRecordFamily>& families) {
  if (ObjectTypeDb* db = GetObjectTypeDb()) AddTypeFamilies(*db, families);
}

void WorldBuilder::AddSeedList(const std::string& text) {
  ObjectTypeDb* db = GetObjectTypeDb();
  if (db == nullptr) return;
  auto file = std::make_unique<SeedListFile>();
  io::istrstream in(text.c_str());
  // Only an answer of 1 counts as parsed; on any other the unique_ptr frees the file here.
  if (file->GetSeedList().ParseText(in) != 1) return;
  if (db->AddSeedListFile(file.get()) != 0) file.release();  // the database owns what it took
}

int32_t WorldBuilder::LoadRules() { return LoadRules(rules_); }

int32_t WorldBuilder::LoadRules(const RulesTablesBuilder& tables) {
  tables.Install();
  return ResetRuleParameters(0);
}

RandomGenerator& WorldBuilder::InstallGenerator() {
  SetRulesRandomGenerator(&generator_);
  return generator_;
}

RandomGenerator& WorldBuilder::UseSeed(int32_t seed) {
  // Assigned in place, so the generator's address stays the same and pointers to it remain valid.
  generator_ = RandomGenerator(seed);
  return InstallGenerator();
}

void WorldBuilder::NoRandom() { SetRulesRandomGenerator(nullptr); }

GameRoot& WorldBuilder::RunRoot(const GameSettings& settings) {
  // A second call destroys the earlier root, so references RunRoot returned before then dangle.
  running_root_ = std::make_unique<GameRoot>();
  if (!(settings == GameSettings())) running_root_->CopySettingsIn(settings);
  running_root_->BeginNewGame();
  running_root_->SetFixedObject(FixedObject::kSideRoot, world_.SideRoot());
  return *running_root_;
}

void WorldBuilder::SetFixed(FixedObject which, GameObj* object) {
  if (running_root_ != nullptr) running_root_->SetFixedObject(which, object);
}

GameObj* PlaceNewObject(std::unique_ptr<GameObj> object, GameObj* parent, int32_t side,
                        const Placement& how) {
  if (!object) return nullptr;
  const NotifyContext ctx;
  // The answer is kept but not tested yet, because who owns the object depends on whether it was
  // parked.
  const int32_t initialized = object->Initialize(side, ctx);
  // Once parked under the SideRoot, the SideRoot's child set owns the master.
  if (object->GetParent() == nullptr) return nullptr;
  // Released before the checks below: a null answer from them leaves the object in the tree, and
  // deleting it here as well would free it twice.
  GameObj* placed = object.release();
  if (how.require_initialized && !initialized) return nullptr;
  if (parent != nullptr) {
    const int32_t moved = placed->MoveTo(parent->GetKey(), ctx);
    // Without require_parent a failed move is ignored, and the object still gets its flags
    // wherever it stands.
    if (how.require_parent && (!moved || placed->GetParent() != parent)) return nullptr;
  }
  placed->SetCreated(how.created, ctx);
  placed->SetCompleted(how.completed, ctx);
  return placed;
}

GameObj* WorldBuilder::Place(std::unique_ptr<GameObj> object, GameObj* parent, int32_t side,
                             const Placement& how) {
  // A missing parent destroys the object uninitialised, whereas PlaceNewObject would leave it
  // parked.
  return parent != nullptr ? PlaceNewObject(std::move(object), parent, side, how) : nullptr;
}

GameObj* WorldBuilder::Place(TypeKey record, GameObj* parent, int32_t side, const Placement& how) {
  if (parent == nullptr) return nullptr;
  return Place(CreateObjectFromKey(record), parent, side, how);
}

const char* const kBuildQueueManagerList =
    "Build-queue managers,0xA0,0xB0\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n"
    "Construction yard queue,5,0xA0,1\n"
    "Shipyard queue,6,0xA2,1\n"
    "Training facility queue,7,0xA4,1\n";

GameObj* WorldBuilder::NewPlace(int32_t side) {
  // Record 6 stands for all three, so later calls don't add the list again.
  if (FindTypeRecord(TypeKey::Make(type_code::kShipyardManuMgr, 6)) == nullptr) {
    AddSeedList(kBuildQueueManagerList);
  }
  return world_.NewPlacedObject(type_code::kSystemType90, world_.GameRoot(), side);
}

void WorldBuilder::PlaceUnderRoot(GameObj* master) {
  // AddFixed may pass null here when its object could not be initialised.
  if (master == nullptr) return;
  const NotifyContext ctx;
  master->SetParent(world_.GameRoot(), ctx);
  master->SetCreated(1, ctx);
  master->SetCompleted(1, ctx);
}

void WorldBuilder::FollowBothSides(GameObj* master) {
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (GameObj* copy = master->GetView(view)) copy->SetVisibilityMode(kVisibilityFollows);
  }
}

void WorldBuilder::ShowToBothSides(GameObj* master) {
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    GameObj* copy = master->GetView(view);
    if (copy == nullptr) continue;
    copy->SetVisibilityMode(kVisibilityFollows);
    copy->SyncView(every_copy);
  }
}

void WorldBuilder::ShowTree(GameObj* master) {
  if (master == nullptr) return;
  ShowToBothSides(master);
  auto children = GameObjIterator::AnyState(master);
  // Depth first: with children A and B, and C under A, the order is master, A, C, B.
  for (children.First(); children.GetCurrent() != nullptr; children.Next()) ShowTree(children.GetCurrent());
}

}  // namespace qor::test
