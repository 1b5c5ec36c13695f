#include "net/lan_frame.h"

#include <algorithm>

#include "os/memory_advice.h"

namespace qor::net {

namespace {

// The unread tail moves to the front only once this much has been cut, not after every frame.
constexpr size_t kCompactAfter = 65536;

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
    const size_t take = std::min(size, pending_length_ - payload.size());
    payload.insert(payload.end(), data, data + take);
    data += take;
    size -= take;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

LanCutResult LanFrameCutter::Cut(std::deque<LanFrame>& queue, uint64_t& queued_bytes) {
  if (pending_) {
    if (pending_frame_.payload.size() < pending_length_) return LanCutResult::kWaiting;
    const uint64_t whole = kLanFrameHeaderSize + pending_length_;
    if (queued_bytes + whole > kMaxLanQueuedBytes) return LanCutResult::kQueueFull;
    queue.push_back(std::move(pending_frame_));
    queued_bytes += whole;
    pending_frame_ = LanFrame();
    pending_ = false;
  }
  LanCutResult result = LanCutResult::kWaiting;
  const ByteSpan bytes(buffer_);
  while (buffer_.size() - read_offset_ >= kLanFrameHeaderSize) {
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
    if (buffer_.size() - read_offset_ < whole) {
      // The rest of this payload goes straight into the frame's own buffer as it arrives.
      pending_ = true;
      pending_length_ = header.length;
      pending_frame_.type = header.type;
      pending_frame_.payload.reserve(header.length);
      os::AdviseHugePages(pending_frame_.payload.data(), pending_frame_.payload.capacity());
      pending_frame_.payload.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.end());
      read_offset_ = buffer_.size();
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
  if (read_offset_ == buffer_.size()) {
    buffer_.clear();
    read_offset_ = 0;
  } else if (read_offset_ >= kCompactAfter) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(read_offset_));
    read_offset_ = 0;
  }
  return result;
}

void LanFrameCutter::Clear() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  read_offset_ = 0;
  pending_ = false;
  pending_frame_ = LanFrame();
  pending_length_ = 0;
}

size_t LanFrameCutter::Unread() const {
  const size_t buffered = buffer_.size() - read_offset_;
  return pending_ ? buffered + kLanFrameHeaderSize + pending_frame_.payload.size() : buffered;
}

}  // namespace qor::net
