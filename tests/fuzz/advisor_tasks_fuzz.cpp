// Fuzzes the saved form of the advisor's task set: the set's side and count, then tasks 20, 21 and 23 with
// their stages, keys and selectors, then the cursors. Whatever loads must save back to a form that loads
// again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/advisor_world_model.h"
#include "ai/tasks/advisor_tasks.h"
#include "core/base/campaign.h"
#include "support/fake_advisor.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::AdvisorWorldModel model;
  qor::test::FakeAdvisor advisor;
  qor::test::FuzzForm<qor::AdvisorTaskSet> form;
  form.make = [] { return std::make_unique<qor::AdvisorTaskSet>(); };
  form.read = [&](qor::AdvisorTaskSet& set, qor::io::istream& in) { return set.Load(in, &model, &advisor) == 1; };
  form.write = [](const qor::AdvisorTaskSet& set, qor::io::ostream& out) { return set.Save(out) == 1; };
  form.probe = [](qor::AdvisorTaskSet& set) {
    // The selection walks what was read.
    for (std::size_t i = 0; i <= set.Size(); ++i) set.NextReadyTask();
  };
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
