// The saved form of a whole campaign for the fuzz targets: the load the game manager runs, then the
// checksum, the validation and the save of whatever loaded.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "support/fuzz_round_trip.h"

namespace qor::test {

// A loaded campaign is the running game: freeing the root tears it down before the next load.
struct LoadedCampaign {
  std::unique_ptr<GameRoot> root;
};

inline FuzzForm<LoadedCampaign> LoadedCampaignForm() {
  FuzzForm<LoadedCampaign> form;
  form.make = [] { return std::make_unique<LoadedCampaign>(); };
  form.read = [](LoadedCampaign& campaign, io::istream& in) { return LoadCampaignTree(in, &campaign.root) == 1; };
  form.write = [](const LoadedCampaign& campaign, io::ostream& out) {
    return SaveCampaignTree(*campaign.root, out) == 1;
  };
  form.probe = [](LoadedCampaign& campaign) {
    Crc32 crc;
    AddCampaignTreeToCrc(*campaign.root, crc);
    campaign.root->Validate();
    ValidateObjectRegistry();
  };
  form.release = [](LoadedCampaign& campaign) { campaign.root.reset(); };
  form.writer_limit = uint64_t{1} << 26;
  return form;
}

}  // namespace qor::test
