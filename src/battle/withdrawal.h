// Withdrawal from the battle: a unit spooling its hyperdrive and jumping out.
#pragma once

#include <cstdint>

namespace qor::battle {

struct World;

// Starts the unit's withdrawal; nothing when it may not withdraw or already does.
void BeginWithdrawal(World& world, int32_t unit);

}  // namespace qor::battle
