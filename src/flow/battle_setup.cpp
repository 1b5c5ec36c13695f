#include "flow/battle_setup.h"

namespace qor {

namespace {

// Runs of consecutive text ids and the index of their first entry.
struct TypeIndexRun {
  int32_t first_text_id;
  int32_t last_text_id;
  int32_t first_index;
};

constexpr TypeIndexRun kTypeIndexRuns[] = {
    {1856, 1866, 0},  {1867, 1868, 12}, {1869, 1869, 11}, {1870, 1870, 14}, {1920, 1927, 15},
    {1928, 1928, 37}, {1929, 1934, 23}, {1600, 1601, 31}, {1602, 1603, 29}, {1664, 1667, 33},
};

}  // namespace

int32_t UnitTypeIndexTable::Lookup(int32_t name_text_id) {
  const int32_t id = name_text_id & 0xFFF;
  for (const TypeIndexRun& run : kTypeIndexRuns) {
    if (id >= run.first_text_id && id <= run.last_text_id) return run.first_index + (id - run.first_text_id);
  }
  return -1;
}

uint32_t BattleSeedOf(uint32_t system_key, uint32_t game_tick) {
  uint64_t x = (uint64_t(system_key) << 32) | game_tick;
  x += 0x9e3779b97f4a7c15ull;
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return static_cast<uint32_t>(x);
}

BattleSetup::BattleSetup(GameStepDriver* driver, float side1_weight, float side2_weight, BattleEngine* engine)
    : driver_(driver), side_weights_{side1_weight, side2_weight}, engine_(engine) {}

BattleSetup::~BattleSetup() = default;

int32_t BattleSetup::Gather() { return 0; }

}  // namespace qor
