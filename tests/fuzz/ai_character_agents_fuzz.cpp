// Fuzzes the saved form of the character agents: the input is read as an agent of each of the five kinds in
// turn, made blank as the agent pool makes it; whatever loads must save back to a form that loads again to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/ai_character_agents.h"
#include "ai/ai_pools.h"
#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  for (int32_t kind : {1, 3, 4, 5, 6}) {
    qor::test::FuzzForm<qor::AiAgentBase> form;
    form.make = [kind] { return qor::MakeAgentOfKind(kind); };
    form.read = [](qor::AiAgentBase& agent, qor::io::istream& in) { return agent.Load(in) == 1; };
    form.write = [](const qor::AiAgentBase& agent, qor::io::ostream& out) { return agent.Save(out) == 1; };
    qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  }
  return 0;
}
