// One message of the MessageBase family as a byte string and back: its 32-bit type id, then its own saved
// fields. The classic layer's remote player and the multiplayer save requests carry messages this way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qor {
class MessageBase;
}

namespace qor::net {

class MessageCodec {
 public:
  // The encoded form is 4 bytes (the type id) at least and this at most.
  static constexpr uint32_t kMaxBytes = 0x4000000;

  MessageCodec() = default;
  virtual ~MessageCodec();

  // Replaces the held bytes by the message's encoded form; false (and nothing held, valid 0) for a null
  // message or one whose save fails or does not fit.
  bool Encode(const MessageBase* message);
  // A copy of received bytes; a null pointer or a length outside 4 to kMaxBytes empties the codec with
  // valid 0.
  void SetBytes(const uint8_t* data, size_t length);
  // A new message of the held bytes' type id, read from them to their last byte; false (and `out` null)
  // for an unregistered id, a short or failed read or bytes left over.
  bool Decode(std::unique_ptr<MessageBase>* out) const;

  int32_t valid() const { return valid_; }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  // Null when nothing is held.
  const uint8_t* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }

 private:
  void Clear(int32_t valid);

  int32_t valid_ = 1;
  std::vector<uint8_t> bytes_;
};

}  // namespace qor::net
