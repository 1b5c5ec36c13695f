// The frames of the LAN link: a 16-byte big-endian header ("QSLN", version, type, length) before each payload,
// and the cutter that turns the bytes read from the link into whole frames within the receive limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "net/byte_codec.h"

namespace qor::net {

inline constexpr uint32_t kLanFrameMagic = 0x51534C4E;  // "QSLN"
inline constexpr uint32_t kLanFrameVersion = 1;
inline constexpr size_t kLanFrameHeaderSize = 16;
inline constexpr uint64_t kMaxLanPayload = 0x4000000;
// What each direction may hold queued, every frame counted as its header and payload.
inline constexpr uint64_t kMaxLanQueuedBytes = 0x8000000;

struct LanFrameHeader {
  uint32_t magic = kLanFrameMagic;
  uint32_t version = kLanFrameVersion;
  uint32_t type = 0;
  uint32_t length = 0;
};

struct LanFrame {
  uint32_t type = 0;
  Bytes payload;
};

// Header and payload in one buffer, so that one send covers both.
Bytes EncodeLanFrame(uint32_t type, ByteSpan payload);

enum class LanCutResult {
  kWaiting,    // every whole frame was cut; the rest waits for more bytes
  kInvalid,    // a header with another magic or version, or a payload over the limit
  kQueueFull,  // the next frame would take the received queue past its limit
};

// The bytes read from a link, not yet cut into frames. A frame whose header has arrived but not all of its
// payload collects the rest straight into its own payload buffer, so each payload is copied once and a large
// frame never grows or moves the receive buffer.
class LanFrameCutter {
 public:
  void Append(const uint8_t* data, size_t size);
  // Moves every whole frame at the front into the queue, adding 16 + its length to queued_bytes, and stops
  // at the first header that fails or at a frame that would pass the limit (that frame stays uncut).
  LanCutResult Cut(std::deque<LanFrame>& queue, uint64_t& queued_bytes);
  void Clear();
  // Bytes received and not yet handed out in a frame, headers included.
  size_t Unread() const;

 private:
  Bytes buffer_;
  size_t read_offset_ = 0;
  // The frame being filled: its header has been read, pending_length_ payload bytes are due in all.
  bool pending_ = false;
  LanFrame pending_frame_;
  size_t pending_length_ = 0;
};

}  // namespace qor::net
