// The running game's part of a campaign: its step driver, game manager, set-up stages and listeners.
#pragma once

#include "core/base/campaign.h"

namespace qor {

class ChangeListeners;
class GameManager;
class GameStepDriver;
class SetupStages;

// The step driver running the campaign's game and its game manager, each owned by the campaign when it
// was given to own (InstallStepDriver, InstallGameManager); a driver or a manager that someone else made
// belongs to them and must go before the campaign does. When the campaign goes, the driver goes first,
// then the manager (which owns the running root), with the campaign current.
class CampaignGame final : public CampaignPart {
 public:
  explicit CampaignGame(Campaign& campaign) : campaign_(&campaign) {}
  ~CampaignGame() override;

  // The step driver running the campaign's game; null when none.
  GameStepDriver* GetStepDriver() const { return step_driver_; }
  // Replaces the driver (null: none), deleting one the campaign owned, with the campaign current; the
  // campaign owns the new one when `owned`.
  void SetStepDriver(GameStepDriver* driver, bool owned);
  // Gives the driver up without deleting it.
  GameStepDriver* ReleaseStepDriver();

  // The campaign's game manager; null when no game runs.
  GameManager* GetGameManager() const { return game_manager_; }
  // Replaces the manager (null: none) the same way.
  void SetGameManager(GameManager* manager, bool owned);
  // Gives the manager up without deleting it; `owned` (when given) tells whether the campaign owned it.
  GameManager* ReleaseGameManager(bool* owned = nullptr);

  // The new-game set-up stages the game manager runs (not owned; null: none installed, so a new game
  // cannot be set up). The layer that builds campaigns supplies them.
  const SetupStages* setup_stages = nullptr;
  // The listeners the object-change handlers tell (not owned); null: the game's own.
  ChangeListeners* change_listeners = nullptr;

 private:
  Campaign* campaign_;
  GameStepDriver* step_driver_ = nullptr;
  bool owns_step_driver_ = false;
  GameManager* game_manager_ = nullptr;
  bool owns_game_manager_ = false;
};

// The campaign's running-game part, attached on first use (after the object model's, which it outlives:
// the manager owns the running root). Inline: every question about the running game of a step asks it, a
// dozen million times in a long war.
CampaignGame& AttachCampaignGame(Campaign& campaign);
inline CampaignGame& GameOf(Campaign& campaign) {
  if (CampaignGame* part = campaign.Find<CampaignGame>()) return *part;
  return AttachCampaignGame(campaign);
}

// Installs the set-up stages on the campaign (null: none).
void SetSetupStages(Campaign& campaign, const SetupStages* stages);
// Installs the listeners the object-change handlers tell (null: the game's own) and answers the ones they
// replace.
ChangeListeners* SetChangeListeners(Campaign& campaign, ChangeListeners* listeners);

}  // namespace qor
