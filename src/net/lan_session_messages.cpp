// The LAN session's payload writer and reader and the messages every connection starts with.
#include "net/lan_session_messages.h"

#include <bit>

namespace qor::net {

void LanPayloadWriter::U32(uint32_t value) {
  if (good_) AppendU32(bytes_, value);
}

void LanPayloadWriter::U64(uint64_t value) {
  if (good_) AppendU64(bytes_, value);
}

// The float travels as its 32-bit pattern and not as text, so F32 on the other side gets back the
// same bits; 1.0f is sent as the integer 0x3F800000.
void LanPayloadWriter::F32(float value) { U32(std::bit_cast<uint32_t>(value)); }

void LanPayloadWriter::String(std::string_view text, uint32_t limit) {
  if (!good_) return;
  // The limit counts bytes and is inclusive: with a limit of 160, a text of 160 bytes is written
  // and one of 161 makes the whole payload bad.
  if (text.size() > limit) {
    good_ = false;
    return;
  }
  AppendSizedString(bytes_, text);
}

// Sharing String keeps one count format and one limit test. The view carries its own length, so
// zero bytes inside the blob are written like the others.
void LanPayloadWriter::Blob(ByteSpan bytes, uint32_t limit) {
  String(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limit);
}

uint32_t LanPayloadReader::U32() {
  uint32_t value = 0;
  if (good_ && !ReadU32(bytes_, cursor_, value)) good_ = false;
  return good_ ? value : 0;
}

uint64_t LanPayloadReader::U64() {
  uint64_t value = 0;
  if (good_ && !ReadU64(bytes_, cursor_, value)) good_ = false;
  return good_ ? value : 0;
}

float LanPayloadReader::F32() { return std::bit_cast<float>(U32()); }

ByteSpan LanPayloadReader::Blob(uint32_t limit) {
  const uint32_t count = U32();
  ByteSpan view;
  if (!good_) return view;
  // The count comes from the peer, so it is held to the limit before any bytes are taken, even
  // when that many are present.
  if (count > limit || !ReadBytes(bytes_, cursor_, count, view)) {
    good_ = false;
    return ByteSpan();
  }
  return view;
}

std::string LanPayloadReader::String(uint32_t limit) {
  const ByteSpan view = Blob(limit);
  return std::string(view.begin(), view.end());
}

void WriteCampaignSettings(LanPayloadWriter& writer, const LanCampaignSettings& settings) {
  writer.U32(settings.side);
  writer.U32(settings.galaxySize);
  writer.U32(settings.victory);
  writer.U32(settings.seed);
  writer.U32(settings.resume);
  writer.String(settings.resumeName, kMaxResumeName);
  writer.U32(settings.resumeTick);
}

bool ReadCampaignSettings(LanPayloadReader& reader, LanCampaignSettings& settings) {
  settings.side = reader.U32();
  settings.galaxySize = reader.U32();
  settings.victory = reader.U32();
  settings.seed = reader.U32();
  settings.resume = reader.U32();
  settings.resumeName = reader.String(kMaxResumeName);
  settings.resumeTick = reader.U32();
  // A truncated payload reads as 0, which side, galaxySize and victory reject by their ranges but
  // seed, resume and resumeTick accept; hence the test of the reader as well. Bytes left over
  // after the seven fields are not looked at here.
  return reader.good() && (settings.side == 1 || settings.side == 2) && settings.galaxySize >= 1 &&
         settings.galaxySize <= 3 && (settings.victory == 1 || settings.victory == 2) && settings.resume <= 1;
}

namespace {

// A bad writer still holds the fields written before the oversized one; returning null keeps that
// partial payload from being framed.
std::optional<Bytes> Written(const LanPayloadWriter& writer) {
  if (!writer.good()) return std::nullopt;
  return writer.bytes();
}

}  // namespace

std::optional<Bytes> EncodeHello(const LanHello& hello) {
  LanPayloadWriter writer;
  writer.U32(hello.version);
  writer.String(hello.buildId, kMaxLanText);
  writer.U64(hello.fingerprint);
  writer.String(hello.sessionId, kMaxLanText);
  return Written(writer);
}

std::optional<LanHello> DecodeHello(ByteSpan payload) {
  LanPayloadReader reader(payload);
  LanHello hello;
  hello.version = reader.U32();
  hello.buildId = reader.String(kMaxLanText);
  hello.fingerprint = reader.U64();
  hello.sessionId = reader.String(kMaxLanText);
  // Only the shape is judged here: a hello with another version or build still decodes, and
  // comparing those is left to the caller.
  if (!reader.Finished()) return std::nullopt;
  return hello;
}

std::optional<Bytes> EncodeHelloReply(const LanHelloReply& reply) {
  LanPayloadWriter writer;
  writer.String(reply.sessionId, kMaxLanText);
  writer.U32(reply.campaignInProgress);
  writer.U64(reply.lastAcceptedOrderSerial);
  return Written(writer);
}

std::optional<LanHelloReply> DecodeHelloReply(ByteSpan payload) {
  LanPayloadReader reader(payload);
  LanHelloReply reply;
  reply.sessionId = reader.String(kMaxLanText);
  reply.campaignInProgress = reader.U32();
  reply.lastAcceptedOrderSerial = reader.U64();
  if (!reader.Finished() || reply.sessionId.empty() || reply.campaignInProgress > 1) return std::nullopt;
  return reply;
}

// A u32 has no limit to exceed, so this returns plain bytes where EncodeTextPayload can return
// null.
Bytes EncodeU32Payload(uint32_t value) {
  Bytes bytes;
  AppendU32(bytes, value);
  return bytes;
}

std::optional<Bytes> EncodeTextPayload(std::string_view text) {
  LanPayloadWriter writer;
  writer.String(text, kMaxLanText);
  return Written(writer);
}

}  // namespace qor::net
