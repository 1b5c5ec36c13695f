// Byte-form primitives of saved and sent state, and the in-memory writer and reader they run on.
#include "core/base/save_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace qor::io {

namespace {

// Lays stream buffers over memory and turns integers, strings and position markers into
// little-endian bytes on top of them. A writer's bytes go into storage that grows ahead of them; a
// reader's come straight from the caller's span. The integer functions first try to work directly
// in the stream's area and otherwise go through a read or write of a local copy. Failures stay in
// the stream's state bits, so a caller can make a run of calls and test once. Both buffers keep
// their sizes within a positive int32, because pbump, gbump and the transfer counts take an int.
constexpr int64_t kMaxSpan = std::numeric_limits<int32_t>::max();

}  // namespace

// ---------------------------------------------------------------- MemoryWriter

MemoryWriter::Buffer::Buffer(uint64_t limit)
    : limit_(static_cast<int64_t>(std::min<uint64_t>(limit, MemoryWriter::kMaxLimit))) {}

MemoryWriter::Buffer::~Buffer() = default;

void MemoryWriter::Buffer::SetPosition(int64_t position) {
  // What was written before the move stays written.
  extent_ = Extent();
  if (pbase() == nullptr) {
    position_ = position;
    return;
  }
  // setp puts the next byte back at the start of the storage, so the pbump below counts from 0 and
  // not from the old position.
  setp(pbase(), epptr());
  pbump(static_cast<int>(position));
  // Keeps the seek itself from counting as a write. With 10 bytes written, a seek to 20 leaves the
  // extent at 10; one byte written there makes it 21, with zeros at 10 to 19.
  moved_to_ = position;
}

void MemoryWriter::Buffer::Reserve(int64_t end) {
  end = std::min(end, limit_);
  if (end <= static_cast<int64_t>(storage_.size())) return;
  // Position and extent are worked out from pointers into the old storage, so both must be taken
  // before the resize can move it.
  const int64_t position = Position();
  extent_ = Extent();
  constexpr int64_t kFirstStorage = 4096;
  // With 4096 bytes held, an end of 4097 grows the storage to 8192 and an end of 10000 to exactly
  // 10000; under a limit of 5000 the first would stop at 5000.
  const int64_t doubled = std::max<int64_t>(kFirstStorage, 2 * static_cast<int64_t>(storage_.size()));
  // Never past the limit: a write that fits the put area is always one the limit allows.
  storage_.resize(static_cast<size_t>(std::max(end, std::min(doubled, limit_))), 0);
  char* begin = reinterpret_cast<char*>(storage_.data());
  setp(begin, begin + storage_.size());
  pbump(static_cast<int>(position));
  moved_to_ = position;
}

int MemoryWriter::Buffer::xsputn(const char* bytes, int n) {
  if (n <= 0) return 0;
  const int64_t position = Position();
  // All or nothing: with a limit of 10 and the position at 8, a write of 3 bytes stores none of
  // them rather than the 2 that fit.
  if (limit_ - position < n) return 0;
  Reserve(position + n);
  // pptr is asked for only after Reserve, which may have moved the storage and also makes the put
  // area on the first write.
  std::memcpy(pptr(), bytes, static_cast<size_t>(n));
  pbump(n);
  return n;
}

int MemoryWriter::Buffer::overflow(int c) {
  if (c == kEof) return 0;
  if (Position() >= limit_) return kEof;
  char byte = static_cast<char>(c);
  // The answer goes through unsigned char so that a written byte of 0xFF comes back as 255, not as
  // a negative char.
  return xsputn(&byte, 1) == 1 ? static_cast<unsigned char>(c) : kEof;
}

streampos MemoryWriter::Buffer::seekpos(streampos position, int mode) {
  if (!(mode & ios::out) || position < 0 || position > limit_) return kEof;
  SetPosition(position);
  return position;
}

streampos MemoryWriter::Buffer::seekoff(streamoff offset, int direction, int mode) {
  if (!(mode & ios::out)) return kEof;
  int64_t from;
  switch (direction) {
    case ios::beg: from = 0; break;
    case ios::cur: from = Position(); break;
    // The end is the furthest byte written, not the end of the storage, which is usually larger.
    case ios::end: from = Extent(); break;
    default: return kEof;
  }
  int64_t target = from + offset;
  if (target < 0 || target > limit_) return kEof;
  SetPosition(target);
  return static_cast<streampos>(target);
}

