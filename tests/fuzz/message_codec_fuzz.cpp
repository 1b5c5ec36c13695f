// Fuzz target: bytes handed to the message codec as a remote player receives them (a 32-bit type id, then
// the message's saved form). A message that decodes must encode again, into bytes that decode.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "net/message_codec.h"
#include "sim/message_base.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::RegisterGameClasses();
  qor::net::MessageCodec codec;
  codec.SetBytes(data, size);
  std::unique_ptr<qor::MessageBase> message;
  if (!codec.Decode(&message)) {
    if (message != nullptr) __builtin_trap();
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  qor::net::MessageCodec again;
  if (!again.Encode(message.get()) || again.valid() != 1 || again.size() < 4) __builtin_trap();
  std::unique_ptr<qor::MessageBase> copy;
  if (!again.Decode(&copy) || copy == nullptr || copy->TypeId() != message->TypeId()) __builtin_trap();
  return 0;
}
