// The running game's part of a campaign.
#include "sim/campaign_game.h"

#include <memory>
#include <utility>

#include "core/objects/campaign_objects.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/object_change_events.h"

namespace qor {

namespace {

// Puts the object in the slot, owned or not, and deletes the one it replaces when the slot owned that,
// with the campaign current.
template <class T>
void ReplaceSlot(Campaign& campaign, T*& slot, bool& slot_owned, T* object, bool owned) {
  T* old = std::exchange(slot, object);
  const bool old_owned = std::exchange(slot_owned, object != nullptr && owned);
  if (old != nullptr && old != object && old_owned) {
    CampaignScope scope(campaign);
    delete old;
  }
}

}  // namespace

CampaignGame::~CampaignGame() {
  // The driver, the manager and the game they run go first, while everything they reach is still here.
  SetStepDriver(nullptr, false);
  SetGameManager(nullptr, false);
}

void CampaignGame::SetStepDriver(GameStepDriver* driver, bool owned) {
  ReplaceSlot(*campaign_, step_driver_, owns_step_driver_, driver, owned);
}

GameStepDriver* CampaignGame::ReleaseStepDriver() {
  owns_step_driver_ = false;
  return std::exchange(step_driver_, nullptr);
}

void CampaignGame::SetGameManager(GameManager* manager, bool owned) {
  ReplaceSlot(*campaign_, game_manager_, owns_game_manager_, manager, owned);
}

GameManager* CampaignGame::ReleaseGameManager(bool* owned) {
  if (owned != nullptr) *owned = game_manager_ != nullptr && owns_game_manager_;
  owns_game_manager_ = false;
  return std::exchange(game_manager_, nullptr);
}

CampaignGame& AttachCampaignGame(Campaign& campaign) {
  if (CampaignGame* part = campaign.Find<CampaignGame>()) return *part;
  ObjectsOf(campaign);
  InstallSimChangeHandlers(campaign);
  return campaign.Attach(std::make_unique<CampaignGame>(campaign));
}

void SetSetupStages(Campaign& campaign, const SetupStages* stages) { GameOf(campaign).setup_stages = stages; }

ChangeListeners* SetChangeListeners(Campaign& campaign, ChangeListeners* listeners) {
  return std::exchange(GameOf(campaign).change_listeners, listeners);
}

}  // namespace qor
