#include "net/lan_frame.h"

#include <algorithm>

#include "os/memory_advice.h"

namespace qor::net {

namespace {

// The unread tail moves to the front only once this much has been cut, not after every frame.
constexpr size_t kCompactAfter = 65536;
// The most one read may put into the receive buffer: frames too large for it collect in their own payload.
constexpr size_t kBufferRoom = 65536;
// What a header alone makes the receiver hold for its payload: a peer must send the bytes before it takes
// more, so a payload of up to 64 MiB that never comes costs 1 MiB, not 64.
constexpr size_t kFirstPayloadReserve = 0x100000;

}  // namespace

Bytes EncodeLanFrame(uint32_t type, ByteSpan payload) {
  Bytes frame;
  frame.reserve(kLanFrameHeaderSize + payload.size());
  os::AdviseHugePages(frame.data(), frame.capacity());
  AppendU32Be(frame, kLanFrameMagic);
  AppendU32Be(frame, kLanFrameVersion);
  AppendU32Be(frame, type);
  AppendU32Be(frame, static_cast<uint32_t>(payload.size()));
  AppendBytes(frame, payload);
  return frame;
}

void LanFrameCutter::Append(const uint8_t* data, size_t size) {
  if (pending_) {
    Bytes& payload = pending_frame_.payload;
    const size_t take = std::min(size, pending_length_ - pending_filled_);
    ReservePayload(pending_filled_ + take);
    payload.insert(payload.end(), data, data + take);
    pending_filled_ += take;
    data += take;
    size -= take;
  }
  if (size == 0) return;
  if (buffer_.size() - end_ < size) buffer_.resize(end_ + size);
  std::copy(data, data + size, buffer_.begin() + static_cast<ptrdiff_t>(end_));
  end_ += size;
}

std::span<uint8_t> LanFrameCutter::ReadRoom(size_t most) {
  if (pending_ && pending_filled_ < pending_length_) {
    // The payload grows as its bytes arrive, doubling, so a large frame moves a few times at most; only the
    // room of this one read is zeroed, just before the read overwrites it.
    Bytes& payload = pending_frame_.payload;
    const size_t take = std::min(most, pending_length_ - pending_filled_);
    ReservePayload(pending_filled_ + take);
    payload.resize(pending_filled_ + take);
    room_in_payload_ = true;
    return std::span<uint8_t>(payload.data() + pending_filled_, take);
  }
  room_in_payload_ = false;
  const size_t take = std::min(most, kBufferRoom);
  if (buffer_.size() - end_ < take && read_offset_ > 0) Compact();
  if (buffer_.size() - end_ < take) buffer_.resize(end_ + take);
  return std::span<uint8_t>(buffer_.data() + end_, take);
}

void LanFrameCutter::Commit(size_t got) {
  if (room_in_payload_) {
    pending_filled_ += std::min(got, pending_frame_.payload.size() - pending_filled_);
    pending_frame_.payload.resize(pending_filled_);
    room_in_payload_ = false;
  } else {
    end_ += std::min(got, buffer_.size() - end_);
  }
}

void LanFrameCutter::Compact() {
  std::copy(buffer_.begin() + static_cast<ptrdiff_t>(read_offset_), buffer_.begin() + static_cast<ptrdiff_t>(end_),
            buffer_.begin());
  end_ -= read_offset_;
  read_offset_ = 0;
}

void LanFrameCutter::ReservePayload(size_t need) {
  Bytes& payload = pending_frame_.payload;
  if (need <= payload.capacity()) return;
  const size_t grown = std::max({need, std::min(pending_length_, kFirstPayloadReserve), 2 * payload.capacity()});
  payload.reserve(std::min(grown, pending_length_));
  os::AdviseHugePages(payload.data(), payload.capacity());
}

void LanFrameCutter::StartPending(const LanFrameHeader& header, ByteSpan first_bytes) {
  pending_ = true;
  pending_length_ = header.length;
  pending_frame_.type = header.type;
  ReservePayload(first_bytes.size());
  pending_frame_.payload.assign(first_bytes.begin(), first_bytes.end());
  pending_filled_ = first_bytes.size();
}

LanCutResult LanFrameCutter::Cut(std::deque<LanFrame>& queue, uint64_t& queued_bytes) {
  if (pending_) {
    if (pending_filled_ < pending_length_) return LanCutResult::kWaiting;
    const uint64_t whole = kLanFrameHeaderSize + pending_length_;
    if (queued_bytes + whole > kMaxLanQueuedBytes) return LanCutResult::kQueueFull;
    queue.push_back(std::move(pending_frame_));
    queued_bytes += whole;
    pending_frame_ = LanFrame();
    pending_ = false;
    pending_length_ = 0;
    pending_filled_ = 0;
  }
  LanCutResult result = LanCutResult::kWaiting;
  const ByteSpan bytes = ByteSpan(buffer_).first(end_);
  while (end_ - read_offset_ >= kLanFrameHeaderSize) {
    size_t at = read_offset_;
    LanFrameHeader header;
    ReadU32Be(bytes, at, header.magic);
    ReadU32Be(bytes, at, header.version);
    ReadU32Be(bytes, at, header.type);
    ReadU32Be(bytes, at, header.length);
    if (header.magic != kLanFrameMagic || header.version != kLanFrameVersion || header.length > kMaxLanPayload) {
      result = LanCutResult::kInvalid;
      break;
    }
    const size_t whole = kLanFrameHeaderSize + header.length;
    if (end_ - read_offset_ < whole) {
      // The rest of this payload goes into the frame's own buffer as it arrives.
      StartPending(header, bytes.subspan(at));
      read_offset_ = end_;
      break;
    }
    if (queued_bytes + whole > kMaxLanQueuedBytes) {
      result = LanCutResult::kQueueFull;
      break;
    }
    LanFrame frame;
    frame.type = header.type;
    frame.payload.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + header.length));
    queue.push_back(std::move(frame));
    queued_bytes += whole;
    read_offset_ += whole;
  }
  if (read_offset_ == end_) {
    read_offset_ = 0;
    end_ = 0;
  } else if (read_offset_ >= kCompactAfter) {
    Compact();
  }
  return result;
}

void LanFrameCutter::Clear() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  read_offset_ = 0;
  end_ = 0;
  pending_ = false;
  pending_frame_ = LanFrame();
  pending_length_ = 0;
  pending_filled_ = 0;
  room_in_payload_ = false;
}

size_t LanFrameCutter::Unread() const {
  const size_t buffered = end_ - read_offset_;
  return pending_ ? buffered + kLanFrameHeaderSize + pending_filled_ : buffered;
}

}  // namespace qor::net
