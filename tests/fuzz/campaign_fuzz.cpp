// Fuzzes a whole saved campaign read by the game's own classes together (systems, fleets, facilities,
// sides, characters, the rules and character managers; only the mission manager is a stand-in), the load
// the game manager runs: then checksums, validates and saves whatever loaded.
#include <cstddef>
#include <cstdint>

#include "core/base/campaign.h"
#include "support/fuzz_campaign_form.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_seeds.h"
#include "support/synthetic_campaign.h"
#include "core/objects/campaign_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The real classes registered and the campaign's data loaded once; each input a fresh campaign over it.
  static const auto static_data = qor::test::LoadSyntheticStaticData(qor::test::FuzzCampaignData());
  if (static_data == nullptr) qor::test::FuzzFault();
  qor::Campaign campaign;
  qor::ShareStaticData(campaign, static_data);
  qor::CampaignScope scope(campaign);
  qor::test::FuzzRoundTrip(data, size, qor::test::LoadedCampaignForm());
  return 0;
}
