// The live battle session: a battle fought on the battle screen, stepped once per frame by the game flow.
// It builds the screen over the battle with the command HUD and its own pause menu, feeds it the host's
// events, and hands the application its save/load and quit requests. Main thread only, inside the
// campaign's scope.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "flow/battle_presentation.h"
#include "sim/ui_phases.h"

namespace qor {

class Campaign;

namespace battle {
class Battle;
}

class LiveBattleSession final : public BattleHost {
 public:
  // The pause menu's controls.
  static constexpr uint64_t kMenuBlockerId = 0x2b62609c423d3a60;
  static constexpr uint64_t kResumeId = 0x87e4bac43a258e1c;
  static constexpr uint64_t kSaveLoadId = 0x95395052d238c812;
  static constexpr uint64_t kImmediateResultId = 0xa51aaa834be1490;
  static constexpr uint64_t kQuitId = 0x84153b63e22d5740;

  // A session over the battle (owned by its engine, which outlives the session) for the player's side
  // (0 or 1); `restored` when it comes back from a saved game. Builds the screen through the current
  // campaign's presentation; without one the session has no screen and can only resolve the battle.
  LiveBattleSession(battle::Battle& battle, int32_t player_side, bool restored);
  // Closes the presentation.
  ~LiveBattleSession() override;
  LiveBattleSession(const LiveBattleSession&) = delete;
  LiveBattleSession& operator=(const LiveBattleSession&) = delete;

  // Opens the current campaign's presentation for the screen; false without a screen or when it will not
  // open.
  bool OpenPresentation();
  // One frame; answers the battle's finished flag (0 while the session idles or the screen closed).
  int32_t FrameStep();

  // Resolves the battle at once: no aftermath, every side under AI, stepped to its tick limit.
  bool ResolveNow() override;
  void SetPlayerAiControl(bool on) override;

  // The screen; null without a presentation.
  BattleScreenView* GetScreen() const;
  battle::Battle& GetBattle() const;
  // The side the player commands: the screen's, or the one given without a screen.
  int32_t PlayerSide() const;
  bool MenuOpen() const;
  // The screen's state text; empty without a screen.
  std::string SaveScreenState() const;
  // Restores the screen's state; without a screen there is nothing to restore and any text passes.
  bool RestoreScreenState(std::string_view text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether a battle can be fought on screen: the campaign's presentation can show one, or the live-battle
// smoke test asks for it (QOR_LIVE_BATTLE_SMOKE exactly "1").
bool LiveBattleAvailable(Campaign& campaign);

}  // namespace qor
