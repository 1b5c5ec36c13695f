// The new-game stage dispatcher and the stages that load the data, build the root and its fixed objects,
// and finish the campaign off (maintenance, characters, the final object pass, the sides' first knowledge).
#include "campaign/new_game_setup.h"
#include "core/base/sim_log.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <stdexcept>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/tables/campaign_tables.h"
#include "sim/campaign_game.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "campaign/new_game_setup_stages.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "data/rules/rules_mgr.h"
#include "sim/proc_facil_state_change.h"
#include "sim/setup_stages.h"
#include "world/character_mgr.h"
#include "world/facility.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

namespace {

// "QOR_SIM: set-up stage N: " and what went wrong, ahead of the stage's own failure line.
void LogStageDetail(int32_t stage, const std::string& what) {
  const std::string line = "QOR_SIM: set-up stage " + std::to_string(stage) + ": " + what;
  SimLogLine(line.c_str());
}

constexpr int32_t kFirstStage = 2;
constexpr int32_t kLastStage = 25;
// The state a processing facility is in before set-up hands it its first state.
constexpr int32_t kProcFacilIdle = 4;
// The detail at which side 2 knows side 1's home system from the start.
constexpr int32_t kHomeSystemRevealLevel = 10;
constexpr TypeCodeRange kAllObjects{0x01, 0xFF};
constexpr TypeCodeRange kProcFacilities{0x28, 0x30};
constexpr TypeCodeRange kType90Systems{0x90, 0x92};

// The fixed top-level objects, created in the root in this order from these records.
constexpr struct {
  FixedObject which;
  uint32_t type_code;
  uint32_t record_id;
  int32_t side;
} kFixedObjects[] = {
    {FixedObject::kSideRoot, type_code::kSideRoot, 2, 3},
    {FixedObject::kMissionMgr, type_code::kMissionMgr, 8, 3},
    {FixedObject::kRulesMgr, type_code::kRulesMgr, 9, 3},
    {FixedObject::kCharacterMgr, type_code::kCharacterMgr, 10, 3},
    {FixedObject::kSide1, type_code::kSide, 3, 1},
    {FixedObject::kSide2, type_code::kSide, 3, 2},
    {FixedObject::kRoleContainer1088, type_code::kRoleContainer, 1088, 1},
    {FixedObject::kRoleContainer1089, type_code::kRoleContainer, 1089, 3},
    {FixedObject::kRoleContainer1090, type_code::kRoleContainer, 1090, 3},
    {FixedObject::kRoleContainer1152, type_code::kRoleContainer, 1152, 2},
    {FixedObject::kRoleContainer1153, type_code::kRoleContainer, 1153, 2},
};

template <class T>
T* Fixed(const GameRoot& root, FixedObject which) {
  return dynamic_cast<T*>(root.GetFixedObject(which));
}

// Whether stage 9 left every fixed object it creates in the root.
bool HasFixedObjects(const GameRoot& root) {
  for (const auto& fixed : kFixedObjects) {
    if (root.GetFixedObject(fixed.which) == nullptr) return false;
  }
  return true;
}

constexpr int32_t kFixedObjectsStage = 9;

// ---- stages 2 to 9: data, registry, root and fixed objects ----

int32_t BeginSetup(GameRoot& root) {
  InstallNextGameRootSerial();
  root.BattleContext() = NotifyContext();
  return 1;
}

// A campaign that shares a release's static data keeps it: the same release, loaded once. A data file that
// does not load is named in the log with what is wrong with it.
int32_t BuildTypeDatabase(GameRoot&) {
  const std::shared_ptr<const StaticData>& shared = SharedStaticData(CurrentCampaign());
  if (shared != nullptr && shared->type_db != nullptr) {
    ObjectsOf(CurrentCampaign()).type_db = shared->type_db;
    return 1;
  }
  std::string why;
  const int32_t built = BuildObjectTypeDb(&why);
  if (built == 0 && !why.empty()) LogStageDetail(1, why);
  return built;
}

int32_t LoadStaticTables(GameRoot&) {
  const std::shared_ptr<const StaticData>& shared = SharedStaticData(CurrentCampaign());
  if (shared != nullptr && shared->data_tables != nullptr) {
    TablesOf(CurrentCampaign()).data_tables = shared->data_tables;
    return 1;
  }
  const int32_t loaded = ReloadGDataTables();
  if (loaded == 0 && !GetGDataTablesFailure().empty()) LogStageDetail(2, GetGDataTablesFailure());
  return loaded;
}

int32_t LoadRules(GameRoot& root) { return ResetRuleParameters(root.GetSettings().difficulty); }

int32_t CreateRegistry(GameRoot&) {
  CreateObjectRegistry();
  CreateDeletedObjectKeys();
  return 1;
}

int32_t ValidateRegistry(GameRoot&) { return ValidateObjectRegistry(); }

int32_t InitializeRoot(GameRoot& root) {
  const NotifyContext ctx = root.BattleContext();
  const DatRecord* record = FindTypeRecord(TypeKey::Make(type_code::kGameRoot, 1));
  int32_t ok = record != nullptr && root.SetTypeRecord(record) ? 1 : 0;
  root.ReplaceRandomGenerator(root.GetSettings().seed);
  ok = root.InitializeBase(3, ctx) && ok;
  ok = root.AdoptViews() && ok;
  ok = root.SetCreated(1, ctx) && ok;
  ok = root.SetCompleted(1, ctx) && ok;
  return ok;
}

int32_t CreateFixedObjects(GameRoot& root) {
  const NotifyContext ctx = root.BattleContext();
  int32_t ok = 1;
  for (const auto& fixed : kFixedObjects) {
    GameObj* object =
        root.CreateChild(TypeKey::Make(fixed.type_code, fixed.record_id), fixed.side, ctx, 1, 1);
    // Everything finds these objects by their fixed keys, a load included: one that came out under
    // another key is as good as missing.
    if (object != nullptr && object->GetKey() != FixedObjectKey(fixed.which)) object = nullptr;
    root.SetFixedObject(fixed.which, object);
    if (object == nullptr) {
      ok = 0;
      char what[64];
      std::snprintf(what, sizeof what, "the fixed object %08x could not be created",
                    static_cast<unsigned>(FixedObjectKey(fixed.which).Value()));
      LogStageDetail(9, what);
    }
  }
  if (!ok) return 0;
  auto* characters = Fixed<CharacterMgr>(root, FixedObject::kCharacterMgr);
  if (characters == nullptr) return 0;
  characters->SetGalaxySize(root.GetSettings().galaxy_size);
  return 1;
}

// ---- stages 13, 17, 19 to 23: neighbours, maintenance, characters, the final pass ----

int32_t BuildNeighbourTable(GameRoot& root) {
  auto* rules = Fixed<RulesMgr>(root, FixedObject::kRulesMgr);
  return rules != nullptr ? rules->BuildNeighbourTable() : 0;
}

int32_t RecomputeMaintenance(GameRoot& root) {
  const NotifyContext ctx = root.BattleContext();
  int32_t ok = 1;
  for (const FixedObject which : {FixedObject::kSide1, FixedObject::kSide2}) {
    auto* side = Fixed<Side>(root, which);
    ok = side != nullptr && side->RecomputeMaintenance(ctx) && ok;
  }
  return ok;
}

int32_t CreateCharacters(GameRoot& root) {
  auto* characters = Fixed<CharacterMgr>(root, FixedObject::kCharacterMgr);
  return characters != nullptr ? characters->CreateCharacters(root.BattleContext()) : 0;
}

int32_t PlaceCharacters(GameRoot& root) {
  auto* characters = Fixed<CharacterMgr>(root, FixedObject::kCharacterMgr);
  return characters != nullptr ? characters->PlaceCharacters(root.BattleContext()) : 0;
}

// Every master once more in key order: its numbered name, its derived state, and a processing
// facility's first state (its energy use stands for the state it starts in).
int32_t FinishObjects(GameRoot& root) {
  const NotifyContext ctx = root.BattleContext();
  int32_t ok = 1;
  for (GameObj* object = FirstMasterInTypeRange(kAllObjects); object != nullptr;
       object = NextInTypeRange(object, kAllObjects, 1)) {
    ok = AssignNumberedName(*object, ctx) && ok;
    ok = object->InitAtSetupEnd(ctx) && ok;
    if (kProcFacilities.Contains(object->GetTypeCode())) {
      const auto* facility = static_cast<const Facility*>(object);
      ok = HandleProcFacilStateChange(object->GetKey(), kProcFacilIdle, facility->GetEnergyUse(), ctx) && ok;
    }
  }
  return ok;
}

// What one side knows when the campaign starts: every child of the root, every system's name and build
// queues, and the type-0x90 systems with their facilities in full.
int32_t RevealInitialKnowledge(GameRoot& root) {
  const NotifyContext ctx = root.BattleContext();
  NotifyContext full(ctx);
  full.syncMode = 1;
  full.visibleSides = 2;
  NotifyContext names(ctx);
  names.syncMode = 2;
  names.visibleSides = 2;
  int32_t ok = 1;
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
    GameRoot* view = root.GetOwnedView(side);
    if (view == nullptr) {
      ok = 0;
      continue;
    }
    ok = view->RefreshAllViewChildren(full) && ok;
    for (Sector* sector : ChildIterator::AnyState(view, type_range::kSectors).As<Sector>()) {
      ok = sector->RefreshSystemViews(names) && ok;
      for (System* system : SystemIterator::AnyState(sector).As<System>()) {
        ok = system->SyncManuMgrViews(names) && ok;
      }
      ok = sector->RefreshType90SystemViews(full) && ok;
      for (System* system : ChildIterator::AnyState(sector, kType90Systems).As<System>()) {
        ok = system->SyncFacilityViews(full) && ok;
      }
    }
    // Side 2 knows side 1's home system; this runs in both passes.
    System* home = FindSystem(kSide1HomeSystemKey);
    ok = home != nullptr && home->RevealToSide(kHomeSystemRevealLevel, 2, ctx) && ok;
  }
  return ok;
}

