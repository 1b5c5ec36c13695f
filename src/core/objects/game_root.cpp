// The GameRoot: settings, counters, generator, its saved form and validation, teardown, and the campaign
// stream.
#include "core/objects/game_root.h"

#include <utility>

#include <map>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/base/crc32.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/host_hooks.h"
#include "core/base/object_key_set.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_tree.h"
#include "core/objects/object_type_db.h"
#include "core/base/random_generator.h"
#include "core/base/save_stream.h"
#include "core/objects/side_root.h"
#include "core/tables/campaign_tables.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"

namespace qor {

namespace {

constexpr int32_t kSetupStageTornDown = 1;
constexpr int32_t kSetupStageNewGame = 2;
constexpr int32_t kSetupStageLoading = 27;
constexpr int32_t kMaxInstanceNumber = 0xFFFFFF;

constexpr ObjectKey kFixedObjectKeys[kFixedObjectCount] = {
    kSideRootKey,
    ObjectKey::Make(type_code::kAllFacility, 5),
    ObjectKey::Make(type_code::kMissionMgr, 6),
    ObjectKey::Make(type_code::kRulesMgr, 7),
    ObjectKey::Make(type_code::kCharacterMgr, 8),
    ObjectKey::Make(type_code::kSide, 15),
    ObjectKey::Make(type_code::kSide, 16),
    ObjectKey::Make(type_code::kRoleContainer, 1088),
    ObjectKey::Make(type_code::kRoleContainer, 1089),
    ObjectKey::Make(type_code::kRoleContainer, 1090),
    ObjectKey::Make(type_code::kRoleContainer, 1152),
    ObjectKey::Make(type_code::kRoleContainer, 1153),
};

constexpr TypeCodeRange kUnits{0x10, 0x40};
constexpr TypeCodeRange kAllObjects{0x01, 0xFF};
constexpr ObjectKey kGameRootKey = ObjectKey::Make(type_code::kGameRoot, GameRoot::kInstance);

// The registry's copies at one view index whose type code is in the range, in key order.
template <class Visit>
void ForEachCopy(TypeCodeRange range, int32_t view_index, Visit visit) {
  const ObjectRegistry* registry = CurrentObjectRegistry();
  if (registry == nullptr) return;
  for (const auto& [key, entry] : registry->GetEntries()) {
    if (!range.Contains(key)) continue;
    const GameObj* copy = entry->GetCopy(view_index);
    if (copy != nullptr) visit(*copy);
  }
}

// A unit still in production must be on its build queue's books.
int32_t UnitsInProductionAreQueued() {
  int32_t ok = 1;
  ForEachCopy(kUnits, kMasterView, [&ok](const GameObj& unit) {
    if (unit.IsUnderSideRoot() || !unit.GetCreated() || unit.GetCompleted() || unit.GetDestroyed() ||
        unit.GetEnroute() || !unit.GetBuilderKey().IsValid()) {
      return;
    }
    const GameObj* manager = FindObject(unit.GetBuilderKey());
    if (manager == nullptr || !type_range::kManuMgrs.Contains(manager->GetTypeCode()) ||
        !manager->QueueHoldsUnit(unit.GetKey())) {
      ok = 0;
    }
  });
  return ok;
}

// Every lock is held by a mission (its objective) or a role (its mission), and by nothing else. Special
// forces (0x3C-0x3F) are roles whose mission key takes a lock like a character's, so every role counts.
int32_t LockCountsMatchHolders() {
  std::map<ObjectKey, int32_t> holders;
  const auto count = [&holders](const GameObj& holder) {
    const ObjectKey key = holder.GetHeldLockKey();
    if (key.IsValid()) ++holders[key];
  };
  ForEachCopy(type_range::kMissions, kMasterView, count);
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) ForEachCopy(type_range::kCharacters, side, count);
  int32_t ok = 1;
  ForEachCopy(kAllObjects, kMasterView, [&](const GameObj& object) {
    int32_t locks = 0;
    object.GetLockCount(&locks);
    const auto held = holders.find(object.GetKey());
    if (locks != (held != holders.end() ? held->second : 0)) ok = 0;
  });
  return ok;
}

// What is parked under a SideRoot copy: objects waiting with content of their own must be alive (and on
// the master, created); on the master nothing Existing may be parked.
int32_t SideRootContentIsParked() {
  int32_t ok = 1;
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    const GameObj* side_root = FindObjectCopy(kSideRootKey, view);
    if (side_root == nullptr) {
      ok = 0;
      continue;
    }
    if (side_root->GetChildSet() == nullptr) continue;
    for (const auto& [key, child] : side_root->GetChildSet()->GetItems()) {
      if (child->GetExisting()) {
        if (view == kMasterView) ok = 0;
        continue;
      }
      const GameObjChildSet* grandchildren = child->GetChildSet();
      if (grandchildren == nullptr || grandchildren->Empty()) continue;
      if (child->GetDestroyed() || (view == kMasterView && !child->GetCreated())) ok = 0;
    }
  }
  return ok;
}

