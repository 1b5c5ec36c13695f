// The invented campaign's data in text form, written as the synthetic release's files.
#include "install/campaign_data.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "install/galaxy_layout.h"
#include "install/rule_parameters.h"

namespace qor::install {

namespace {

// ---------------------------------------------------------------------------------------------
// Seed lists. Each is the header of its family (as in the synthetic release), then one record per line.

struct SeedListText {
  uint16_t name_string_id;
  const char* header;
  const char* lines;
};

constexpr const char* kCharacterColumns =
    "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,Eight base and spread pairs,"
    "Potential,Awareness,Experience base,Experience spread,Trait 1,Trait 2,Trait 3,"
    "Exemption,Discovery\n****\n";

// The fixed records: the managers and roots, the role containers, the build queues every system makes,
// the fleet every set-up fleet is made from, and the two garrison regiments.
const SeedListText kFixedLists[] = {
    {1700, "Fleets,0x08,0x10\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n", "Fleet,4,0x08,2001\n"},
    {1701,
     "Troops,0x10,0x14\nFamily,41,42\nNames,1\n"
     "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,"
     "W26,Detection,Resistance,Attack,Defence\n****\n",
     "Army regiment,2,0x10,2101,1,0,4,1,1,10,1,2,3,4,5\n"
     "Guard legion,8,0x10,2102,0,1,4,1,1,10,1,2,3,5,4\n"},
    {1715, "Role containers,0x98,0xA0\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n",
     "Alliance holding,1088,0x98,3501\n"
     "Common holding A,1089,0x98,3502\n"
     "Common holding B,1090,0x98,3503\n"
     "Empire holding,1152,0x98,3504\n"
     "Empire prison,1153,0x98,3505\n"},
    {1716, "Build-queue managers,0xA0,0xB0\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n",
     "Construction yard queue,5,0xA0,3601\n"
     "Shipyard queue,6,0xA2,3602\n"
     "Training facility queue,7,0xA4,3603\n"},
    {1717, "Roots and managers,0xF0,0xFF\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n",
     "Game root,1,0xF1,3701\n"
     "Side root,2,0xF2,3702\n"
     "Side,3,0xF3,3703\n"
     "Mission manager,8,0xF8,3704\n"
     "Rules manager,9,0xF9,3705\n"
     "Character manager,10,0xFA,3706\n"},
};

using CharacterRatings = std::array<std::array<int32_t, 2>, 8>;

// One character record: side flags, no cost, the eight ratings, then the potential, awareness, experience
// and traits.
std::string CharacterLine(const char* label, uint32_t id, uint32_t type_code, int side_1, int side_2,
                          const CharacterRatings& ratings) {
  char line[256];
  std::snprintf(line, sizeof(line), "%s,%u,0x%X,%u,%d,%d,0,0,0,0", label, id, type_code, 2800 + id % 100,
                side_1, side_2);
  std::string text = line;
  for (const auto& [base, spread] : ratings) text += "," + std::to_string(base) + "," + std::to_string(spread);
  return text + ",20,1,20,5,1,1,1,0,0\n";
}

// The cast the character manager creates and places: the six major characters under their fixed keys,
// the fixed minor characters and two recruits of each side.
std::string MajorCharacterList(const CharacterRatings& ratings) {
  std::string text = "Major characters,0x30,0x38\nFamily,0,0\nNames,1\n";
  text += kCharacterColumns;
  const struct {
    const char* label;
    uint32_t id;
    uint32_t type_code;
    int side;
  } majors[] = {{"Commander", 576, 0x30, 1}, {"Seer", 577, 0x31, 1},   {"Heir", 578, 0x32, 1},
                {"Smuggler", 579, 0x33, 1},  {"Regent", 640, 0x34, 2}, {"Warlord", 641, 0x35, 2}};
  for (const auto& m : majors) text += CharacterLine(m.label, m.id, m.type_code, m.side == 1, m.side == 2, ratings);
  return text;
}

std::string MinorCharacterList(const CharacterRatings& ratings) {
  std::string text = "Minor characters,0x38,0x3C\nFamily,0,0\nNames,1\n";
  text += kCharacterColumns;
  for (uint32_t id : {833u, 835u, 836u, 840u, 841u, 898u, 899u, 908u})
    text += CharacterLine("Officer", id, 0x38, 1, 0, ratings);
  for (uint32_t id : {896u, 897u, 900u, 901u}) text += CharacterLine("Agent", id, 0x38, 0, 1, ratings);
  return text;
}

std::string SectorList(const CampaignGalaxy& galaxy, const GalaxyLayout& layout) {
  std::string text =
      "Sectors,0x80,0x90\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Group,Minimum galaxy size,X,Y\n****\n";
  for (size_t i = 0; i < galaxy.sectors.size(); ++i) {
    const CampaignSector& s = galaxy.sectors[i];
    text += "Sector," + std::to_string(s.id) + ",0x80," + std::to_string(s.name_text) + "," +
            std::to_string(s.group) + "," + std::to_string(s.minimum_galaxy_size) + "," +
            std::to_string(layout.sectors[i].x) + "," + std::to_string(layout.sectors[i].y) + "\n";
  }
  return text;
}

std::string SystemList(const CampaignGalaxy& galaxy, const GalaxyLayout& layout) {
  std::string text =
      "Systems,0x90,0x98\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Sector,Picture,W22,X,Y,W24\n****\n";
  std::map<uint32_t, int> placed;
  for (size_t i = 0; i < galaxy.systems.size(); ++i) {
    const CampaignSystem& s = galaxy.systems[i];
    const int n = placed[s.sector_id]++;
    char line[128];
    std::snprintf(line, sizeof(line), "System,%u,0x%X,%u,%u,%d,0,%d,%d,0\n", s.id, s.type_code,
                  static_cast<unsigned>(s.name_text), s.sector_id, 1 + n % 8, layout.systems[i].x,
                  layout.systems[i].y);
    text += line;
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Rules tables

struct TableText {
  int32_t table_id;
  const char* title;
  const char* columns;
  const char* lines;
};

constexpr const char* kFamilyColumns = "Key,Value,Type,Id,Type,Id,Count,Type,Id,Count";

// The families of set-up: a first key of 0,0 puts the rest straight into the target.
const TableText kFamilyTables[] = {
    // Random population: a cruiser with a regiment aboard (upkeep 4), two regiments (2), a squadron (1).
    {3, "Side 1 forces at galaxy population", kFamilyColumns,
     "1,1,0x14,1,0x10,2,1\n"
     "41,1,0,0,0x10,2,2\n"
     "71,1,0,0,0x1C,1,1\n"},
    {4, "Side 2 forces at galaxy population", kFamilyColumns,
     "1,1,0x14,2,0x10,8,1\n"
     "41,1,0,0,0x10,8,2\n"
     "71,1,0,0,0x1C,1,1\n"},
    // Side 1's home: a shield generator and a construction yard.
    {80, "Home system facilities", kFamilyColumns, "1,1,0,0,0x22,1,1\n2,1,0,0,0x28,1,1\n"},
    // The start system: a planet battery and a shipyard.
    {81, "Start system facilities", kFamilyColumns, "1,1,0,0,0x23,2,1\n2,1,0,0,0x29,2,1\n"},
    // The capital: two shield generators and a training facility.
    {82, "Capital facilities", kFamilyColumns, "1,1,0,0,0x22,1,2\n2,1,0,0,0x2A,3,1\n"},
    // Side 1's first fleet: a cruiser carrying a regiment, and a squadron.
    {83, "Headquarters fleet", kFamilyColumns, "1,1,0x14,1,0x10,2,1\n2,1,0x1C,1\n"},
    // The capital fleet: two destroyers and a battle station.
    {84, "Capital fleet", kFamilyColumns, "1,2,0x14,2\n2,1,0x18,3\n"},
    // The start system becomes side 1's headquarters, with a mine and a refinery.
    {85, "Headquarters", kFamilyColumns, "1,1,0x20,1\n2,1,0,0,0x2C,1,1,0x2D,2,1\n"},
    // The capital's mine, refinery and construction yard.
    {86, "Capital production", kFamilyColumns, "1,1,0,0,0x2C,1,1,0x2D,2,1\n2,1,0,0,0x28,1,1\n"},
};

// Parameters the campaign sets in every column, over the synthetic release's rows: small energies and
// raw materials, mostly populated systems, and garrisons for the strongholds.
const std::map<int32_t, int32_t> kGeneralParams = {
    {7711, 0},  {7712, 4},   {7713, 1},  {7714, 5},  {7721, 2},  {7722, 3},  {7723, 1},  {7724, 2},
    {7725, 1},  {7726, 1},   {7727, 2},  {7728, 0},  {7729, 2},  {7730, 70}, {7731, 50}, {7760, 60},
    {7761, 90}, {7762, -10}, {7764, 40}, {7765, 40}, {7766, 10}, {7767, 10},
};

std::string ParamLines(int32_t table_id, const std::map<int32_t, int32_t>& general_params,
                       const std::map<int32_t, std::array<int32_t, 2>>& side_params) {
  const bool side = table_id == 61;
  std::set<int32_t> ids;
  for (const SyntheticParamRow& row : side ? SyntheticSideParamRows() : SyntheticGeneralParamRows()) {
    for (int32_t id = row.first; id <= row.last; ++id) ids.insert(id);
  }
  if (side) {
    for (const auto& [id, values] : side_params) ids.insert(id);
  } else {
    for (const auto& [id, value] : kGeneralParams) ids.insert(id);
    for (const auto& [id, value] : general_params) ids.insert(id);
  }
  auto value_of = [&general_params, &side_params](int32_t id, int32_t which, int32_t column) {
    if (which == 0) {
      const auto set = general_params.find(id);
      if (set != general_params.end()) return set->second;
      const auto campaign = kGeneralParams.find(id);
      if (campaign != kGeneralParams.end()) return campaign->second;
    } else {
      const auto set = side_params.find(id);
      if (set != side_params.end()) return set->second[static_cast<size_t>(which - 1)];
    }
    return SyntheticParamValue(id, which, column);
  };
  std::string text;
  auto field = [&text](int32_t value) {
    text += ',';
    text += std::to_string(value);
  };
  for (const int32_t id : ids) {
    text += "Parameter";
    field(id);
    for (int32_t column = 0; column < 8; ++column) {
      if (side) {
        field(value_of(id, 1, column));
        field(value_of(id, 2, column));
      } else {
        field(value_of(id, 0, column));
      }
    }
    text += '\n';
  }
  return text;
}

// ParamLines of both tables for the last values asked on this thread: every fixture that writes the campaign's
// files asks for the same two whole tables, a string built a field at a time by the unoptimised support.
const std::string& KeptParamLines(int32_t table_id, const std::map<int32_t, int32_t>& general_params,
                                  const std::map<int32_t, std::array<int32_t, 2>>& side_params) {
  struct Kept {
    bool valid = false;
    std::map<int32_t, int32_t> general_params;
    std::map<int32_t, std::array<int32_t, 2>> side_params;
    std::string general;
    std::string side;
  };
  thread_local Kept kept;
  if (!kept.valid || kept.general_params != general_params || kept.side_params != side_params) {
    kept.general = ParamLines(60, general_params, side_params);
    kept.side = ParamLines(61, general_params, side_params);
    kept.general_params = general_params;
    kept.side_params = side_params;
    kept.valid = true;
  }
  return table_id == 61 ? kept.side : kept.general;
}

// Replaces the lines of a rules-table text after its "****" line.
std::string WithLines(const std::string& text, const std::string& lines) {
  const size_t header_end = text.find("****\n");
  if (header_end == std::string::npos) return text;
  return text.substr(0, header_end + 5) + lines;
}

void Replace(std::vector<SyntheticDataFile>& files, const SyntheticDataFile& replacement) {
  for (SyntheticDataFile& file : files) {
    if (file.name_string_id == replacement.name_string_id) file = replacement;
  }
}

}  // namespace

int32_t CampaignGalaxy::CountSystems(int32_t galaxy_size) const { return Count(galaxy_size, false); }

int32_t CampaignGalaxy::CountCoreSystems(int32_t galaxy_size) const { return Count(galaxy_size, true); }

int32_t CampaignGalaxy::Count(int32_t galaxy_size, bool core_only) const {
  int32_t count = 0;
  for (const CampaignSystem& system : systems) {
    for (const CampaignSector& sector : sectors) {
      if (sector.id != system.sector_id || sector.minimum_galaxy_size > galaxy_size) continue;
      if (!core_only || sector.group == 1) ++count;
    }
  }
  return count;
}

CampaignGalaxy StandardCampaignGalaxy() {
  CampaignGalaxy galaxy;
  galaxy.sectors = {{11, 1, 1}, {12, 1, 1}, {13, 2, 1}, {14, 2, 2}, {15, 1, 3}};
  galaxy.systems = {
      {0x90, 100, 11}, {0x90, 102, 11}, {0x90, 104, 11}, {0x90, 265, 11}, {0x92, 106, 11}, {0x92, 108, 11},
      {0x90, 110, 12}, {0x90, 112, 12}, {0x92, 114, 12}, {0x92, 116, 12}, {0x92, 289, 13}, {0x92, 120, 13},
      {0x92, 122, 13}, {0x90, 124, 13}, {0x92, 130, 14}, {0x90, 132, 14}, {0x90, 140, 15}, {0x92, 142, 15},
  };
  return galaxy;
}

CampaignGalaxy GeneratedCampaignGalaxy(int32_t system_count) {
  CampaignGalaxy galaxy;
  const size_t count = static_cast<size_t>(std::clamp(system_count, 2, 200));
  std::vector<uint32_t> ids;
  for (uint32_t id = 100; ids.size() + 2 < count; ++id) {
    if (id != 265 && id != 289) ids.push_back(id);
  }
  // Ten systems a sector, core and rim sectors alternating; the capital opens the first (core) sector and
  // side 1's home the second (rim) one.
  size_t next = 0;
  for (uint32_t sector = 0; galaxy.systems.size() < count; ++sector) {
    const uint32_t sector_id = 20 + sector;
    galaxy.sectors.push_back({sector_id, sector % 2 == 0 ? 1 : 2, 1});
    for (int slot = 0; slot < 10 && galaxy.systems.size() < count; ++slot) {
      if (sector == 0 && slot == 0) {
        galaxy.systems.push_back({0x90, 265, sector_id});
      } else if (sector == 1 && slot == 0) {
        galaxy.systems.push_back({0x92, 289, sector_id});
      } else if (next < ids.size()) {
        const uint32_t id = ids[next++];
        galaxy.systems.push_back({id % 2 == 0 ? 0x90u : 0x92u, id, sector_id});
      } else {
        break;  // only side 1's home is left, and it opens the next sector
      }
    }
  }
  std::sort(galaxy.systems.begin(), galaxy.systems.end(),
            [](const CampaignSystem& a, const CampaignSystem& b) { return a.id < b.id; });
  return galaxy;
}

std::vector<SyntheticDataFile> SyntheticCampaignFiles(const CampaignData& data) {
  std::vector<SyntheticDataFile> files = SyntheticRelease::Files();
  auto seed_list = [&](uint16_t id, std::string text) { Replace(files, {id, 0, true, std::move(text)}); };
  for (const SeedListText& list : kFixedLists)
    seed_list(list.name_string_id, std::string(list.header) + list.lines);
  seed_list(1708, MajorCharacterList(data.character_ratings));
  seed_list(1709, MinorCharacterList(data.character_ratings));
  const GalaxyLayout layout = LayOutGalaxy(data.galaxy);
  seed_list(1712, SectorList(data.galaxy, layout));
  seed_list(1714, SystemList(data.galaxy, layout));

  for (SyntheticDataFile& file : files) {
    if (file.seed_list) {
      const auto lines = data.seed_list_lines.find(file.name_string_id);
      if (lines != data.seed_list_lines.end()) file.text = WithLines(file.text, lines->second);
      continue;
    }
    for (const TableText& table : kFamilyTables) {
      if (table.table_id != file.table_id) continue;
      file.text =
          std::string(table.title) + ",SeedFamilyTableEntry\n" + table.columns + "\n****\n" + table.lines;
    }
    if (file.table_id == 60 || file.table_id == 61)
      file.text = WithLines(file.text, KeptParamLines(file.table_id, data.general_params, data.side_params));
    const auto lines = data.table_lines.find(file.table_id);
    if (lines != data.table_lines.end()) file.text = WithLines(file.text, lines->second);
  }
  return files;
}

}  // namespace qor::install
