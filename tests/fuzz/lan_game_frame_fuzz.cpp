// Fuzz target: frames from the other computer handed to the LAN session's dispatcher, on the host or the
// guest, in the lobby or in a campaign, before or after the hello. The first byte picks the side (bit 0),
// a running campaign (bit 1) and a finished hello (bit 2); then frames follow as a u32 type, a u32 length
// and that many bytes (fewer when the input ends first).
#include <cstddef>
#include <cstdint>
#include <string>

#include "minwin/config_store.h"
#include "net/byte_codec.h"
#include "net/lan_game.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::net;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  qor::minwin::ConfigStore config;
  LanGameOptions options;
  options.config = &config;
  options.errorLog = [](const std::string&) {};
  LanGame game(options);
  LanGameState& s = game.Record();
  const ByteSpan input(data + 1, size - 1);
  size_t cursor = 0;
  uint32_t type = 0;
  uint32_t length = 0;
  while (ReadU32(input, cursor, type) && ReadU32(input, cursor, length)) {
    s.active = true;
    s.hosting = (mode & 1) != 0;
    s.campaignRunning = (mode & 2) != 0;
    s.handshakeDone = (mode & 4) != 0 || s.handshakeDone;
    s.failed = false;
    const size_t take = input.size() - cursor < length ? input.size() - cursor : length;
    game.HandleFrame(type, input.subspan(cursor, take));
    cursor += take;
    // A refusal always ends the handshake, shows a reason, and an outcome is one of the four end phases.
    if (s.failed && s.handshakeDone) __builtin_trap();
    if (s.status.empty()) __builtin_trap();
    if (s.pendingOutcome != 0 && (s.pendingOutcome < 16 || s.pendingOutcome > 19)) __builtin_trap();
    if (!s.failed) qor::test::NoteFuzzInputAccepted();
    s.pendingOutcome = 0;
  }
  return 0;
}
