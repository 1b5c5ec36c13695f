// The campaign owner, the current-campaign pointer and its scope.
#include "core/base/campaign.h"

#include <utility>

#include "core/base/object_key_set.h"
#include "core/base/platform_services.h"

namespace qor {

namespace {

// The process's one pointer to running state. Null means the default campaign.
Campaign* g_current_campaign = nullptr;

Campaign& DefaultCampaign() {
  // Never destroyed: objects that outlive main (a test's static fixture) may still ask for it.
  static Campaign* const campaign = new Campaign();
  return *campaign;
}

// Puts the object in the slot, owned when a deleter comes with it, and deletes the one it replaces when the
// slot owned that, with the campaign current.
template <class T>
void ReplaceCampaignSlot(Campaign& campaign, T*& slot, void (*&slot_deleter)(T*), T* object, void (*deleter)(T*)) {
  T* old = std::exchange(slot, object);
  void (*const old_deleter)(T*) = std::exchange(slot_deleter, object != nullptr ? deleter : nullptr);
  if (old != nullptr && old != object && old_deleter != nullptr) {
    CampaignScope scope(campaign);
    old_deleter(old);
  }
}

}  // namespace

Campaign::Campaign() : platform_(&DefaultPlatformServices()) {}

Campaign::Campaign(std::shared_ptr<const StaticData> shared) : Campaign() {
  shared_ = std::move(shared);
  RestoreSharedStaticData();
}

Campaign::~Campaign() {
  // The driver, the manager and the game they run go first, while everything they reach is still here.
  SetStepDriver(nullptr);
  SetGameManager(nullptr);
  if (g_current_campaign == this) g_current_campaign = nullptr;
  // The registry's entries go before the deleted keys, as when a game is torn down.
  registry_.reset();
  deleted_keys_.reset();
}

void Campaign::SetRegistry(std::shared_ptr<ObjectRegistry> registry) {
  registry_.reset();
  registry_ = std::move(registry);
}

void Campaign::ResetDeletedKeys(bool create) {
  deleted_keys_.reset();
  if (create) deleted_keys_ = std::make_unique<ObjectKeySet>();
}

void Campaign::RestoreSharedStaticData() {
  if (shared_ == nullptr) return;
  type_db_ = shared_->type_db;
  data_tables_ = shared_->data_tables;
}

void Campaign::AdoptGame(Campaign& loaded) {
  registry_ = std::move(loaded.registry_);
  deleted_keys_ = std::move(loaded.deleted_keys_);
  running_root_ = std::exchange(loaded.running_root_, nullptr);
  root_numbering_ = std::exchange(loaded.root_numbering_, false);
  type_db_ = loaded.type_db_;
  data_tables_ = loaded.data_tables_;
  parameters_ = loaded.parameters_;
  rules_generator_ = std::exchange(loaded.rules_generator_, nullptr);
  setup_stage_ = loaded.setup_stage_;
  TakeFileState(loaded);
}

void Campaign::TakeFileState(const Campaign& other) {
  file_resource_module_ = other.file_resource_module_;
  file_error_code_ = other.file_error_code_;
  data_tables_failure_ = other.data_tables_failure_;
}

void Campaign::SetGameManager(GameManager* manager, GameManagerDeleter deleter) {
  ReplaceCampaignSlot(*this, game_manager_, game_manager_deleter_, manager, deleter);
}

GameManager* Campaign::ReleaseGameManager(bool* owned) {
  if (owned != nullptr) *owned = game_manager_ != nullptr && game_manager_deleter_ != nullptr;
  game_manager_deleter_ = nullptr;
  return std::exchange(game_manager_, nullptr);
}

void Campaign::SetStepDriver(GameStepDriver* driver, StepDriverDeleter deleter) {
  ReplaceCampaignSlot(*this, step_driver_, step_driver_deleter_, driver, deleter);
}

GameStepDriver* Campaign::ReleaseStepDriver() {
  step_driver_deleter_ = nullptr;
  return std::exchange(step_driver_, nullptr);
}

PlatformServices* Campaign::SetPlatform(PlatformServices* platform) {
  return std::exchange(platform_, platform != nullptr ? platform : &DefaultPlatformServices());
}

GameLoopSlot* Campaign::SetGameLoop(GameLoopSlot* services) { return std::exchange(game_loop_, services); }

void Campaign::ShareServices(const Campaign& other) {
  platform_ = other.platform_;
  game_loop_ = other.game_loop_;
}

ChangeListeners* Campaign::SetChangeListeners(ChangeListeners* listeners) {
  return std::exchange(change_listeners_, listeners);
}

Campaign& CurrentCampaign() { return g_current_campaign != nullptr ? *g_current_campaign : DefaultCampaign(); }

CampaignScope::CampaignScope(Campaign& campaign) : previous_(g_current_campaign) { g_current_campaign = &campaign; }

CampaignScope::~CampaignScope() { g_current_campaign = previous_; }

}  // namespace qor
