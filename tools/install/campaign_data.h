// The invented campaign's data: a galaxy of sectors and systems, the seed lists and rules tables of a whole
// classic data set for new-game set-up in text form over the synthetic release, and the data set of the AI
// campaign that the installation ships.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/base/object_key.h"
#include "install/synthetic_release.h"

namespace qor::install {

struct CampaignSector {
  uint32_t id;
  int32_t group;  // 1: the core, whose systems are dealt to the sides
  int32_t minimum_galaxy_size;
  uint16_t name_text = 3200;  // the text of its name (slot 1)
};

struct CampaignSystem {
  uint32_t type_code;  // 0x90 or 0x92
  uint32_t id;         // 100..299, the system's instance number
  uint32_t sector_id;
  uint16_t name_text = 3400;  // the text of its name (slot 1)
};

struct CampaignGalaxy {
  std::vector<CampaignSector> sectors;
  std::vector<CampaignSystem> systems;

  // The systems whose sector a game of this galaxy size creates.
  int32_t CountSystems(int32_t galaxy_size) const;
  // The same, only the core sectors' systems.
  int32_t CountCoreSystems(int32_t galaxy_size) const;

 private:
  int32_t Count(int32_t galaxy_size, bool core_only) const;
};

// Five sectors and 18 systems: the core sectors 11 (six systems, the capital 0x90000109 among them) and 12
// (four) and the rim sector 13 (four, side 1's home 0x92000121 among them) for every galaxy size; the rim
// sector 14 (two systems) from galaxy size 2 and the core sector 15 (two) from galaxy size 3.
CampaignGalaxy StandardCampaignGalaxy();
// `system_count` systems (2 to 200) in sectors of ten, core and rim sectors alternating, all for galaxy
// size 1: the capital and side 1's home, then the ids from 100 up in between. 200 systems take every id
// of 100..299.
CampaignGalaxy GeneratedCampaignGalaxy(int32_t system_count);

// The data set. Rules tables not named in `table_lines` keep the campaign's own lines (seed families 3, 4
// and 80-86; the parameters 60 and 61, the synthetic release's with small system energies, mostly
// populated systems and garrisons for the strongholds) or the synthetic release's (every other table).
struct CampaignData {
  CampaignGalaxy galaxy = StandardCampaignGalaxy();
  // Table id -> the entry lines that replace the table's own (the header stays).
  std::map<int32_t, std::string> table_lines;
  // General parameter id -> its value in every column, over the campaign's values.
  std::map<int32_t, int32_t> general_params;
  // Side parameter id -> {side 1, side 2} in every column, over the campaign's values.
  std::map<int32_t, std::array<int32_t, 2>> side_params;
  // Seed list name string id -> the record lines that replace the list's own (the header stays).
  std::map<uint16_t, std::string> seed_list_lines;
  // The cast's eight ratings (diplomacy, espionage, ..., combat, leadership, ...): {base, spread} each.
  std::array<std::array<int32_t, 2>, 8> character_ratings = {{{40, 10}, {40, 10}, {40, 10}, {40, 10},
                                                              {40, 10}, {40, 10}, {40, 10}, {40, 10}}};
};

// The synthetic release's files with the campaign's seed lists and tables in place of the small ones.
std::vector<SyntheticDataFile> SyntheticCampaignFiles(const CampaignData& data);

// The record keys of the campaign's data, for tests that look at what was placed.
namespace campaign {
inline constexpr TypeKey kSide1Regiment = TypeKey::Make(0x10, 2);  // upkeep 1
inline constexpr TypeKey kSide2Regiment = TypeKey::Make(0x10, 8);  // upkeep 1
inline constexpr TypeKey kCruiser = TypeKey::Make(0x14, 1);        // side 1, upkeep 3
inline constexpr TypeKey kDestroyer = TypeKey::Make(0x14, 2);      // side 2, upkeep 3
inline constexpr TypeKey kFighters = TypeKey::Make(0x1C, 1);       // upkeep 1
inline constexpr TypeKey kSetupFleet = TypeKey::Make(0x08, 4);     // no upkeep
// Side parameters 5168-5170, every column: the share of its free maintenance a side populates.
inline constexpr int32_t kSystemSharePercent = 50;
}  // namespace campaign

// The installation's galaxy: GeneratedCampaignGalaxy's sectors and systems, the sectors holding the first
// half of the systems at every galaxy size, those up to three quarters from galaxy size 2 and the rest at
// size 3; every sector and system with a name of its own (CampaignNameTexts).
CampaignGalaxy InstallationGalaxy(int32_t system_count);

// The installation's campaign (the data qor_synthetic_install writes) of `system_count` systems at galaxy
// size 3: InstallationGalaxy, capital ships, squadrons, regiments and special forces of every role for both
// sides, every facility kind, a cast with a leader for every mission kind, every mission kind of the rules
// and the story, and rules under which mines and refineries outlast the years (installation_campaign.cpp
// gives the numbers and why). The AI sides start with a working facility of each manufacturing kind.
CampaignData AiCampaignData(int32_t system_count);

// The texts of the data's names, by text id: the systems' and sectors' invented names and each record of
// the data's own seed-list lines under its label.
std::map<uint16_t, std::string> CampaignNameTexts(const CampaignData& data);

}  // namespace qor::install
