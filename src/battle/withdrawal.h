// Withdrawal from the battle: a unit spooling its hyperdrive and jumping out.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_records.h"

namespace qor::battle {

struct World;

// Starts the unit's withdrawal; nothing when it may not withdraw or already does.
void BeginWithdrawal(World& world, int32_t unit);
// The ticks the unit's hyperdrive needs to spool at this moment; at least 1.
int32_t SpoolTicks(const World& world, int32_t unit);
// One tick of spooling; once the spool is full and nothing holds the unit, it jumps out.
void AdvanceSpool(World& world, int32_t unit, int32_t& progress, int32_t total);
void ClearOrders(std::vector<UnitOrder>& queue);

}  // namespace qor::battle
