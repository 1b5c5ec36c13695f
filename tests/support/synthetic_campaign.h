// A whole minimal classic data set for new-game set-up, written as the release's files, and a fixture that
// begins a new game over it and runs the set-up stages.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "core/base/object_key.h"
#include "support/synthetic_release.h"

namespace qor::test {

struct CampaignSector {
  uint32_t id;
  int32_t group;  // 1: the core, whose systems are dealt to the sides
  int32_t minimum_galaxy_size;
};

struct CampaignSystem {
  uint32_t type_code;  // 0x90 or 0x92
  uint32_t id;         // 100..299, the system's instance number
  uint32_t sector_id;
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

// The campaign data's static data (type database and rules tables), loaded once from its files in a
// campaign of its own; the files are gone again when this answers; null (and why) when they did not load. Campaigns made over the bundle
// share it, so a test suite can load it once and give each case a fresh campaign.
std::shared_ptr<const StaticData> LoadSyntheticStaticData(const CampaignData& data = CampaignData(),
                                                          std::string* failure = nullptr);

// The standard campaign data's static data, loaded on first use and kept until the process ends, for the
// suites whose cases only need the data loaded (SharedDataCampaign); null (and why) when it did not load.
std::shared_ptr<const StaticData> SharedSyntheticStaticData(std::string* failure = nullptr);

// The factories of every real class (and a plain stand-in for the mission manager, which has no class yet)
// and of the events; and either the campaign's files on disk as the release (SyntheticReleaseFixture), in
// the current campaign, one at a time; or a campaign of its own over shared static data, any number side
// by side. Begin starts a new game the way the game manager does; the root is then the running root, and
// destroying it (EndGame, or the fixture's end) tears the game down. Every call runs in the fixture's
// campaign, whichever is current.
class SyntheticCampaign {
 public:
  struct StageCall {
    int32_t stage;   // the stage number the call ran
    int32_t result;  // the routine's answer
  };

  explicit SyntheticCampaign(const CampaignData& data = CampaignData());
  // A campaign of its own over the bundle (LoadSyntheticStaticData); no files.
  explicit SyntheticCampaign(std::shared_ptr<const StaticData> data);
  ~SyntheticCampaign();
  SyntheticCampaign(const SyntheticCampaign&) = delete;
  SyntheticCampaign& operator=(const SyntheticCampaign&) = delete;

  // 1 when every data file was written (or the shared static data is there).
  int32_t ok() const;
  const std::string& failure() const;
  // The campaign the fixture runs in: its own, or the one current when it was made.
  Campaign& campaign() const { return *campaign_; }

  // Ends any game, builds a fresh GameRoot with the settings and begins the new game (stage 2).
  void Begin(const GameSettings& settings);
  // One dispatcher call, recorded; answers the finished flag.
  int32_t Step();
  // Calls until the stage number is `stage` or set-up has finished, at most `max_calls`; answers 1 when
  // the stage was reached.
  int32_t RunUntilStage(int32_t stage, int32_t max_calls = 100000);
  // Begin, then calls until finished; answers 1 when set-up finished with every stage answering 1.
  int32_t NewGame(const GameSettings& settings);
  // The running root is destroyed: the game is torn down.
  void EndGame() { root_.reset(); }

  GameRoot* root() const { return root_.get(); }
  std::unique_ptr<GameRoot>& root_holder() { return root_; }
  const std::vector<StageCall>& calls() const { return calls_; }
  // The calls that ran the stage, in order.
  std::vector<StageCall> CallsOf(int32_t stage) const;
  // 1 when every recorded call answered 1.
  int32_t AllStagesSucceeded() const;

 private:
  std::unique_ptr<SyntheticReleaseFixture> release_;
  std::unique_ptr<Campaign> own_campaign_;
  Campaign* campaign_;
  std::unique_ptr<GameRoot> root_;
  std::vector<StageCall> calls_;
};

// A fresh campaign of its own over SharedSyntheticStaticData, made current while it lives, so the free
// functions of the object model answer through it: each case gets its own game over data loaded once.
// Cases only read the shared data; SharedDataUnchanged tells whether one changed it after all.
class SharedDataCampaign : public SyntheticCampaign {
 public:
  SharedDataCampaign();
  ~SharedDataCampaign();

  // 1 when the shared data loaded.
  int32_t ok() const;
  const std::string& failure() const;
  // 1 when the shared type database and rules tables still have the checksums they had when loaded.
  int32_t SharedDataUnchanged() const;

 private:
  CampaignScope scope_;
};

}  // namespace qor::test
