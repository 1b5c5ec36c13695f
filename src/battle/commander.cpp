// The built-in battle commander.
#include "battle/commander.h"

namespace qor::battle {

void DefaultCommander::Decide(const Battle&, uint8_t, std::vector<BattleCommand>&) {}

void DefaultCommander::SaveState(std::vector<uint8_t>&) const {}

bool DefaultCommander::RestoreState(std::span<const uint8_t> bytes) { return bytes.empty(); }

}  // namespace qor::battle