std::vector<uint8_t> MemoryWriter::Buffer::Take() {
  // Cuts off the zeros grown ahead of the writes: 10 bytes written into 4096 of storage are handed
  // over as a vector of 10.
  storage_.resize(static_cast<size_t>(Extent()));
  std::vector<uint8_t> taken = std::move(storage_);
  // A moved-from vector's contents are unspecified; clearing it makes sure Rewind finds no storage
  // and drops the put area.
  storage_.clear();
  Rewind();
  return taken;
}

void MemoryWriter::Buffer::Clear() {
  // Storage past the extent must read as zero for a later write past a seek.
  std::fill_n(storage_.begin(), static_cast<size_t>(Extent()), uint8_t{0});
  // Must follow the fill, since it sets the extent to 0 and the fill would then wipe nothing.
  Rewind();
}

void MemoryWriter::Buffer::Rewind() {
  char* begin = reinterpret_cast<char*>(storage_.data());
  if (storage_.empty()) {
    setp(nullptr, nullptr);
  } else {
    setp(begin, begin + storage_.size());
  }
  extent_ = 0;
  position_ = 0;
  moved_to_ = 0;
}

// The writer's stream and buffer are its own and live on its owner's thread: neither takes a lock.
MemoryWriter::MemoryWriter(uint64_t limit) : buffer_(limit), stream_(&buffer_) {
  buffer_.SetLocking(false);
  stream_.SetLocking(false);
}

MemoryWriter::~MemoryWriter() = default;

// The span looks into the writer's own storage: a later write that grows it, or TakeBytes, makes
// the span unusable, and Clear zeroes the bytes under it.
std::span<const uint8_t> MemoryWriter::GetBytes() const { return buffer_.Written(); }

std::vector<uint8_t> MemoryWriter::TakeBytes() { return buffer_.Take(); }

void MemoryWriter::Clear() { buffer_.Clear(); }

void MemoryWriter::Reserve(uint64_t bytes) {
  // Clamped before the cast, so that a huge unsigned count cannot turn into a negative end.
  buffer_.Reserve(static_cast<int64_t>(std::min<uint64_t>(bytes, kMaxLimit)));
}

// ---------------------------------------------------------------- MemoryReader

// The get area lies over the caller's bytes; they are only ever read.
MemoryReader::Buffer::Buffer(const uint8_t* data, size_t size) {
  // Tested first, so that the narrowing to int32 below holds. The data pointer and size keep their
  // null and 0, and the flag makes every later seek fail.
  if (size > static_cast<size_t>(kMaxSpan)) {
    oversized_ = true;
    empty_ = true;
    return;
  }
  if (data == nullptr || size == 0) {
    empty_ = true;
    return;
  }
  data_ = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
  size_ = static_cast<int32_t>(size);
  setg(data_, data_, data_ + size_);
}

MemoryReader::Buffer::~Buffer() = default;

int32_t MemoryReader::Buffer::Position() const {
  return gptr() == nullptr ? 0 : static_cast<int32_t>(gptr() - data_);
}

void MemoryReader::Buffer::RunOffEnd() {
  empty_ = true;
  // No get area while empty, so a put back cannot step in before a seek.
  if (data_ != nullptr) setg(data_ + size_, data_ + size_, data_ + size_);
}

bool MemoryReader::Buffer::AtEnd() const { return empty_ || Position() == size_; }

int MemoryReader::Buffer::xsgetn(char* buffer, int n) {
  if (n <= 0 || empty_) return 0;
  int32_t remaining = size_ - Position();
  int32_t taken = std::min(n, remaining);
  if (taken > 0) std::memcpy(buffer, gptr(), static_cast<size_t>(taken));
  gbump(taken);
  // Only asking for more than is left marks the reader empty. With 2 bytes left, a read of 2 stops
  // at the end and can still be put back; a read of 4 yields 2 and then allows no put back until a
  // seek.
  if (n > remaining) RunOffEnd();
  return taken;
}

int MemoryReader::Buffer::underflow() {
  // Shows the next byte without taking it; the position does not move.
  if (!empty_ && gptr() < egptr()) return static_cast<unsigned char>(*gptr());
  RunOffEnd();
  return kEof;
}

