// Battle results: a finished tactical battle's outcome written back into the campaign — the system's
// result side, squadron sizes and places, ship hulls and critical levels, the battle station's hull.
#pragma once

#include <cstdint>
#include <optional>

#include "core/base/notify_context.h"
#include "flow/battle_engine.h"

namespace qor {

class CapShip;
class FightSquad;
class GameStepDriver;
class System;

// The destruction cause of every change a tactical battle makes to the campaign.
inline constexpr int32_t kDestroyedInBattle = 12;

// Applied once per battle, after it finished, by the game flow. Each object is found by the battle index
// the battle setup stored on it; a rule that fails for one object stops that object's remaining updates
// and not the others'. Main thread only.
class BattleResults {
 public:
  // Neither is owned.
  BattleResults(GameStepDriver* driver, BattleEngine* engine);

  // Writes the outcome into the campaign (nothing without a driver or a battle system), then resets the
  // engine in every case. Answers 1 when every rule succeeded.
  int32_t Apply();

  // The per-object rules; each answers 1 on success.
  int32_t ApplySquadronSize(FightSquad& squadron);
  int32_t PlaceSquadron(FightSquad& squadron);
  int32_t ApplyShip(CapShip& ship);
  int32_t ApplyStation(CapShip& station);
  int32_t ReleaseHangarOverflow(CapShip& ship);

  // The system's battle result side from the side flags and its ControlKindBattleReady: a side still
  // present alone wins it; both present (or both withdrawn) is settled by who held the system ready.
  static int32_t ResultSide(const SideFlags& flags, int32_t control_kind_battle_ready);
  struct HyperdriveSplit {
    int32_t primary = 0;
    int32_t backup = 0;
  };
  // Splits a hyperdrive critical total between a primary drive of the bound and a backup of the bound;
  // none when the backup cannot take the rest.
  static std::optional<HyperdriveSplit> SplitHyperdrive(int32_t total, int32_t primary_bound, int32_t backup_bound);
  // A result hull as the campaign's integer: truncated when in range, else the lowest int32.
  static int32_t HullFromResult(float hull);

 private:
  int32_t ApplyHull(CapShip& ship, float result_hull);

  GameStepDriver* driver_;
  System* system_ = nullptr;
  BattleEngine* engine_;
  NotifyContext ctx_;
};

}  // namespace qor
