// Fuzzes the advisor script file (a count, then the topic scripts): whatever loads whole must save back
// to a form that loads again to the same bytes, and no script may hold more entries than its bytes could.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/base/id_map.h"
#include "support/fuzz_round_trip.h"
#include "ui/player/quillit_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::test::FuzzForm<qor::IdMap> form;
  form.make = [] { return std::make_unique<qor::IdMap>(); };
  form.read = [](qor::IdMap& scripts, qor::io::istream& in) {
    return scripts.Load<qor::player::QuillitScript>(in) == 1;
  };
  form.write = [](const qor::IdMap& scripts, qor::io::ostream& out) {
    return scripts.Save<qor::player::QuillitScript>(out) == 1;
  };
  form.probe = [size](qor::IdMap& scripts) {
    for (const auto& [id, node] : scripts.GetItems()) {
      auto& script = static_cast<qor::player::QuillitScript&>(*node);
      if (script.Entries().size() * qor::player::QuillitScript::kEntrySize > size) qor::test::FuzzFault();
      while (script.NextEntry()) {
      }
    }
  };
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
