// Fuzzes the saved form of the advisor's light model: the system and sector scan sets with their cursors,
// the model's words and its refresh cursor. Whatever loads must save back to a form that loads again to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/advisor_world_model.h"
#include "ai/ai_ranked_list.h"
#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  qor::test::FuzzForm<qor::AdvisorWorldModel> form;
  form.make = [] { return std::make_unique<qor::AdvisorWorldModel>(); };
  form.read = [](qor::AdvisorWorldModel& model, qor::io::istream& in) { return model.Load(in) == 1; };
  form.write = [](const qor::AdvisorWorldModel& model, qor::io::ostream& out) { return model.Save(out) == 1; };
  form.probe = [](qor::AdvisorWorldModel& model) {
    // The queries walk what was read, the sector scans' systems among it.
    qor::ScanFilter any;
    model.RankSectors(any, 0, 1);
    for (const auto& [key, node] : model.Sectors().GetItems()) model.RankSectorSystems(key, any, 0, 2);
  };
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
