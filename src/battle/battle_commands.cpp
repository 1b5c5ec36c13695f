// Battle commands: the acceptance check and the application.
#include "battle/battle_commands.h"

#include <algorithm>

#include "battle/world.h"

namespace qor::battle {

bool CheckCommand(const World& world, const BattleCommand& command) {
  if (command.side >= kSideCount || !command.PayloadFits()) return false;
  const auto validUnit = [&world](int32_t unit) { return world.ValidUnit(unit); };
  const auto validGroup = [&world](int32_t group) { return world.GroupAt(group) != nullptr; };
  return std::all_of(command.units.begin(), command.units.end(), validUnit) &&
         std::all_of(command.groups.begin(), command.groups.end(), validGroup);
}

// No command changes the world's units and groups yet.
void ApplyCommand(World&, const BattleCommand&) {}

}  // namespace qor::battle
