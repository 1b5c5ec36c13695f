// A small invented galaxy for the world tests: type records and a world to create sectors and systems in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/rules_tables_builder.h"
#include "support/test_game_obj.h"
#include "support/world_builder.h"

namespace qor {
class Sector;
class System;
}  // namespace qor

namespace qor::test {

struct GalaxySectorRecord {
  uint32_t id;
  int32_t group;
  int16_t x;
  int16_t y;
};

struct GalaxySystemRecord {
  uint32_t type_code;  // 0x90 or 0x92
  uint32_t id;         // the system's instance number
  uint32_t sector_id;
  int32_t picture;
  int16_t x;
  int16_t y;
  // The name's string id.
  uint16_t name = 1;
};

// Sector 11 (group 1) and sector 12 (group 2).
std::vector<GalaxySectorRecord> DefaultGalaxySectors();
// 100 (0x90) and 265 (0x90, the capital) in sector 11; 101 (0x92) and 289 (0x92, side 1's home) in sector 12.
std::vector<GalaxySystemRecord> DefaultGalaxySystems();

// While it lives: a WorldBuilder whose type database holds the given sectors and systems, the three
// build-queue managers every system creates (0xA0/5, 0xA2/6, 0xA4/7), the reserve fleet (0x08/4), two troop
// regiments (0x10/2, 0x10/6) and a mine and a refinery (0x2C/1, 0x2D/2); factories for Fleet, Sector,
// SystemType90, SystemType92, the three build-queue managers, the mine and the refinery; the builder's
// generator as the rules generator, seeded by LoadRules. Undone on destruction. One at a time.
class SyntheticGalaxy {
 public:
  explicit SyntheticGalaxy(std::vector<GalaxySectorRecord> sectors = DefaultGalaxySectors(),
                           std::vector<GalaxySystemRecord> systems = DefaultGalaxySystems());
  ~SyntheticGalaxy();
  SyntheticGalaxy(const SyntheticGalaxy&) = delete;
  SyntheticGalaxy& operator=(const SyntheticGalaxy&) = delete;

  WorldBuilder& builder() { return builder_; }
  const WorldBuilder& builder() const { return builder_; }
  TestWorld& world() { return builder_.world(); }
  // Adds the manufacturing facility types, one for each kind of build queue: 0x28/1 (kind 0), 0x29/2
  // (kind 2) and 0x2A/3 (kind 1). Before LoadRules.
  void AddManufacturingTypes();
  // Installs the tables and loads column 0 (1 when the load succeeded); the generator is reseeded.
  int32_t LoadRules(const RulesTablesBuilder& tables, int32_t seed = 12345);

  // The sector of the record, created in the GameRoot for side mask 3 when it is not there yet.
  Sector* AddSector(uint32_t id, const NotifyContext& ctx = NotifyContext());
  // The system of the record key (type code << 24 | id), created in its sector for the side, Created
  // and Completed; null when the creation fails.
  System* AddSystem(uint32_t key_value, int32_t side, const NotifyContext& ctx = NotifyContext());
  static void ShowToBothSides(GameObj* master) { WorldBuilder::ShowToBothSides(master); }

 private:
  WorldBuilder builder_;
};

}  // namespace qor::test
