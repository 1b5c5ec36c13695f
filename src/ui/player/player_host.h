// What the player bridge asks of the layers above it: the galaxy window, the LAN game, the application's
// side, its settings and data folder, and the sound output. The application installs a PlayerHost on the
// campaign it runs; without one every answer is that of a headless run (the strategic screen when one is open, no LAN game,
// no side, enhancements on, the platform's data folder, sounds through the sound layer).
#pragma once

#include <cstdint>
#include <string>

#include "core/base/campaign.h"

namespace qor::player {

class GalaxyScreen;

// The LAN game of the running application, as the player bridge uses it. Main thread only.
class LanGame {
 public:
  virtual ~LanGame() = default;
  // 1 when a LAN game is set up.
  virtual int32_t IsActive() = 0;
  virtual int32_t IsGuest() = 0;
  virtual int32_t IsCampaignRunning() = 0;
  virtual int32_t IsPaused() = 0;
  virtual int32_t IsLinkUp() = 0;
  // Tells the other computer the local human's battle answer.
  virtual void SendBattleDecision() = 0;
  // The host's pause switch, told to the other computer.
  virtual void TogglePause() = 0;
};

class PlayerHost : public CampaignPart {
 public:
  ~PlayerHost() override;

  // The single galaxy window, null while there is none.
  virtual GalaxyScreen* GalaxyWindow();
  // The LAN game, null in a single-player game.
  virtual LanGame* CurrentLanGame() { return nullptr; }
  // The local player's side the application keeps (1 or 2), 0 without an application.
  virtual int32_t PlayerSide() { return 0; }
  // The configuration key "enhancements".
  virtual bool EnhancementsEnabled() { return true; }
  // The classic release's data folder; empty when not known.
  virtual std::string DataLocation();
  // Plays the WAVE resource of the library slot once.
  virtual void PlaySound(int32_t slot, int32_t id);
};

// Installs the host on the current campaign (null: none) and answers the one it replaces.
PlayerHost* InstallPlayerHost(PlayerHost* host);
// The current campaign's host, or the headless one.
PlayerHost& CurrentPlayerHost();

GalaxyScreen* GetGalaxyWindow();
LanGame* CurrentLanGame();
int32_t AppGetPlayerSide();
bool EnhancementsEnabled();
std::string ReadDataLocation();

}  // namespace qor::player