int32_t WriteCopy(const GameObj* copy, io::ostream& out) {
  return copy != nullptr && copy->Write(out) && WriteTree(*copy, out) ? 1 : 0;
}

// The copy itself is summed every time (its counters change every step); its children by their kept runs
// unless `whole`.
int32_t AddCopyToCrc(const GameObj* copy, Crc32& crc, bool whole) {
  if (copy == nullptr) return 0;
  const int32_t own = copy->AddToCrc(crc);
  const int32_t tree = whole ? AddWholeTreeToCrc(*copy, crc) : AddTreeToCrc(*copy, crc);
  return own && tree ? 1 : 0;
}

// One GameRoot copy and its tree. A saved game is outside input: the copy read must be the GameRoot
// identity at the expected view index, or the three trees would not hang together.
int32_t ReadCopy(GameRoot& root, int32_t view_index, io::istream& in) {
  if (!root.Read(in)) return 0;
  if (root.GetKey() != kGameRootKey || root.GetViewIndex() != view_index) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  return ReadTree(&root, in);
}

}  // namespace

ObjectKey FixedObjectKey(FixedObject which) {
  const auto index = static_cast<int32_t>(which);
  return index >= 0 && index < kFixedObjectCount ? kFixedObjectKeys[index] : ObjectKey::Null();
}

// ---------------------------------------------------------------------------------------------------------
// GameSettings

int32_t GameSettings::Read(io::istream& in) {
  ReadInt32(in, &galaxy_size);
  ReadInt32(in, &victory_mode);
  ReadInt32(in, &difficulty);
  ReadInt32(in, &seed);
  return io::IsStreamGood(in);
}

int32_t GameSettings::Write(io::ostream& out) const {
  WriteInt32(out, galaxy_size);
  WriteInt32(out, victory_mode);
  WriteInt32(out, difficulty);
  WriteInt32(out, seed);
  return io::IsStreamGood(out);
}

int32_t GameSettings::AddToCrc(Crc32& crc) const {
  crc.AddUInt32(static_cast<uint32_t>(galaxy_size));
  crc.AddUInt32(static_cast<uint32_t>(victory_mode));
  crc.AddUInt32(static_cast<uint32_t>(difficulty));
  crc.AddUInt32(static_cast<uint32_t>(seed));
  return 1;
}

GameSettings CopySettingsOut(const GameRoot* root) {
  return root != nullptr ? root->GetSettings() : GameSettings();
}

// ---------------------------------------------------------------------------------------------------------
// Construction and teardown

GameRoot::GameRoot() : campaign_(&CurrentCampaign()) { SetId(kInstance); }

GameRoot::~GameRoot() {
  // A root may go while another campaign is current: what it frees is its own campaign's.
  CampaignScope scope(*campaign_);
  if (IsRunningRoot()) TearDownRunningGame();
  DeleteRandomGenerator();
}

void GameRoot::TearDownRunningGame() {
  for (auto& view : views_) view.reset();
  DestroyObjectTypeDb();
  DeleteGDataTables();
  // Data shared with other campaigns outlives the games that use it.
  RestoreSharedStaticData(*campaign_);
  DeleteRandomGenerator();
  DestroyObjectRegistry();
  DestroyDeletedObjectKeys();
  SetSetupStage(kSetupStageTornDown);
  fixed_.fill(nullptr);
  setup_cursor_ = nullptr;
  CampaignObjects& objects = ObjectsOf(*campaign_);
  objects.running_root = nullptr;
  objects.root_numbering = false;
}