int32_t Nothing(GameRoot&) { return 1; }

// ---- the dispatcher ----

using StageRoutine = int32_t (*)(GameRoot& root, bool* done);

template <int32_t (*kRoutine)(GameRoot&)>
int32_t Once(GameRoot& root, bool* done) {
  *done = true;
  return kRoutine(root);
}

// Stages 2 to 25 in order; 12 and 15 repeat until done.
constexpr StageRoutine kStages[] = {
    &Once<BeginSetup>,                         // 2
    &Once<BuildTypeDatabase>,                  // 3
    &Once<LoadStaticTables>,                   // 4
    &Once<LoadRules>,                          // 5
    &Once<CreateRegistry>,                     // 6
    &Once<ValidateRegistry>,                   // 7
    &Once<InitializeRoot>,                     // 8
    &Once<CreateFixedObjects>,                 // 9
    &Once<setup_stage::CreateSectors>,         // 10
    &Once<setup_stage::DealSystemShares>,      // 11
    &setup_stage::CreateSystems,               // 12
    &Once<BuildNeighbourTable>,                // 13
    &Once<setup_stage::StartFacilitySeeding>,  // 14
    &setup_stage::SeedNextSystemFacilities,    // 15
    &Once<setup_stage::SeedHeadquarters>,      // 16
    &Once<RecomputeMaintenance>,               // 17
    &Once<setup_stage::PopulateGalaxy>,        // 18
    &Once<RecomputeMaintenance>,               // 19
    &Once<CreateCharacters>,                   // 20
    &Once<PlaceCharacters>,                    // 21
    &Once<ValidateRegistry>,                   // 22
    &Once<FinishObjects>,                      // 23
    &Once<RevealInitialKnowledge>,             // 24
    &Once<Nothing>,                            // 25
};
static_assert(std::size(kStages) == kLastStage - kFirstStage + 1);

}  // namespace

