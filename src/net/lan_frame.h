// The frames of the LAN link: a 16-byte big-endian header ("QSLN", version, type, length) before each payload,
// and the cutter that turns the bytes read from the link into whole frames within the receive limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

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
// payload collects the rest in its own payload buffer, and a reader that asks ReadRoom first receives those
// bytes straight into it: a large frame never grows or moves the receive buffer. The payload buffer grows
// with what has arrived (at most 1 MiB or twice the bytes received, never past the announced length), so a
// header alone never makes the receiver hold the 64 MiB it may announce.
class LanFrameCutter {
 public:
  // Takes bytes the caller already holds (a copy).
  void Append(const uint8_t* data, size_t size);
  // Where the next read from the link should put at most `most` bytes (most > 0; never an empty room): the
  // rest of the payload being filled when there is one, otherwise the free end of the receive buffer (at most
  // 64 KiB). Commit must follow before anything else.
  std::span<uint8_t> ReadRoom(size_t most);
  // Keeps the first `got` bytes (at most the room's size) of the room ReadRoom gave.
  void Commit(size_t got);
  // Moves every whole frame at the front into the queue, adding 16 + its length to queued_bytes, and stops
  // at the first header that fails or at a frame that would pass the limit (that frame stays uncut).
  LanCutResult Cut(std::deque<LanFrame>& queue, uint64_t& queued_bytes);
  void Clear();
  // Bytes received and not yet handed out in a frame, headers included.
  size_t Unread() const;
  // The memory the frame being filled holds for its payload.
  size_t PendingCapacity() const { return pending_frame_.payload.capacity(); }

 private:
  void StartPending(const LanFrameHeader& header, ByteSpan first_bytes);
  // Room for `need` payload bytes in the pending frame.
  void ReservePayload(size_t need);
  // Moves the bytes not yet cut to the front of the receive buffer.
  void Compact();

  // buffer_[read_offset_, end_) holds the bytes not yet cut; past end_ is room already allocated for reads,
  // so that a read into it never zero-fills the buffer again.
  Bytes buffer_;
  size_t read_offset_ = 0;
  size_t end_ = 0;
  // The frame being filled: its header has been read, pending_length_ payload bytes are due in all, and
  // the payload holds those received so far plus, between ReadRoom and Commit, the room of one read.
  bool pending_ = false;
  LanFrame pending_frame_;
  size_t pending_length_ = 0;
  size_t pending_filled_ = 0;
  // Whether the room of the read under way lies in the pending payload.
  bool room_in_payload_ = false;
};

}  // namespace qor::net