int32_t GameRoot::IsRunningRoot() const { return ObjectsOf(*campaign_).running_root == this ? 1 : 0; }

int32_t GameRoot::BeginNewGame() {
  if (settings_ == GameSettings()) settings_.galaxy_size = 1;
  SetSetupStage(kSetupStageNewGame);
  campaign_ = &CurrentCampaign();
  ObjectsOf(*campaign_).running_root = this;
  return 1;
}

int32_t GameRoot::AdoptViews() {
  if (!IsMaster()) return 0;
  int32_t ok = 1;
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
    auto& owned = views_[side - 1];
    GameObj* view = GetView(side);
    if (owned == nullptr && view != nullptr && view != this && view->IsGameRoot()) {
      owned.reset(dynamic_cast<GameRoot*>(view));
    }
    if (owned == nullptr) ok = 0;
  }
  return ok;
}

GameRoot* GameRoot::GetOwnedView(int32_t side) const {
  return side == kAllianceView || side == kEmpireView ? views_[side - 1].get() : nullptr;
}

GameRoot* GetGameRoot() { return ObjectsOf(CurrentCampaign()).running_root; }

namespace {
GameObj* RunningFixedObject(FixedObject which) {
  const GameRoot* root = GetGameRoot();
  return root != nullptr ? root->GetFixedObject(which) : nullptr;
}
}  // namespace

GameObj* GetSideRoot() { return RunningFixedObject(FixedObject::kSideRoot); }
GameObj* GetMissionMgr() { return RunningFixedObject(FixedObject::kMissionMgr); }
GameObj* GetRulesMgr() { return RunningFixedObject(FixedObject::kRulesMgr); }
GameObj* GetCharacterMgr() { return RunningFixedObject(FixedObject::kCharacterMgr); }
GameObj* GetRoleContainer1153() { return RunningFixedObject(FixedObject::kRoleContainer1153); }

GameObj* GetSide(int32_t side) {
  if (side == 1) return RunningFixedObject(FixedObject::kSide1);
  if (side == 2) return RunningFixedObject(FixedObject::kSide2);
  return nullptr;
}

void InstallNextGameRootSerial() { ObjectsOf(CurrentCampaign()).root_numbering = true; }

// ---------------------------------------------------------------------------------------------------------
// Counters and the generator

int32_t GameRoot::TakeNextInstanceNumber() {
  if (next_instance_ < 1 || next_instance_ > kMaxInstanceNumber) return 0;
  return next_instance_++;
}

int32_t GameRoot::GetPerStepCounter(int32_t index) const {
  return index >= 0 && index < kPerStepCounterCount ? per_step_counters_[static_cast<size_t>(index)] : 0;
}

int32_t GameRoot::SetPerStepCounter(int32_t index, int32_t value) {
  if (index < 0 || index >= kPerStepCounterCount) return 0;
  per_step_counters_[static_cast<size_t>(index)] = value;
  return 1;
}

int32_t GameRoot::ReplaceRandomGenerator(int32_t seed) {
  DeleteRandomGenerator();
  random_ = std::make_unique<RandomGenerator>(seed);
  InstallGeneratorForRules();
  return 1;
}

void GameRoot::DeleteRandomGenerator() {
  if (!random_) return;
  // The rules must never draw from a generator that is gone; a generator installed since (a campaign
  // loaded over this one) stays.
  if (campaign_->GetRulesGenerator() == random_.get()) campaign_->SetRulesGenerator(nullptr);
  random_.reset();
}

void GameRoot::InstallGeneratorForRules() { campaign_->SetRulesGenerator(random_.get()); }

void GameRoot::LookUpFixedObjects() {
  for (int32_t i = 0; i < kFixedObjectCount; ++i)
    fixed_[static_cast<size_t>(i)] = FindObject(kFixedObjectKeys[i]);
}

// ---------------------------------------------------------------------------------------------------------
// Virtual operations

int32_t GameRoot::Initialize(int32_t, const NotifyContext&) { return 1; }

int32_t GameRoot::SyncView(const NotifyContext& ctx) {
  if (IsMaster()) return 0;
  return SyncViewBase(ctx);
}

