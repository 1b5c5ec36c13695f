// The synthetic galaxy: seed lists written as text and parsed by the record classes, and its world.
#include "support/synthetic_galaxy.h"

#include <string>

#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/tables/dat_record.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/sector.h"
#include "world/system.h"
#include "world/system_types.h"
#include "support/rank_classes.h"

namespace qor::test {

namespace {

// Each record becomes one line under the asterisk row, in the order of the Label line. The name
// and the minimum galaxy size are fixed at 1, so the default sector 11 gives
// "Sector,11,0x80,1,1,1,100,100".
std::string SectorList(const std::vector<GalaxySectorRecord>& sectors) {
  std::string text =
      "Sectors,0x80,0x90\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Group,Minimum galaxy size,X,Y\n****\n";
  for (const GalaxySectorRecord& s : sectors) {
    text += "Sector," + std::to_string(s.id) + ",0x80,1," + std::to_string(s.group) + ",1," +
            std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
  }
  return text;
}

// The type code is written in decimal here: the default system 100 gives
// "System,100,144,1,11,3,0,120,110,0", where 144 is 0x90. W22 and W24 are fixed at 0.
std::string SystemList(const std::vector<GalaxySystemRecord>& systems) {
  std::string text =
      "Systems,0x90,0x98\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Sector,Picture,W22,X,Y,W24\n****\n";
  for (const GalaxySystemRecord& s : systems) {
    text += "System," + std::to_string(s.id) + "," + std::to_string(s.type_code) + "," + std::to_string(s.name) + "," +
            std::to_string(s.sector_id) + "," + std::to_string(s.picture) + ",0," + std::to_string(s.x) +
            "," + std::to_string(s.y) + ",0\n";
  }
  return text;
}

constexpr const char* kFleetList =
    "Fleets,0x08,0x10\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n"
    "Fleet,4,0x08,1\n";

// The two regiments belong to one side each, the first to side 1 and the second to side 2, and
// their attack and defence values are swapped.
constexpr const char* kTroopList =
    "Troops,0x10,0x14\nFamily,41,42\nNames,1\n"
    "Label,Id,Type,Name,Side 1,Side "
    "2,Cost,Upkeep,Level,Points,W26,Detection,Resistance,Attack,Defence\n****\n"
    "Army regiment,2,0x10,1,1,0,4,1,1,10,1,2,3,4,5\n"
    "Guard legion,6,0x10,1,0,1,4,1,1,10,1,2,3,5,4\n";

constexpr const char* kProductionList =
    "Production,0x2C,0x30\nFamily,42,43\nNames,1\n"
    "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Energy,Days\n****\n"
    "Mine,1,0x2C,1,1,1,5,1,1,10,1,4\n"
    "Refinery,2,0x2D,1,1,1,5,1,1,10,1,4\n";

// The constructor does not load this list; a test that needs build facilities asks for it through
// AddManufacturingTypes.
constexpr const char* kManufacturingList =
    "Manufacturing,0x28,0x2C\nFamily,42,43\nNames,1\n"
    "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Energy,Days\n****\n"
    "Shipyard,1,0x28,1,1,1,5,1,1,10,1,4\n"
    "Training facility,2,0x29,1,1,1,5,1,1,10,1,4\n"
    "Construction yard,3,0x2A,1,1,1,5,1,1,10,1,4\n";

}  // namespace

std::vector<GalaxySectorRecord> DefaultGalaxySectors() { return {{11, 1, 100, 100}, {12, 2, 300, 200}}; }

// The third value of each row must be the id of a sector in the sector list, because AddSystem
// creates the parent sector from it.
std::vector<GalaxySystemRecord> DefaultGalaxySystems() {
  return {{0x90, 100, 11, 3, 120, 110},
          {0x92, 101, 12, 4, 320, 210},
          {0x90, 265, 11, 1, 110, 105},
          {0x92, 289, 12, 2, 310, 205}};
}

SyntheticGalaxy::SyntheticGalaxy(std::vector<GalaxySectorRecord> sectors,
                                 std::vector<GalaxySystemRecord> systems) {
  RegisterTestClasses();
  for (const std::string& text :
       {SectorList(sectors), SystemList(systems), std::string(kBuildQueueManagerList), std::string(kFleetList),
        std::string(kTroopList), std::string(kProductionList)}) {
    builder_.AddSeedList(text);
  }
  // No seed is chosen here; LoadRules supplies it.
  builder_.InstallGenerator();
}

SyntheticGalaxy::~SyntheticGalaxy() = default;

void SyntheticGalaxy::AddManufacturingTypes() { builder_.AddSeedList(kManufacturingList); }

// Seeding on every call restarts the random sequence, so a test that reloads with the same seed
// starts from the same state again.
int32_t SyntheticGalaxy::LoadRules(const RulesTablesBuilder& tables, int32_t seed) {
  builder_.Seed(seed);
  return builder_.LoadRules(tables);
}

// Looking the key up first lets several systems share one sector, as 100 and 265 do in sector 11.
// When the sector already exists, ctx is not used.
Sector* SyntheticGalaxy::AddSector(uint32_t id, const NotifyContext& ctx) {
  const ObjectKey key = ObjectKey::Make(type_code::kSector, id);
  if (GameObj* present = FindObject(key)) return static_cast<Sector*>(present);
  return static_cast<Sector*>(
      world().GameRoot()->CreateChild(TypeKey::Make(type_code::kSector, id), 3, ctx, 1, 1));
}

// Key 0x90000064 means type 0x90, id 100. Unlike AddSector, this does not look for an existing
// system first.
System* SyntheticGalaxy::AddSystem(uint32_t key_value, int32_t side, const NotifyContext& ctx) {
  const TypeKey type_key(key_value);
  // The cast gives null both for a missing record and for a record of another class, so a key that
  // is not a system ends here before any sector is created.
  const auto* record = dynamic_cast<const SystemSD*>(FindTypeRecord(type_key));
  if (record == nullptr) return nullptr;
  Sector* sector = AddSector(static_cast<uint32_t>(record->GetSectorId()), ctx);
  if (sector == nullptr) return nullptr;
  return static_cast<System*>(sector->CreateChild(type_key, side, ctx, 1, 1));
}

}  // namespace qor::test
