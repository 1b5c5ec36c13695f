// The game flow's one road to a tactical battle: the engine interface, the per-unit result records the
// campaign reads back, and the options a battle is started under.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "battle/battle_outcome.h"
#include "battle/battle_setup.h"

namespace qor {

namespace battle {
class Battle;
}  // namespace battle

// Result codes of the records below, in the campaign's result vocabulary.
inline constexpr int32_t kBattleResultDocked = 1;
inline constexpr int32_t kBattleResultStayed = 2;
inline constexpr int32_t kBattleResultWithdrew = 9;
inline constexpr int32_t kBattleResultDestroyed = 11;

// Unit indices in these records are 1-based positions in the setup's unit list; 0 means no result. Family
// and id are the unit record's, so together they make the campaign object's key.
struct ShipResult {
  int32_t unit = 0;
  int32_t family = 0;
  int32_t id = 0;
  float hull = 0;
  int32_t critSpeed = 0;
  int32_t critShield = 0;
  int32_t critHyperdriveTotal = 0;  // the primary and the backup drive's levels summed
  int32_t critTractor = 0;
  int32_t critWeapon = 0;
  int32_t code = 0;
  friend bool operator==(const ShipResult&, const ShipResult&) = default;
};

struct SquadronResult {
  int32_t unit = 0;
  int32_t family = 0;
  int32_t id = 0;
  int32_t carrier = 0;  // the carrier's unit index when it was found, else 0
  int32_t carrierFound = 0;
  int32_t size = 0;
  int32_t code = 0;
  friend bool operator==(const SquadronResult&, const SquadronResult&) = default;
};

struct StationResult {
  int32_t alive = 0;
  float hull = 0;
  int32_t withdrew = 0;
  friend bool operator==(const StationResult&, const StationResult&) = default;
};

struct SideFlags {
  int32_t allianceWithdrew = 0;
  int32_t alliancePresent = 0;
  int32_t empireWithdrew = 0;
  int32_t empirePresent = 0;
  friend bool operator==(const SideFlags&, const SideFlags&) = default;
};

// A tactical battle as the game flow drives it. The result operations read only the outcome the engine
// cached when the battle finished (or when the side flags or the outcome were last asked for), so they
// stay valid until Reset. Main thread only.
class BattleEngine {
 public:
  virtual ~BattleEngine() = default;

  // Builds the battle from the setup (read, not kept), replacing any battle held, and clears the cached
  // outcome. Answers 1..n for the setup's n unit records, the battle index each campaign object is given.
  virtual std::vector<int32_t> Start(const battle::BattleSetup& setup) = 0;
  // Called once after Start; nothing to do for the space battle.
  virtual void Begin() = 0;
  // One second (20 ticks) of battle, fewer when it finishes sooner; caches the outcome once finished.
  // Answers whether the battle is finished (true without a battle: there is nothing left to run).
  virtual bool StepSecond() = 0;
  // The battle's tick count; 0 without a battle.
  virtual int64_t CurrentTick() const = 0;
  // Refreshes the cached outcome from the battle (when there is one) and answers its side flags.
  virtual SideFlags GetSideFlags() = 0;
  virtual ShipResult GetShipResult(int32_t unit) const = 0;
  virtual SquadronResult GetSquadronResult(int32_t unit) const = 0;
  virtual StationResult GetStationResult(int32_t unit) const = 0;
  // Refreshes the cached outcome from the battle (when there is one) and answers a copy.
  virtual battle::BattleOutcome GetOutcome() = 0;
  // Both sides still present and the tick limit not reached; false without a battle.
  virtual bool IsUndecided() const = 0;
  // Deletes the battle; the cached outcome becomes empty.
  virtual void Reset() = 0;
  // The battle, or null.
  virtual battle::Battle* GetBattle() = 0;
  // Rebuilds the battle from saved-state bytes under the setup and options it was saved with, replacing
  // any battle held, and clears the cached outcome. Answers whether a battle is now held.
  virtual bool RestoreState(const battle::BattleSetup& setup, std::span<const uint8_t> bytes,
                            const battle::BattleOptions& options) = 0;
};

// A space battle engine with no battle and an empty outcome.
std::unique_ptr<BattleEngine> CreateSpaceBattleEngine();

// The options Start builds a battle with: both sides under their commanders, the human withdrawal ratio
// 0.33, the 18000-tick limit, axis angle 0, each side's commander profile from the setup's human flag or
// its controller's kind, decision pace 1, and no commander factory.
battle::BattleOptions BattleStartOptions(const battle::BattleSetup& setup);

// The commander profile of side 1 or 2 from its controller's kind: the running session's controller of
// the side, else the kind the shell is configured to play it with. 0 for the classic AI, 2 for the
// zorrin AI, 1 for every other kind.
uint8_t CommanderProfileForSide(int32_t side);

}  // namespace qor
