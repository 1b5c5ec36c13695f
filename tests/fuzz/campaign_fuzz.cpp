// Fuzzes a whole saved campaign read by the game's own classes together (systems, fleets, facilities,
// sides, characters, the rules and character managers; only the mission manager is a stand-in), the load
// the game manager runs: then checksums, validates and saves whatever loaded.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_seeds.h"
#include "support/synthetic_campaign.h"

namespace {

// A loaded campaign is the running game: freeing the root tears it down before the next load.
struct LoadedCampaign {
  std::unique_ptr<qor::GameRoot> root;
};

qor::test::FuzzForm<LoadedCampaign> CampaignForm() {
  qor::test::FuzzForm<LoadedCampaign> form;
  form.make = [] { return std::make_unique<LoadedCampaign>(); };
  form.read = [](LoadedCampaign& campaign, qor::io::istream& in) {
    return qor::LoadCampaignTree(in, &campaign.root) == 1;
  };
  form.write = [](const LoadedCampaign& campaign, qor::io::ostream& out) {
    return qor::SaveCampaignTree(*campaign.root, out) == 1;
  };
  form.probe = [](LoadedCampaign& campaign) {
    qor::Crc32 crc;
    qor::AddCampaignTreeToCrc(*campaign.root, crc);
    campaign.root->Validate();
    qor::ValidateObjectRegistry();
  };
  form.release = [](LoadedCampaign& campaign) { campaign.root.reset(); };
  form.writer_limit = uint64_t{1} << 26;
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The real classes registered and the campaign's data loaded once; each input a fresh campaign over it.
  static const auto static_data = qor::test::LoadSyntheticStaticData(qor::test::FuzzCampaignData());
  if (static_data == nullptr) qor::test::FuzzFault();
  qor::Campaign campaign(static_data);
  qor::CampaignScope scope(campaign);
  qor::test::FuzzRoundTrip(data, size, CampaignForm());
  return 0;
}
