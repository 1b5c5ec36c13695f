// Fuzz target: what a LAN checkpoint carries, as the guest reads a copy from the host's frame (first byte
// odd) and as a resume reads the payload from a checkpoint file (first byte even). Whatever a reader
// accepts writes out again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "net/byte_codec.h"
#include "net/lan_checkpoints.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::net;
  if (size < 1) return 0;
  const ByteSpan input(data + 1, size - 1);
  std::optional<Bytes> again;
  if ((data[0] & 1) != 0) {
    const std::optional<LanCheckpointCopy> copy = DecodeCheckpointCopy(input);
    if (!copy.has_value()) return 0;
    if (copy->payload.empty() || copy->automatic > 1 || copy->side < 1 || copy->side > 2) __builtin_trap();
    again = EncodeCheckpointCopy(*copy);
  } else {
    const std::optional<LanCheckpointPayload> payload = DecodeLanCheckpointPayload(input);
    if (!payload.has_value()) return 0;
    if (payload->buildId.empty() || payload->snapshot.empty()) __builtin_trap();
    again = EncodeLanCheckpointPayload(payload->buildId, payload->fingerprint, payload->snapshot);
  }
  qor::test::NoteFuzzInputAccepted();
  if (!again.has_value() || again->size() != input.size()) __builtin_trap();
  for (size_t i = 0; i < input.size(); ++i) {
    if ((*again)[i] != input[i]) __builtin_trap();
  }
  return 0;
}
