// The owner of everything one campaign holds, the scope that makes a campaign the current one, and the
// static data several campaigns can share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qor {

namespace os {
struct ModuleTag;
}

class ChangeListeners;
class GameManager;
class GameRoot;
class GameStepDriver;
class GDataTables;
class GameLoopSlot;
class ObjectKeySet;
class ObjectRegistry;
class ObjectTypeDb;
class PlatformServices;
class RandomGenerator;
class SetupStages;
struct RuleParameters;

// The data a release loads once: the type database and the rules tables. Campaigns that share a bundle
// only read it; each keeps its own registry, parameters and generator. A bundle with a null member is
// incomplete and shares nothing of that member. LoadStaticData (campaign/new_game_setup.h) loads one.
struct StaticData {
  std::shared_ptr<ObjectTypeDb> type_db;
  std::shared_ptr<GDataTables> data_tables;
};

// One campaign: its object registry and deleted keys, its running root, its static data, its rule
// parameters (with the difficulty column), the rules' random generator, the set-up stage, the data-file
// helpers' state, its game manager and its services. The free functions of the object model (GetGameRoot,
// CurrentObjectRegistry, GetObjectTypeDb, GetGDataTables, GetSetupStage, GetGameDay, ...) answer through the
// current campaign, so two campaigns can stand side by side in one process: whatever runs inside a
// CampaignScope sees only that campaign. Game thread only. The object-change handlers tell the listeners
// the campaign names (the game's own unless a test installed others).
//
// The campaign owns its registry, deleted keys and rule parameters, and the step driver and game manager
// it was given to own (the manager owns the running root); a running root, a driver or a manager that
// someone else made belongs to them and must go before the campaign does; the generator is the running
// root's and the services the application's, the step driver's or the test's.
class Campaign {
 public:
  Campaign();
  // A campaign whose static data is the bundle's, kept across the games it runs.
  explicit Campaign(std::shared_ptr<const StaticData> shared);
  ~Campaign();
  Campaign(const Campaign&) = delete;
  Campaign& operator=(const Campaign&) = delete;

  // ---- the objects ----
  ObjectRegistry* GetRegistry() const { return registry_.get(); }
  // Replaces the registry (null: none); the old one is deleted. The registry's own module makes it.
  void SetRegistry(std::shared_ptr<ObjectRegistry> registry);
  ObjectKeySet* GetDeletedKeys() const { return deleted_keys_.get(); }
  void ResetDeletedKeys(bool create);

  GameRoot* GetRunningRoot() const { return running_root_; }
  void SetRunningRoot(GameRoot* root) { running_root_ = root; }
  // Whether the running root numbers the objects made (from new-game stage 2 and a load on, until the
  // running game is torn down); otherwise the game-loop services do.
  bool GetRootNumbering() const { return root_numbering_; }
  void SetRootNumbering(bool on) { root_numbering_ = on; }

  // ---- static data ----
  ObjectTypeDb* GetTypeDb() const { return type_db_.get(); }
  const std::shared_ptr<ObjectTypeDb>& GetSharedTypeDb() const { return type_db_; }
  void SetTypeDb(std::shared_ptr<ObjectTypeDb> db) { type_db_ = std::move(db); }
  GDataTables* GetDataTables() const { return data_tables_.get(); }
  const std::shared_ptr<GDataTables>& GetSharedDataTables() const { return data_tables_; }
  void SetDataTables(std::shared_ptr<GDataTables> tables) { data_tables_ = std::move(tables); }
  std::string& DataTablesFailure() { return data_tables_failure_; }
  // The bundle the campaign was made with (null when its static data is its own). Its set-up stages and
  // the end of its games keep that data instead of loading or freeing it.
  const std::shared_ptr<const StaticData>& GetSharedStaticData() const { return shared_; }
  bool SharesStaticData() const { return shared_ != nullptr; }
  // Puts the shared bundle's data back (a teardown or a test may have dropped it).
  void RestoreSharedStaticData();

  // ---- rules ----
  // The parameter slots and the column; the parameter module makes them on first use (all 0).
  std::shared_ptr<RuleParameters>& RuleParametersSlot() { return parameters_; }
  // The generator the rules draw from (not owned); null when none.
  RandomGenerator* GetRulesGenerator() const { return rules_generator_; }
  void SetRulesGenerator(RandomGenerator* generator) { rules_generator_ = generator; }

  // ---- progress and helpers ----
  int32_t GetSetupStage() const { return setup_stage_; }
  void SetSetupStage(int32_t stage) { setup_stage_ = stage; }
  os::ModuleTag* GetFileResourceModule() const { return file_resource_module_; }
  void SetFileResourceModule(os::ModuleTag* module) { file_resource_module_ = module; }
  int32_t GetFileErrorCode() const { return file_error_code_; }
  void SetFileErrorCode(int32_t code) { file_error_code_ = code; }