int32_t GameRoot::Read(io::istream& in) {
  if (!ReadBase(in)) return 0;
  if (IsView()) return 1;
  ReplaceRandomGenerator(settings_.seed);
  settings_.Read(in);
  ReadInt32(in, &next_instance_);
  ReadInt32(in, &battle_in_progress_);
  ReadInt32(in, &victory_word_);
  ReadInt32(in, &step_stamp_);
  for (int32_t& counter : per_step_counters_) ReadInt32(in, &counter);
  current_battle_system_.Read(in);
  BattleContext().Read(in);
  if (!random_) return 0;
  random_->Read(in);
  return io::IsStreamGood(in);
}

int32_t GameRoot::Write(io::ostream& out) const {
  if (!WriteBase(out)) return 0;
  if (IsView()) return 1;
  if (!random_) return 0;
  settings_.Write(out);
  WriteInt32(out, next_instance_);
  WriteInt32(out, battle_in_progress_);
  WriteInt32(out, victory_word_);
  WriteInt32(out, step_stamp_);
  for (const int32_t counter : per_step_counters_) WriteInt32(out, counter);
  current_battle_system_.Write(out);
  BattleContext().Write(out);
  WriteInt32(out, random_->GetState());
  return io::IsStreamGood(out);
}

int32_t GameRoot::AddToCrc(Crc32& crc) const {
  if (!AddToCrcBase(crc)) return 0;
  if (IsView()) return 1;
  if (!random_) return 0;
  settings_.AddToCrc(crc);
  crc.AddUInt32(static_cast<uint32_t>(next_instance_));
  crc.AddUInt32(static_cast<uint32_t>(battle_in_progress_));
  crc.AddUInt32(static_cast<uint32_t>(victory_word_));
  crc.AddUInt32(static_cast<uint32_t>(step_stamp_));
  for (const int32_t counter : per_step_counters_) crc.AddUInt32(static_cast<uint32_t>(counter));
  current_battle_system_.AddToCrc(crc);
  BattleContext().AddToCrc(crc);
  return 1;
}

int32_t GameRoot::Validate() const {
  int32_t ok = ValidateBase();
  if (IsMaster()) {
    for (const GameObj* fixed : fixed_) {
      if (fixed == nullptr) ok = 0;
    }
  }
  ok = UnitsInProductionAreQueued() && ok;
  ok = LockCountsMatchHolders() && ok;
  ok = SideRootContentIsParked() && ok;
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// The campaign stream

int32_t SaveCampaignTree(const GameRoot& master, io::ostream& out) {
  if (!WriteDeletedObjectKeys(out)) return 0;
  if (!WriteCopy(&master, out)) return 0;
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
    if (!WriteCopy(master.GetOwnedView(side), out)) return 0;
  }
  return io::IsStreamGood(out);
}

int32_t AddCampaignTreeToCrc(const GameRoot& master, Crc32& crc, CampaignTreeSum sum) {
  const bool whole = sum == CampaignTreeSum::kWhole;
  int32_t ok = AddCopyToCrc(&master, crc, whole);
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
    ok = AddCopyToCrc(master.GetOwnedView(side), crc, whole) && ok;
  }
  return ok;
}

const GameObj* FindStaleCampaignRun(const GameRoot& master) {
  if (const GameObj* stale = FindStaleRun(master)) return stale;
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
    const GameObj* view = master.GetOwnedView(side);
    if (const GameObj* stale = view != nullptr ? FindStaleRun(*view) : nullptr) return stale;
  }
  return nullptr;
}

namespace {

int32_t FailLoad(std::string* failure, const std::string& why) {
  if (failure != nullptr) *failure = why;
  return 0;
}

}  // namespace

void GameRoot::MoveToCampaign(Campaign& campaign) {
  campaign_ = &campaign;
  for (auto& view : views_) {
    if (view != nullptr) view->campaign_ = &campaign;
  }
}

