// The victory conditions and the loyalty effects of systems changing hands, of the headquarters and of
// battles.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"
#include "core/objects/object_type_db.h"

namespace qor {

class GameObj;
class NotifyContext;
class System;
struct LoyaltyEffect;

// The GameRoot's victory word. Captured means the leader's Captured flag.
struct VictoryBits {
  // The headquarters (the first AllFacility) is missing or Destroyed.
  static constexpr int32_t HeadquartersLost = 1 << 0;
  static constexpr int32_t TarvoCaptured = 1 << 4;
  static constexpr int32_t MajorChar30Captured = 1 << 5;
  // The capital system 0x90000109 is controlled by side 1 / is Destroyed.
  static constexpr int32_t CapitalHeldBySide1 = 1 << 8;
  static constexpr int32_t CapitalDestroyed = 1 << 9;
  static constexpr int32_t MajorChar35Captured = 1 << 12;
  static constexpr int32_t MajorChar34Captured = 1 << 13;
  static constexpr int32_t Side2Won = 1 << 20;
  static constexpr int32_t Side1Won = 1 << 24;
  static constexpr int32_t Decided = 1 << 28;
};

// The instance number of the capital system, whose changes of hands are victory questions too.
inline constexpr uint32_t kCapitalSystemInstance = 265;

// ---- victory ----

// Recomputes the victory word from the headquarters, the capital and the four leaders (0x32000242,
// 0x30000240, 0x35000281, 0x34000280). Victory mode 1: side 1 wins by taking (holding or destroying) the
// capital, side 2 when the headquarters is lost. Mode 0 adds the capture of both enemy leaders (side 1:
// 0x35000281 and 0x34000280; side 2: 0x32000242 and 0x30000240) and needs all four leaders to exist. Should
// both sides win at once, an earlier winner stands, and side 1 wins when there was none. A changed word is
// stored with a copy of ctx as the root's victory context. 0 and nothing changed without a GameRoot or the
// capital, for a missing leader in mode 0, and for any other mode; else 1.
int32_t EvaluateVictoryConditions(const NotifyContext& ctx);
// The checksum step's pass: once set-up has finished re-evaluates with the root's victory context, then
// hands the victory word to the side-1 and the side-2 Side (the context made to reach every normal copy).
// 1 without both Sides or a GameRoot; else the AND of the two handovers.
int32_t UpdateVictoryConditions();
// System::CheckCapitalVictory: re-evaluates when the capital stops Existing (flag 0); else 1.
int32_t CheckCapitalVictory(const System& system, int32_t flag, const NotifyContext& ctx);

// ---- loyalty effects of changes in the galaxy ----

// System::ApplyEffectToSector: the effect on every system of the system's sector (its parent).
int32_t ApplyEffectToSector(const System& system, const LoyaltyEffect& effect, const NotifyContext& ctx);
// The effect on every system of every sector, sectors in key order.
int32_t ApplyEffectToAllSectors(const LoyaltyEffect& effect, const NotifyContext& ctx);

// System::ApplyControlChangeRules, run when the system's ControlData changed. A new current side shifts
// the loyalty of the sector's systems; a change that loyalty alone caused (no garrison side in either
// value) does so at most once per step for each old current side 1 and 2. For the capital the answer is
// that of the victory re-evaluation and the capital's own sector effect alone.
int32_t ApplyControlChangeRules(const System& system, ControlData old_value, ControlData new_value,
                                const NotifyContext& ctx);
// The headquarters was lost (flag 0): the loss effect on the sector of the system the location key names,
// then the victory re-evaluation. Flag 1: 1 at once.
int32_t ApplyHeadquartersLostEffect(const GameObj* headquarters, int32_t flag, ObjectKey location_key,
                                    const NotifyContext& ctx);
// While the headquarters is Enroute, the departure effect on the sector of the system the location key
// names (0 when it names none); 1 otherwise.
int32_t ApplyHeadquartersDepartureEffect(const GameObj* headquarters, ObjectKey location_key,
                                         const NotifyContext& ctx);
// The loyalty swing after a battle or blockade at the system, from the galaxy-wide detector strength of
// each side (type word 26 of every Completed, Existing unit 0x10-0x1F) and the two values, on the
// system's sector. 0 for a side other than 1 or 2.
int32_t ApplyBattleBalanceEffect(const System& system, int32_t side, int32_t value_1, int32_t value_2,
                                 const NotifyContext& ctx);

}  // namespace qor
