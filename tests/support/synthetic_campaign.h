// A fixture that begins a new game over the invented campaign's data (install/campaign_data.h), written as
// the release's files, and runs the set-up stages; and that data's static data loaded once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_root.h"
#include "install/campaign_data.h"
#include "support/synthetic_release_fixture.h"

namespace qor::test {

// The campaign data's static data (type database and rules tables), loaded once from its files in a
// campaign of its own; the files are gone again when this answers; null (and why) when they did not load. Campaigns made over the bundle
// share it, so a test suite can load it once and give each case a fresh campaign.
std::shared_ptr<const StaticData> LoadSyntheticStaticData(const install::CampaignData& data = install::CampaignData(),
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

  explicit SyntheticCampaign(const install::CampaignData& data = install::CampaignData());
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
