// Battle commands against the world: whether a command may be given, and what it does when applied.
#pragma once

#include "battle/battle_records.h"

namespace qor::battle {

struct World;

// Whether the command may be logged and applied: a side of the battle, a known kind with its payload,
// and addressed units and groups that exist.
bool CheckCommand(const World& world, const BattleCommand& command);
// Carries out a checked command on the world's units and groups.
void ApplyCommand(World& world, const BattleCommand& command);

}  // namespace qor::battle
