// What a LAN checkpoint carries inside its file, and the frame that copies it to the guest: the build
// identifier, the game-data fingerprint and the campaign snapshot; and for a copy the host's metadata with
// the automatic flag. Both readers take a peer's or a file's bytes: every length is bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/byte_codec.h"

namespace qor::net {

// The payload kind and version a LAN session writes and resumes from.
inline constexpr uint32_t kLanCheckpointPayloadKind = 1;
inline constexpr uint32_t kLanCheckpointPayloadVersion = 1;

struct LanCheckpointPayload {
  std::string buildId;
  uint64_t fingerprint = 0;
  // A view into the bytes it was read from.
  ByteSpan snapshot;
};

// Null when the build identifier is over 1024 bytes or the snapshot over 64 MiB.
std::optional<Bytes> EncodeLanCheckpointPayload(const std::string& build_id, uint64_t fingerprint, ByteSpan snapshot);
// Null unless the bytes are read exactly and neither the identifier nor the snapshot is empty.
std::optional<LanCheckpointPayload> DecodeLanCheckpointPayload(ByteSpan payload);

struct LanCheckpointCopy {
  std::string campaignId;
  std::string sessionId;
  std::string campaignName;
  uint32_t gameTick = 0;
  uint32_t side = 0;
  uint64_t createdAt = 0;
  uint32_t automatic = 0;
  // A view into the bytes it was read from (or that go out).
  ByteSpan payload;
};

// Null when a text is over 1024 bytes or the payload over 64 MiB.
std::optional<Bytes> EncodeCheckpointCopy(const LanCheckpointCopy& copy);
// Null unless the bytes are read exactly, the payload is not empty, automatic is 0 or 1 and the side 1
// or 2. Whether it belongs to this computer's campaign is the caller's check.
std::optional<LanCheckpointCopy> DecodeCheckpointCopy(ByteSpan bytes);

}  // namespace qor::net
