// Fuzzes the saved form of the store of a peer's battle-choice answers: the count and each entry. Whatever
// loads must save back to a form that loads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/tasks/ai_mission_history_store.h"
#include "core/base/campaign.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::FuzzForm<qor::AiMissionHistoryStore> form;
  form.make = [] { return std::make_unique<qor::AiMissionHistoryStore>(); };
  form.read = [](qor::AiMissionHistoryStore& store, qor::io::istream& in) { return store.Load(in) == 1; };
  form.write = [](const qor::AiMissionHistoryStore& store, qor::io::ostream& out) { return store.Save(out) == 1; };
  form.probe = [](qor::AiMissionHistoryStore& store) {
    // Every entry read is found by its own question, and taken out as the controller does.
    while (!store.Entries().empty()) {
      const qor::AiMissionHistoryEntry& entry = *store.Entries().begin()->second;
      qor::AiMissionHistoryEntry* found = store.Find(entry.system_key, entry.serial, entry.category);
      if (found == nullptr || store.Remove(found) == nullptr) qor::test::FuzzFault();
    }
  };
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
