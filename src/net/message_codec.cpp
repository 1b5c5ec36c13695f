// The message codec: the type id and the message's saved form, within the bounds a peer is held to.
#include "net/message_codec.h"

#include "core/base/save_stream.h"
#include "sim/message_base.h"
#include "sim/message_factory.h"

namespace qor::net {

MessageCodec::~MessageCodec() = default;

// Asking for the spare capacity back keeps one large message, up to 64 MiB, from staying reserved
// in a codec that lives on.
void MessageCodec::Clear(int32_t valid) {
  bytes_.clear();
  bytes_.shrink_to_fit();
  valid_ = valid;
}

bool MessageCodec::Encode(const MessageBase* message) {
  Clear(0);
  if (message == nullptr) return false;
  io::MemoryWriter writer(kMaxBytes);
  WriteInt32(writer.Stream(), message->TypeId());
  const int32_t saved = message->Save(writer.Stream());
  // The message's own result and the stream's state are both needed, since the writer is limited
  // to kMaxBytes. Clear(0) has already run, so a failure leaves nothing held.
  if (saved == 0 || io::IsStreamGood(writer) == 0 || writer.GetBytes().size() < 4) return false;
  bytes_ = writer.TakeBytes();
  valid_ = 1;
  return true;
}

void MessageCodec::SetBytes(const uint8_t* data, size_t length) {
  if (data == nullptr || length < 4 || length > kMaxBytes) return Clear(0);
  bytes_.assign(data, data + length);
  valid_ = 1;
}

bool MessageCodec::Decode(std::unique_ptr<MessageBase>* out) const {
  if (out == nullptr) return false;
  out->reset();
  // A default-constructed codec has valid 1 but no bytes, so the size test is what turns it away.
  if (valid_ == 0 || bytes_.size() < 4) return false;
  io::MemoryReader reader(bytes_.data(), bytes_.size());
  int32_t type_id = 0;
  ReadInt32(reader.Stream(), &type_id);
  if (io::IsStreamGood(reader) == 0) return false;
  std::unique_ptr<MessageBase> message = CreateMessage(type_id);
  if (message == nullptr) return false;
  // Bytes left over count as failure too. The caller's pointer is filled only after these checks,
  // so a half-loaded message never gets out.
  if (message->Load(reader.Stream()) == 0 || io::IsStreamGood(reader) == 0 || reader.AtEnd() == 0) return false;
  *out = std::move(message);
  return true;
}

}  // namespace qor::net