int MemoryReader::Buffer::pbackfail(int c) {
  int32_t position = Position();
  if (empty_ || position == 0) return kEof;
  unsigned char before = static_cast<unsigned char>(data_[position - 1]);
  // The caller's bytes are never changed, so a put back only steps over a byte that matches; kEof
  // as the argument accepts whatever is there.
  if (c != kEof && static_cast<unsigned char>(c) != before) return kEof;
  setg(data_, data_ + position - 1, data_ + size_);
  return before;
}

streampos MemoryReader::Buffer::seekoff(streamoff offset, int direction, int mode) {
  if (!(mode & ios::in) || oversized_) return kEof;
  int64_t from;
  switch (direction) {
    case ios::beg: from = 0; break;
    // After a read past the end the position counts as the size, so in a span of 10 a seek of -4
    // from here lands on 6.
    case ios::cur: from = empty_ ? size_ : Position(); break;
    case ios::end: from = size_; break;
    default: return kEof;
  }
  int64_t target = from + offset;
  if (target < 0 || target > size_) return kEof;
  // A successful seek makes a run-off reader readable again. A reader with no bytes accepts only
  // target 0 and stays empty.
  if (size_ > 0) {
    setg(data_, data_ + target, data_ + size_);
    empty_ = false;
  }
  return static_cast<streampos>(target);
}

streampos MemoryReader::Buffer::seekpos(streampos position, int mode) { return seekoff(position, ios::beg, mode); }

MemoryReader::MemoryReader(const void* data, size_t size)
    : buffer_(static_cast<const uint8_t*>(data), size), stream_(&buffer_) {
  // As the writer's: one owner, one thread, no locks.
  buffer_.SetLocking(false);
  stream_.SetLocking(false);
  if (buffer_.oversized()) stream_.setstate(ios::failbit);
}

MemoryReader::~MemoryReader() = default;

int IsStreamGood(const ios& stream) { return stream.rdstate() == 0 ? 1 : 0; }

int IsStreamGood(const MemoryWriter& writer) { return IsStreamGood(writer.Stream()); }

int IsStreamGood(const MemoryReader& reader) { return IsStreamGood(reader.Stream()); }

}  // namespace qor::io

