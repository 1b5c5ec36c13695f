// Fuzzes the saved form of the AI world model: whatever loads must save back to a form that loads again to
// the same bytes, and the loaded model must stand a round of its refresh and a summary.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  qor::test::FuzzForm<qor::AiWorldModel> form;
  form.make = [] { return std::make_unique<qor::AiWorldModel>(); };
  form.read = [](qor::AiWorldModel& model, qor::io::istream& in) { return model.Load(in) == 1; };
  form.write = [](const qor::AiWorldModel& model, qor::io::ostream& out) { return model.Save(out) == 1; };
  form.probe = [](qor::AiWorldModel& model) {
    // A cycle has four steps and each walks at most its set: a few more calls than records end one.
    const size_t records = model.SectorEvals().Size() + model.FleetEvals().Size() + model.CharacterRecords().Size();
    for (size_t call = 0; call < records + 8; ++call) model.Refresh();
    model.RotateFocus();
  };
  form.writer_limit = 0x4000000;
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
