// The message catalogue the two LAN sessions speak inside the link's frames: the frame types, the payload
// writer and reader every message is built and read with, the lobby settings record and the hello pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/byte_codec.h"

namespace qor::net {

enum class LanFrameType : uint32_t {
  Hello = 1,
  HelloReply = 2,
  CampaignSettings = 3,
  ReadyState = 4,
  CampaignSnapshot = 5,
  SnapshotLoaded = 6,
  CampaignUpdate = 7,
  PlayerOrder = 8,
  PlayerNotification = 9,
  PauseState = 10,
  SaveRequest = 11,
  CheckpointCopy = 12,
  KeepAlive = 13,
  SessionError = 14,
  Leave = 15,
  BattleDecisionRequest = 16,
  BattleDecisionResponse = 17,
  CampaignOutcome = 18,
};
inline constexpr uint32_t kFirstSessionFrameType = 3;
inline constexpr uint32_t kLastSessionFrameType = 18;

// The bounds a peer's payload is held to.
inline constexpr uint32_t kMaxLanText = 1024;
inline constexpr uint32_t kMaxResumeName = 160;
inline constexpr uint32_t kMaxLanBody = 0x40000;
inline constexpr uint32_t kMaxLanBlob = 0x4000000;
inline constexpr uint32_t kLanProtocolVersion = 1;

// Appends little-endian values; a string over its limit makes the payload bad and every later write a
// no-op, so a frame built from an oversized text is never sent.
class LanPayloadWriter {
 public:
  void U32(uint32_t value);
  void U64(uint64_t value);
  void F32(float value);
  void String(std::string_view text, uint32_t limit);
  // A byte string, with a string's count and limit.
  void Blob(ByteSpan bytes, uint32_t limit);
  bool good() const { return good_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  bool good_ = true;
};

// Reads a payload front to back. A value that does not fit in what is left, or a string whose count is
// over its limit or past the end, clears the good flag and reads as 0 (or empty); so does every read
// after it.
class LanPayloadReader {
 public:
  explicit LanPayloadReader(ByteSpan bytes) : bytes_(bytes) {}
  uint32_t U32();
  uint64_t U64();
  float F32();
  std::string String(uint32_t limit);
  // A byte string within its limit, as a view into the payload.
  ByteSpan Blob(uint32_t limit);
  bool good() const { return good_; }
  // Good and every byte read: the test each message ends with.
  bool Finished() const { return good_ && cursor_ == bytes_.size(); }

 private:
  ByteSpan bytes_;
  size_t cursor_ = 0;
  bool good_ = true;
};

// The lobby's choices, which the host sends and the guest takes as they are.
struct LanCampaignSettings {
  uint32_t side = 1;
  uint32_t galaxySize = 1;
  uint32_t victory = 1;
  uint32_t seed = 0;
  uint32_t resume = 0;
  std::string resumeName{};
  uint32_t resumeTick = 0;

  bool operator==(const LanCampaignSettings&) const = default;
};

void WriteCampaignSettings(LanPayloadWriter& writer, const LanCampaignSettings& settings);
// Reads the seven fields into `settings` (field by field, whatever they hold); true only when all of
// them are valid and the reader is still good.
bool ReadCampaignSettings(LanPayloadReader& reader, LanCampaignSettings& settings);

// What the guest presents on every new connection.
struct LanHello {
  uint32_t version = kLanProtocolVersion;
  std::string buildId;
  uint64_t fingerprint = 0;
  std::string sessionId;
};
// Null when a text is over its limit (the hello is then not sent).
std::optional<Bytes> EncodeHello(const LanHello& hello);
// Null unless the payload is well formed and read exactly.
std::optional<LanHello> DecodeHello(ByteSpan payload);

// The host's answer to an accepted hello.
struct LanHelloReply {
  std::string sessionId;
  uint32_t campaignInProgress = 0;
  uint64_t lastAcceptedOrderSerial = 0;
};
std::optional<Bytes> EncodeHelloReply(const LanHelloReply& reply);
// Null unless the payload is read exactly, the identifier holds 1 to 1024 bytes and the in-progress value
// is 0 or 1.
std::optional<LanHelloReply> DecodeHelloReply(ByteSpan payload);

// A payload of one u32, and of one string, the shapes of several messages.
Bytes EncodeU32Payload(uint32_t value);
std::optional<Bytes> EncodeTextPayload(std::string_view text);

}  // namespace qor::net
