// Fuzzes the campaign stream (deleted keys, the three GameRoot copies and their trees) through the load the
// game manager runs, then checksums, validates and saves whatever loaded.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "campaign/new_game_setup.h"
#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/base/save_stream.h"
#include "support/rank_classes.h"
#include "support/fuzz_campaign_form.h"
#include "support/fuzz_round_trip.h"
#include "support/synthetic_campaign.h"
#include "core/objects/campaign_objects.h"

namespace {

// The test campaign's release (the synthetic campaign data), loaded once; every input's campaign shares it.
struct Setup {
  Setup() {
    qor::test::RegisterTestClasses();
    data = qor::test::LoadSyntheticStaticData();
    if (data == nullptr) qor::test::FuzzFault();
  }
  std::shared_ptr<const qor::StaticData> data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  qor::Campaign campaign;
  qor::ShareStaticData(campaign, setup.data);
  qor::CampaignScope scope(campaign);
  qor::test::FuzzRoundTrip(data, size, qor::test::LoadedCampaignForm());
  return 0;
}