int32_t RunSetupStage(GameRoot& root, int32_t* result) {
  int32_t answer = 1;
  const int32_t stage = GetSetupStage();
  const char* why = "failed";
  if (stage > kFixedObjectsStage && stage <= kLastStage && !HasFixedObjects(root)) {
    // Every later stage builds on the fixed objects: without them the campaign can never be whole, so
    // the set-up stays here, unfinished, and every call reports the failure.
    answer = 0;
    why = "cannot run without the fixed objects";
  } else if (stage >= kFirstStage && stage <= kLastStage) {
    bool done = false;
    // The rules' checked arithmetic throws on bad data; here that is the stage's failure, and the stage
    // has already moved on (an entry taken, a cursor advanced), so a repeating stage still ends.
    answer = RunGuarded("set-up stage", stage, [&] { return kStages[stage - kFirstStage](root, &done); });
    const bool repeats = stage == 12 || stage == 15;
    if (!repeats || (answer && done)) AdvanceSetupStage();
  }
  if (answer == 0) {
    char line[96];
    std::snprintf(line, sizeof line, "QOR_SIM: set-up stage %d %s", static_cast<int>(stage), why);
    SimLogLine(line);
  }
  if (result != nullptr) *result = answer;
  return IsSetupFinished();
}

namespace {

class DispatcherStages final : public SetupStages {
 public:
  int32_t RunStage(GameRoot& root, int32_t* result) const override { return RunSetupStage(root, result); }
};

}  // namespace

const SetupStages& NewGameSetupStages() {
  static const DispatcherStages stages;
  return stages;
}

void InstallNewGameSetupStages(Campaign& campaign) { SetSetupStages(campaign, &NewGameSetupStages()); }

std::shared_ptr<const StaticData> LoadStaticData(std::string* failure) {
  Campaign& current = CurrentCampaign();
  // Loaded in a campaign of its own, so the current one keeps its data and its file helpers' state.
  Campaign loader;
  loader.ShareServices(current);
  loader.TakeFileState(current);
  std::string why;
  int32_t ok = 0;
  {
    CampaignScope scope(loader);
    ok = BuildObjectTypeDb(&why);
    if (ok && !ReloadGDataTables()) {
      ok = 0;
      why = GetGDataTablesFailure();
    }
  }
  if (!ok) {
    if (failure != nullptr) *failure = why;
    return nullptr;
  }
  auto data = std::make_shared<StaticData>();
  data->type_db = HeldTypeDb(loader);
  data->data_tables = HeldDataTables(loader);
  return data;
}

}  // namespace qor