int32_t LoadCampaignTree(io::istream& in, std::unique_ptr<GameRoot>* out, std::string* failure,
                         const std::function<int32_t(io::istream&)>& read_rest) {
  if (out == nullptr) return FailLoad(failure, "the loaded campaign has no receiver");
  Campaign& running = CurrentCampaign();

  // Everything is read into a campaign of its own, which becomes the running game only when all of it
  // loaded: a failure costs the running campaign nothing, not even its parameters or its generator.
  Campaign staging;
  ShareStaticData(staging, SharedStaticData(running));
  staging.ShareServices(running);
  staging.TakeFileState(running);
  // A running game's objects point into its type records: its static data stays. Only a load without
  // one builds the data afresh.
  const bool own_static_data = ObjectsOf(running).running_root == nullptr && SharedStaticData(running) == nullptr;
  if (!own_static_data) {
    ObjectsOf(staging).type_db = HeldTypeDb(running);
    TablesOf(staging).data_tables = HeldDataTables(running);
  }

  // The running game's rules manager: a galaxy laid out as its own takes its neighbour rows as they are.
  GameRoot* running_root = ObjectsOf(running).running_root;
  const GameObj* running_rules = running_root != nullptr ? running_root->GetFixedObject(FixedObject::kRulesMgr) : nullptr;

  std::unique_ptr<GameRoot> master;
  std::string why;
  int32_t data = 1;
  int32_t read = 0;
  int32_t neighbours = 0;
  int32_t rules = 0;
  int32_t difficulty = 0;
  int32_t rest = 1;
  {
    CampaignScope scope(staging);
    SetSetupStage(kSetupStageLoading);
    if (GetObjectTypeDb() == nullptr) data = BuildObjectTypeDb(&why);
    if (data && GetGDataTables() == nullptr) {
      data = ReloadGDataTables();
      if (!data) why = GetGDataTablesFailure();
    }

    master = std::make_unique<GameRoot>();
    GameRoot* root = master.get();
    ObjectKeySet deleted_keys;
    if (data) {
      CreateObjectRegistry();
      // While it reads, the new root numbers whatever is made.
      ObjectsOf(staging).running_root = root;
      InstallNextGameRootSerial();
      deleted_keys.Read(in);
      read = io::IsStreamGood(in);
      read = read && ReadCopy(*root, kMasterView, in);
      for (int32_t side = kAllianceView; side <= kEmpireView && read; ++side) {
        auto view = std::make_unique<GameRoot>();
        read = ReadCopy(*view, side, in);
        root->views_[side - 1] = std::move(view);
      }
      if (read) {
        root->LookUpFixedObjects();
        GameObj* rules_mgr = root->GetFixedObject(FixedObject::kRulesMgr);
        if (rules_mgr != nullptr) neighbours = rules_mgr->BuildNeighbourTableLike(running_rules);
        difficulty = root->GetSettings().difficulty;
        if (neighbours) rules = ResetRuleParameters(difficulty);
      }
    }

    if (data && read && neighbours && rules && read_rest) rest = read_rest(in);
    if (data && read && neighbours && rules && rest) {
      CreateDeletedObjectKeys();
      GetDeletedObjectKeys()->Assign(deleted_keys);
      SetSetupStage(kSetupStageFinished);
    } else {
      // The partial campaign goes with everything the staging campaign built for it.
      master.reset();
    }
  }

  // The data-file helpers' state is left as they left it, as for any load of data.
  running.TakeFileState(staging);
  if (master != nullptr) {
    // The game that ran before no longer runs: its copies are filed nowhere now, so nothing may reach
    // the registry through them, and its root only frees what it owns.
    if (const ObjectRegistry* registry = ObjectsOf(running).registry.get()) {
      for (const auto& [key, entry] : registry->GetEntries()) {
        for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
          if (GameObj* copy = entry->GetCopy(view)) copy->SetEntry(nullptr);
        }
      }
      TouchUnitRoster();
    }
    AdoptLoadedGame(running, staging);
    master->MoveToCampaign(running);
    *out = std::move(master);
    return 1;
  }
  if (!data) return FailLoad(failure, "the static data could not be loaded: " + why);
  if (!read) return FailLoad(failure, "the saved campaign is truncated or damaged");
  if (!neighbours) return FailLoad(failure, "the system neighbour table could not be built");
  if (!rest) return FailLoad(failure, "the saved game is truncated or damaged after its campaign");
  return FailLoad(failure, "the rules could not be loaded for difficulty " + std::to_string(difficulty));
}

}  // namespace qor