namespace qor {

namespace {

// Reads exactly n bytes; false (destination untouched by the caller) on a short read.
bool ReadExactly(io::istream& stream, uint8_t* bytes, int n) {
  stream.read(bytes, n);
  return stream.gcount() == n;
}

uint32_t FromLittleEndian(const uint8_t* bytes, int n) {
  if constexpr (std::endian::native == std::endian::little) {
    // The stream form is the word as it lies in memory here: one load.
    if (n == 4) {
      uint32_t value;
      std::memcpy(&value, bytes, 4);
      return value;
    }
  }
  uint32_t value = 0;
  // Runs from the last byte down, so the first ends up lowest: bytes 34 12 (hex) give 0x12, then
  // 0x1234. n must not exceed 4.
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

io::ostream& WriteLittleEndian(io::ostream& stream, uint32_t value, int n) {
  // In place where the stream's area has the room (as WriteInt32s), else through a write of a local copy.
  if (char* at = stream.TakeRoom(n)) {
    for (int i = 0; i < n; ++i) at[i] = static_cast<char>(value >> (8 * i));
    return stream;
  }
  uint8_t bytes[4];
  if constexpr (std::endian::native == std::endian::little) {
    if (n == 4) {
      std::memcpy(bytes, &value, 4);
      return stream.write(bytes, 4);
    }
  }
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return stream.write(bytes, n);
}

}  // namespace

io::istream& ReadUInt16(io::istream& stream, uint16_t* value) {
  if (const char* at = stream.TakeBytes(2)) {
    // The uint8_t casts keep a signed char of 0x80 or more from spreading its sign over the other
    // byte.
    if (value != nullptr) *value = static_cast<uint16_t>(uint8_t(at[0]) | (uint8_t(at[1]) << 8));
    return stream;
  }
  uint8_t bytes[2];
  // The read comes before the null test, so a null destination still moves the stream past the two
  // bytes.
  if (ReadExactly(stream, bytes, 2) && value != nullptr) *value = static_cast<uint16_t>(FromLittleEndian(bytes, 2));
  return stream;
}

io::ostream& WriteUInt16(io::ostream& stream, uint16_t value) { return WriteLittleEndian(stream, value, 2); }

io::istream& ReadByte(io::istream& stream, uint8_t* value) {
  if (const char* at = stream.TakeBytes(1)) {
    if (value != nullptr) *value = static_cast<uint8_t>(*at);
    return stream;
  }
  uint8_t byte;
  if (ReadExactly(stream, &byte, 1) && value != nullptr) *value = byte;
  return stream;
}

io::ostream& WriteByte(io::ostream& stream, uint8_t value) { return WriteLittleEndian(stream, value, 1); }

int WriteCount(io::ostream& stream, uint64_t size) {
  if (size > 0xFFFFFFFFull) {
    stream.setstate(io::ios::failbit);
    return 0;
  }
  WriteLittleEndian(stream, static_cast<uint32_t>(size), 4);
  // A write on a stream already in error sets fail too, so a 0 here can also come from an earlier
  // failure.
  return (stream.rdstate() & io::ios::failbit) ? 0 : 1;
}

int WriteString(io::ostream& stream, const std::string& text) {
  // Refused before the length goes out, so no partial string is left behind. "abc" takes five
  // bytes: 03 00, then the three characters; an empty string is just 00 00.
  if (text.size() > 0xFFFF) {
    stream.setstate(io::ios::failbit);
    return 0;
  }
  WriteUInt16(stream, static_cast<uint16_t>(text.size()));
  if (!text.empty()) stream.write(text.data(), static_cast<int>(text.size()));
  return stream.rdstate() == 0 ? 1 : 0;
}

int ReadString(io::istream& stream, std::string* text) {
  uint16_t length_word = 0;
  if (ReadUInt16(stream, &length_word).gcount() != 2 || stream.rdstate() != 0) return 0;
  const int length = length_word;
  // Filled apart from the destination, which is replaced only once everything has been read. The
  // 16-bit length bounds this allocation at 65535 characters.
  std::string read(static_cast<size_t>(length), '\0');
  if (length > 0 && !ReadExactly(stream, reinterpret_cast<uint8_t*>(read.data()), length)) return 0;
  // With a null text the string's bytes have been consumed by now, yet the answer is 0 although no
  // fail bit is set.
  if (stream.rdstate() != 0 || text == nullptr) return 0;
  *text = std::move(read);
  return 1;
}

// The position is taken before the word goes out: after 100 bytes, the marker holds 100 and fills
// bytes 100 to 103.
io::ostream& WritePositionMarker(io::ostream& stream) { return WriteInt32(stream, stream.tellp()); }

int ReadPositionMarker(io::istream& stream) {
  // Must be asked before the read, which moves the position on by 4. Reader and writer must count
  // from the same starting byte for the two to agree.
  io::streampos position = stream.tellg();
  int32_t marker = io::kEof;
  ReadInt32(stream, &marker);
  // The state is tested as well because a failed read leaves the marker at kEof, which says
  // nothing about the position.
  if (stream.rdstate() == 0 && marker == position) return 1;
  stream.setstate(io::ios::failbit);
  return 0;
}

int FlagWord::Read(io::istream& stream) {
  ReadInt32(stream, &word_);
  return stream.rdstate() == 0 ? 1 : 0;
}

int FlagWord::Write(io::ostream& stream) const {
  WriteInt32(stream, &word_);
  return stream.rdstate() == 0 ? 1 : 0;
}

int ReadWordField(int32_t& word, io::istream& stream) {
  ReadInt32(stream, &word);
  return 1;
}

int ReadWordField(uint32_t& word, io::istream& stream) {
  ReadInt32(stream, &word);
  return 1;
}

int WriteWordField(int32_t word, io::ostream& stream) {
  WriteInt32(stream, word);
  return 1;
}

int WriteWordField(uint32_t word, io::ostream& stream) {
  // The cast keeps the bit pattern, so 0xFFFFFFFF goes out as four FF bytes and reads back
  // unchanged through the unsigned overload.
  WriteInt32(stream, static_cast<int32_t>(word));
  return 1;
}

}  // namespace qor
