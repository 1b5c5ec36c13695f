// Fuzz target: the body of a guest's order as the host's session reads it (a 32-bit order type id, then
// the order's saved fields), inside a well-formed order frame of the next serial, on a host with a running
// campaign whose guest plays side 2. Whatever the body holds, the order is refused with one of the order
// texts or taken to its re-check; the serial always moves on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/campaign.h"
#include "minwin/config_store.h"
#include "missions/game_classes.h"
#include "net/lan_game.h"
#include "net/lan_session_messages.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::net;
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::RegisterGameClasses();
  if (size < 4 || size > kMaxLanBody) return 0;
  qor::minwin::ConfigStore config;
  LanGameOptions options;
  options.config = &config;
  options.errorLog = [](const std::string&) {};
  LanGame game(options);
  LanGameState& s = game.Record();
  s.active = s.hosting = s.handshakeDone = s.campaignRunning = true;
  s.lastAcceptedOrderSerial = 41;
  s.status = "running";
  LanPayloadWriter writer;
  writer.U64(42);
  writer.String(std::string(reinterpret_cast<const char*>(data), size), kMaxLanBody);
  game.HandleFrame(static_cast<uint32_t>(LanFrameType::PlayerOrder), writer.bytes());
  if (s.lastAcceptedOrderSerial != 42) __builtin_trap();
  if (s.failed) {
    if (s.status != "Unsupported player order." && s.status != "Could not read player order." &&
        s.status != "Player order belongs to the wrong faction.") {
      __builtin_trap();
    }
  } else {
    qor::test::NoteFuzzInputAccepted();
  }
  if (s.acceptedOrders != 0) __builtin_trap();
  return 0;
}
