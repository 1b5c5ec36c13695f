// The synthetic campaign's set-up fixture and its shared static data.
#include "support/synthetic_campaign.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "core/base/crc32.h"
#include "core/objects/host_hooks.h"
#include "campaign/new_game_setup.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/table_entry.h"
#include "sim/message_factory.h"
#include "support/rank_classes.h"
#include "support/test_game_obj.h"

namespace qor::test {

// The locals are destroyed in reverse order: the release goes while the reader is still the
// current campaign, then the scope ends, then the reader goes. The result is loaded before any of
// that, while the files still exist.
std::shared_ptr<const StaticData> LoadSyntheticStaticData(const install::CampaignData& data, std::string* failure) {
  RegisterTestClasses();
  // Read through a campaign of its own, which the release's host and file helpers' state go with.
  Campaign reader;
  CampaignScope scope(reader);
  SyntheticReleaseFixture release(install::SyntheticCampaignFiles(data));
  if (!release.ok()) {
    if (failure != nullptr) *failure = release.failure();
    return nullptr;
  }
  return LoadStaticData(failure);
}

namespace {

// The checksum of a bundle's type database and rules tables, read in a campaign of its own.
uint32_t SharedStaticDataCrc(const std::shared_ptr<const StaticData>& data) {
  // The two checksum calls take no campaign and read the current one, so the bundle is shared into
  // a temporary campaign that is made current around them.
  Campaign reader;
  ShareStaticData(reader, data);
  CampaignScope scope(reader);
  Crc32 crc;
  if (!AddObjectTypeDbToCrc(crc) || !AddGDataTablesToCrc(crc)) return 0;
  return crc.Value();
}

// What the single load left behind: the data or the reason it failed, and the checksum taken
// straight after loading, before any case could touch the data.
struct SharedSyntheticBundle {
  std::shared_ptr<const StaticData> data;
  std::string failure;
  uint32_t crc = 0;
};

// The function's static is initialised once, even with several threads asking. A failed load is
// kept too, so later calls get the same failure text and do not try again.
const SharedSyntheticBundle& SharedBundle() {
  static const SharedSyntheticBundle bundle = [] {
    SharedSyntheticBundle loaded;
    // Loaded in a campaign of its own, so whichever campaign is current when the first case asks keeps
    // its host and file state.
    Campaign loader;
    CampaignScope scope(loader);
    loaded.data = LoadSyntheticStaticData(install::CampaignData(), &loaded.failure);
    if (loaded.data != nullptr) loaded.crc = SharedStaticDataCrc(loaded.data);
    return loaded;
  }();
  return bundle;
}

}  // namespace

std::shared_ptr<const StaticData> SharedSyntheticStaticData(std::string* failure) {
  const SharedSyntheticBundle& bundle = SharedBundle();
  if (bundle.data == nullptr && failure != nullptr) *failure = bundle.failure;
  return bundle.data;
}

// The comma expression registers the classes before the release's files are made. This form owns
// no campaign: it keeps a pointer to the one current now, which must outlive the fixture.
SyntheticCampaign::SyntheticCampaign(const install::CampaignData& data)
    : release_(
          std::make_unique<SyntheticReleaseFixture>((RegisterTestClasses(), install::SyntheticCampaignFiles(data)))),
      campaign_(&CurrentCampaign()) {}

// Here the fixture owns its campaign and release_ stays null, which is how ok and failure tell the
// two forms apart.
SyntheticCampaign::SyntheticCampaign(std::shared_ptr<const StaticData> data)
    : own_campaign_((RegisterTestClasses(), std::make_unique<Campaign>())), campaign_(own_campaign_.get()) {
  ShareStaticData(*campaign_, std::move(data));
}

// The root is destroyed before the release and the campaign it ran in.
SyntheticCampaign::~SyntheticCampaign() { EndGame(); }

int32_t SyntheticCampaign::ok() const {
  if (release_ != nullptr) return release_->ok();
  const auto& shared = SharedStaticData(*campaign_);
  return shared != nullptr && shared->type_db != nullptr && shared->data_tables != nullptr ? 1 : 0;
}

const std::string& SyntheticCampaign::failure() const {
  static const std::string kNoSharedData = "the shared static data is missing";
  return release_ != nullptr ? release_->failure() : kNoSharedData;
}

// The old root is destroyed before the new one is built, so two roots never stand in this fixture
// at once. The call record starts empty for each game.
void SyntheticCampaign::Begin(const GameSettings& settings) {
  EndGame();
  CampaignScope scope(*campaign_);
  calls_.clear();
  root_ = std::make_unique<GameRoot>();
  root_->CopySettingsIn(settings);
  root_->BeginNewGame();
}

// The stage is read before the call because running it may move the number on; the record must
// name the stage that ran, not the one that follows.
int32_t SyntheticCampaign::Step() {
  CampaignScope scope(*campaign_);
  const int32_t stage = GetSetupStage();
  int32_t result = 0;
  const int32_t finished = RunSetupStage(*root_, &result);
  calls_.push_back({stage, result});
  return finished;
}

// When the stage is already the wanted one, no call is made and the answer is 1. If set-up
// finishes first or max_calls runs out, the closing comparison gives 0.
int32_t SyntheticCampaign::RunUntilStage(int32_t stage, int32_t max_calls) {
  CampaignScope scope(*campaign_);
  for (int32_t i = 0; i < max_calls && GetSetupStage() != stage && !IsSetupFinished(); ++i) Step();
  return GetSetupStage() == stage ? 1 : 0;
}

// A 0 means either that set-up did not finish within the default number of calls or that some
// stage answered something other than 1; calls() tells which.
int32_t SyntheticCampaign::NewGame(const GameSettings& settings) {
  Begin(settings);
  if (!RunUntilStage(kSetupStageFinished)) return 0;
  return AllStagesSucceeded();
}

std::vector<SyntheticCampaign::StageCall> SyntheticCampaign::CallsOf(int32_t stage) const {
  std::vector<StageCall> found;
  for (const StageCall& call : calls_) {
    if (call.stage == stage) found.push_back(call);
  }
  return found;
}

// With no calls recorded this answers 1, so it says something about a game only once Step has run.
int32_t SyntheticCampaign::AllStagesSucceeded() const {
  return std::all_of(calls_.begin(), calls_.end(), [](const StageCall& call) { return call.result == 1; })
             ? 1
             : 0;
}

// The base is built before the member scope_, so the campaign exists when it is made current. On
// destruction scope_ goes before the base destructor runs, too late for that destructor's EndGame
// to find the campaign current.
SharedDataCampaign::SharedDataCampaign()
    : SyntheticCampaign(SharedSyntheticStaticData()), scope_(campaign()) {}

// The game ends while the campaign is still current.
SharedDataCampaign::~SharedDataCampaign() { EndGame(); }

// Hides the base's version and is not virtual: called through a SyntheticCampaign reference, the
// base's answer is given.
int32_t SharedDataCampaign::ok() const { return SharedBundle().data != nullptr ? SyntheticCampaign::ok() : 0; }

const std::string& SharedDataCampaign::failure() const {
  const SharedSyntheticBundle& bundle = SharedBundle();
  return bundle.data == nullptr ? bundle.failure : SyntheticCampaign::failure();
}

// Reads the shared tables again on each call and compares with the checksum from load time, so a
// change made by an earlier case shows here as well.
int32_t SharedDataCampaign::SharedDataUnchanged() const {
  const SharedSyntheticBundle& bundle = SharedBundle();
  return bundle.data != nullptr && SharedStaticDataCrc(bundle.data) == bundle.crc ? 1 : 0;
}

}  // namespace qor::test
