// The settlement of a battle on the GameRoot: choosing the battle system, then control, ownership,
// withdrawal.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"

namespace qor {

class GameRoot;

// The cause code of the battle context.
inline constexpr int32_t kBattleCauseCode = 550;

// The battle passes of the game manager. Each needs a root that is ready for battle (it holds the rules
// generator), else answers 0 and changes nothing; the battle system is the root's current battle system.

// GameRoot::SelectNextBattleSystem: clears the battle key and context, then walks the systems in key
// order; each system with its battle review pending has the review cleared, and the first of those with
// BattlePending becomes the battle system: the context gets a new cause serial and cause code 550 and
// the system's Battle flag is set. With none the root's battle-in-progress word becomes 0.
int32_t SelectNextBattleSystem(GameRoot& root);
// GameRoot::SettleBattleControl: clears Battle; the battle result side (or, with no result and both sides
// still present, ControlKindBattleReady) names a winner and a loser; the winner's squadrons at the system
// go through the placement rules and the loser's fleets and squadrons start Autorouting.
int32_t SettleBattleControl(GameRoot& root);
// GameRoot::SettleBattleOwnership: with at most one side still present ControlKindBattleWon names it (0
// for none); a lone side brings the battle balance effect with the battle losses; the character manager
// shifts loyalty; the battle key and context are reset. 0 when both sides remain.
int32_t SettleBattleOwnership(GameRoot& root);
// GameRoot::AssessWithdrawal: whether the other side has a ship whose type word 55 is nonzero
// (enemy_word55), whether the side has a unit that can travel (can_leave) and, for it, a fallback
// destination system and the days to it. All outputs start at 0; 0 for another side, without the battle
// system, or when the unit's place or the destination search fails.
int32_t AssessWithdrawal(GameRoot& root, int32_t side, int32_t* enemy_word55, int32_t* can_leave,
                         int32_t* has_destination, int32_t* days);
// GameRoot::GetBattleSystemKey: copies the current battle system key; 1.
int32_t GetBattleSystemKey(const GameRoot& root, ObjectKey* out);

}  // namespace qor
