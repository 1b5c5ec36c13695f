// The saved battle state: the binary form of a world's changing fields, bound to the setup it was built
// from. Saves, checkpoints and a LAN peer's replica carry it, so the reader trusts nothing it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qor::battle {

struct World;

inline constexpr uint32_t kBattleStateVersion = 4;
inline constexpr uint32_t kOldestBattleStateVersion = 1;

// The word that binds a saved state to its setup: made from the number of unit setups and the seed.
uint32_t BattleStateCheckWord(const World& world);

// Appends the world's state in the given format version (1 to 4): magic "QSSB", version, check word,
// then the state lists in their fixed order. Batteries are written from version 2 on; the station watch
// tick, the station and reserve launch timers and the end tick from version 4 on.
void WriteBattleState(const World& world, std::vector<uint8_t>& out, uint32_t version = kBattleStateVersion);

// Reads a state into a world built from the same setup and options. Answers false on a foreign magic or
// version, a check word of another setup, short input, a count or index out of range, or a world that
// breaks its invariants; the world is then to be thrown away. On success `consumed` is the bytes read.
bool ReadBattleState(World& world, std::span<const uint8_t> bytes, size_t* consumed);

}  // namespace qor::battle
