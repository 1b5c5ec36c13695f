// Fuzz target: a message as the link receives it (two bytes choose the type id, the rest is its saved
// form), created through the message factory for any registered id, read, written back, validated and
// read again; the second form must equal the first.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/base/check_result.h"
#include "missions/game_classes.h"
#include "sim/message_base.h"
#include "sim/message_factory.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::RegisterGameClasses();
  if (size < 2) return 0;
  const int32_t type_id = data[0] | data[1] << 8;
  if (qor::CreateMessage(type_id) == nullptr) return 0;
  qor::test::FuzzForm<qor::MessageBase> form;
  form.make = [type_id] { return qor::CreateMessage(type_id); };
  form.read = [](qor::MessageBase& message, qor::io::istream& in) {
    message.Load(in);
    return qor::io::IsStreamGood(in);
  };
  form.write = [](const qor::MessageBase& message, qor::io::ostream& out) {
    message.Save(out);
    return qor::io::IsStreamGood(out);
  };
  // Validation only reads: what a peer sent is checked before anything runs it.
  form.probe = [](qor::MessageBase& message) {
    if (auto* sided = dynamic_cast<qor::SidedMessage*>(&message)) {
      qor::CheckResult result;
      sided->IsSided();
      sided->Validate(&result);
    }
  };
  qor::test::FuzzRoundTrip(data + 2, size - 2, form);
  return 0;
}
