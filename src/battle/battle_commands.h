// Battle commands against the world: whether a command may be given, what it does when applied, and
// the per-tick upkeep of the order queues it leaves on units and groups.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/battle_records.h"

namespace qor::battle {

struct World;

// Which of the addressed units take an order.
enum class OrderReceivers : uint8_t { kShipsAndSquadrons, kSquadrons, kTractorUnits };

// Whether the command is a well-formed command of this battle, whatever the moment: a side, a kind with
// its payload, every payload value inside its table and finite, and addressed units and groups of the
// side. What a saved command log must hold.
bool CommandWellFormed(const World& world, const BattleCommand& command);
// Whether the command may be logged and applied now: well formed, the battle not finished, a tick at
// which commands are still applied, and what its kind needs of the addressed units and its targets.
// `units` is working room, left holding the command's expanded units.
bool CheckCommand(const World& world, const BattleCommand& command, std::vector<int32_t>& units);
bool CheckCommand(const World& world, const BattleCommand& command);
// Carries out a checked command on the world's units and groups; the addressed units and their groups
// reconsider at once. `units` is working room, left holding the command's expanded units.
void ApplyCommand(World& world, const BattleCommand& command, std::vector<int32_t>& units);
void ApplyCommand(World& world, const BattleCommand& command);

// Puts in `out` the listed units followed by the members of every listed group that exists, ascending, no
// repeats.
void ExpandCommandUnits(const World& world, const BattleCommand& command, std::vector<int32_t>& out);
// Puts the order on the command's groups and on its listed units that are receivers; unless the command
// is queued it replaces their orders.
void AssignOrder(World& world, const BattleCommand& command, UnitOrder order, OrderReceivers receivers);
// Takes every station attack run order out of a queue; the others keep their order.
void RemoveStationRunOrders(std::vector<UnitOrder>& queue);
// Drops the finished orders from the head of a queue; `reference` is where its owner stands.
void PruneOrders(const World& world, std::vector<UnitOrder>& queue, Point reference);

}  // namespace qor::battle
