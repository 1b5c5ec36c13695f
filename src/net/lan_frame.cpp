#include "net/lan_frame.h"

#include <algorithm>

namespace qor::net {

namespace {

// The unread tail moves to the front only once this much has been cut, not after every frame.
constexpr size_t kCompactAfter = 65536;
constexpr size_t kKeptCapacity = 4u << 20;

}  // namespace

Bytes EncodeLanFrame(uint32_t type, ByteSpan payload) {
  Bytes frame;
  frame.reserve(kLanFrameHeaderSize + payload.size());
  AppendU32Be(frame, kLanFrameMagic);
  AppendU32Be(frame, kLanFrameVersion);
  AppendU32Be(frame, type);
  AppendU32Be(frame, static_cast<uint32_t>(payload.size()));
  AppendBytes(frame, payload);
  return frame;
}

void LanFrameCutter::Append(const uint8_t* data, size_t size) { buffer_.insert(buffer_.end(), data, data + size); }

LanCutResult LanFrameCutter::Cut(std::deque<LanFrame>& queue, uint64_t& queued_bytes) {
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
      // A large frame arrives over many reads: room for all of it now, so the buffer grows once.
      buffer_.reserve(read_offset_ + whole);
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
    // Room reserved for one large frame is given back rather than held for the life of the link.
    if (buffer_.capacity() > kKeptCapacity) buffer_.shrink_to_fit();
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
}

}  // namespace qor::net