  // ---- the step driver ----
  // Deletes a driver the campaign owns; the simulation supplies it with the driver.
  using StepDriverDeleter = void (*)(GameStepDriver*);
  // The step driver running the campaign's game; null when none.
  GameStepDriver* GetStepDriver() const { return step_driver_; }
  // Replaces the driver (null: none), deleting one the campaign owned. Given a deleter, the campaign owns
  // the new driver: it deletes it before its game manager when the campaign goes, with the campaign current.
  void SetStepDriver(GameStepDriver* driver, StepDriverDeleter deleter = nullptr);
  // Gives the driver up without deleting it.
  GameStepDriver* ReleaseStepDriver();

  // ---- the game manager ----
  // Deletes a manager the campaign owns; the simulation's floor supplies it with the manager.
  using GameManagerDeleter = void (*)(GameManager*);
  // The campaign's game manager; null when no game runs.
  GameManager* GetGameManager() const { return game_manager_; }
  // Replaces the manager (null: none), deleting one the campaign owned. Given a deleter, the campaign owns
  // the new manager: it deletes it first when the campaign goes, with the campaign current.
  void SetGameManager(GameManager* manager, GameManagerDeleter deleter = nullptr);
  // Gives the manager up without deleting it; `owned` (when given) tells whether the campaign owned it.
  GameManager* ReleaseGameManager(bool* owned = nullptr);
  // The new-game set-up stages the game manager runs (not owned; null: none installed, so a new game
  // cannot be set up). The layer that builds campaigns supplies them.
  const SetupStages* GetSetupStages() const { return setup_stages_; }
  void SetSetupStages(const SetupStages* stages) { setup_stages_ = stages; }

  // Takes over the game another campaign loaded: its registry, deleted keys, running root and numbering,
  // static data, parameters, generator and set-up stage. `loaded` is left without a game. The caller
  // points the root at this campaign.
  void AdoptGame(Campaign& loaded);
  // The data-file helpers' state and the rules tables' failure text of another campaign, as when the
  // helpers ran in this one.
  void TakeFileState(const Campaign& other);

  // ---- the object-change listeners ----
  // The listeners the object-change handlers tell (not owned); null: the game's own.
  ChangeListeners* GetChangeListeners() const { return change_listeners_; }
  // Installs them (null: the game's own) and answers the ones they replace.
  ChangeListeners* SetChangeListeners(ChangeListeners* listeners);

  // ---- the services ----
  // The platform's services (texts, resource modules, data folder, log). Never null: without one
  // installed, the headless answers (DefaultPlatformServices).
  PlatformServices& GetPlatform() const { return *platform_; }
  // Installs the platform (null: the headless one) and answers the one it replaces.
  PlatformServices* SetPlatform(PlatformServices* platform);
  // The game loop's services; null while none is installed (the answers of "no game"). Only
  // core/objects/game_services.h, which declares them, reads and fills this slot (CampaignGameServices,
  // InstallGameServices).
  GameLoopSlot* GetGameLoop() const { return game_loop_; }
  GameLoopSlot* SetGameLoop(GameLoopSlot* services);
  // Both services of another campaign, for a campaign that loads on its behalf.
  void ShareServices(const Campaign& other);

 private:
  // Held so that this floor need not know the registry's type; never shared.
  std::shared_ptr<ObjectRegistry> registry_;
  std::unique_ptr<ObjectKeySet> deleted_keys_;
  GameRoot* running_root_ = nullptr;
  bool root_numbering_ = false;
  std::shared_ptr<const StaticData> shared_;
  std::shared_ptr<ObjectTypeDb> type_db_;
  std::shared_ptr<GDataTables> data_tables_;
  std::string data_tables_failure_;
  std::shared_ptr<RuleParameters> parameters_;
  RandomGenerator* rules_generator_ = nullptr;
  // Nothing runs before a campaign exists.
  int32_t setup_stage_ = 1;
  os::ModuleTag* file_resource_module_ = nullptr;
  int32_t file_error_code_ = 0;
  GameStepDriver* step_driver_ = nullptr;
  StepDriverDeleter step_driver_deleter_ = nullptr;
  GameManager* game_manager_ = nullptr;
  GameManagerDeleter game_manager_deleter_ = nullptr;
  const SetupStages* setup_stages_ = nullptr;
  ChangeListeners* change_listeners_ = nullptr;
  PlatformServices* platform_;
  GameLoopSlot* game_loop_ = nullptr;
};

// The current campaign: the one of the innermost CampaignScope, else the process's default campaign (the
// one a program with a single game, and every test that makes none, runs in). Never null.
Campaign& CurrentCampaign();

// Makes the campaign current while it lives and puts the previous one back; scopes nest.
class CampaignScope {
 public:
  explicit CampaignScope(Campaign& campaign);
  ~CampaignScope();
  CampaignScope(const CampaignScope&) = delete;
  CampaignScope& operator=(const CampaignScope&) = delete;

 private:
  Campaign* previous_;
};

}  // namespace qor
