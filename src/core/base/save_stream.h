// Byte-form primitives of saved and sent state, and the in-memory writer and reader they run on.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/base/classic_stream.h"

namespace qor::io {

// An ostream over an owned growable byte vector with a size limit; a write past
// the limit writes nothing and sets fail and bad.
class MemoryWriter {
 public:
  static constexpr uint64_t kMaxLimit = 2147483647;

  class Buffer : public streambuf {
   public:
    explicit Buffer(uint64_t limit);
    ~Buffer() override;

    int sync() override { return 0; }
    streampos seekoff(streamoff offset, int direction, int mode = ios::in | ios::out) override;
    streampos seekpos(streampos position, int mode = ios::in | ios::out) override;
    int xsputn(const char* bytes, int n) override;
    int overflow(int c = kEof) override;
    // Makes the storage hold at least `end` bytes (no more than the limit), growing it geometrically so
    // that a run of small writes does not resize it each time.
    void Reserve(int64_t end);

    // Everything written so far, up to the furthest position ever written.
    std::span<const uint8_t> Written() const { return {storage_.data(), static_cast<size_t>(Extent())}; }
    // Leaves the buffer empty with position 0.
    std::vector<uint8_t> Take();
    // Leaves the buffer empty with position 0 but keeps its storage, so a writer reused for many small
    // forms does not grow fresh storage for each.
    void Clear();

   private:
    // The put area lies over the whole storage, its next byte at the write position, so that a stream
    // copies a write that fits straight in (streambuf::PutDirect); before the first write there is none.
    int64_t Position() const { return pbase() != nullptr ? pptr() - pbase() : position_; }
    void SetPosition(int64_t position);
    // The furthest position ever written: the kept extent, or the put area's next byte when a write has
    // moved it on since the last seek or growth (a seek alone writes nothing).
    int64_t Extent() const {
      if (pbase() == nullptr) return extent_;
      const int64_t at = pptr() - pbase();
      return at > moved_to_ ? std::max(extent_, at) : extent_;
    }
    // Nothing written, position 0, the put area over whatever storage is left.
    void Rewind();

    // Grown ahead of the writes; every byte at or past the extent was never written and is zero, which is
    // what a write past a seek beyond the end needs in the gap.
    std::vector<uint8_t> storage_;
    // The extent as of the last seek or growth; Extent() has the current one.
    int64_t extent_ = 0;
    // The write position while there is no put area.
    int64_t position_ = 0;
    // Where the put area's next byte was set by the last seek or growth.
    int64_t moved_to_ = 0;
    int64_t limit_;
  };

  // The limit is min(limit, 2147483647).
  explicit MemoryWriter(uint64_t limit);
  ~MemoryWriter();
  MemoryWriter(const MemoryWriter&) = delete;
  MemoryWriter& operator=(const MemoryWriter&) = delete;

  ostream& Stream() { return stream_; }
  const ostream& Stream() const { return stream_; }
  operator ostream&() { return stream_; }

  // Everything written so far, up to the furthest position ever written.
  std::span<const uint8_t> GetBytes() const;
  // Moves the bytes out; the writer is left empty with position 0.
  std::vector<uint8_t> TakeBytes();
  // Drops the bytes; the writer is left empty with position 0, its storage kept for the next writes.
  void Clear();
  // Room for `bytes` bytes (up to the limit) before the writes, so that a form of about a known size
  // takes one block instead of growing through every size below it.
  void Reserve(uint64_t bytes);

 private:
  Buffer buffer_;
  ostream stream_;
};

// An istream over a caller's byte span, read in place (the bytes must outlive
// the reader). A span of 0 bytes, or above 2147483647, gives an empty reader;
// the oversized one also fails its stream.
class MemoryReader {
 public:
  class Buffer : public streambuf {
   public:
    Buffer(const uint8_t* data, size_t size);
    ~Buffer() override;

    int sync() override { return 0; }
    streampos seekoff(streamoff offset, int direction, int mode = ios::in | ios::out) override;
    streampos seekpos(streampos position, int mode = ios::in | ios::out) override;
    int xsgetn(char* buffer, int n) override;
    int underflow() override;
    int pbackfail(int c) override;

    bool oversized() const { return oversized_; }
    // Every byte read, or the reader empty.
    bool AtEnd() const;

   private:
    int32_t Position() const;
    // Marks the reader empty after a read ran past the end.
    void RunOffEnd();

    char* data_ = nullptr;
    int32_t size_ = 0;
    bool oversized_ = false;
    bool empty_ = false;
  };

  MemoryReader(const void* data, size_t size);
  explicit MemoryReader(std::span<const uint8_t> bytes) : MemoryReader(bytes.data(), bytes.size()) {}
  ~MemoryReader();
  MemoryReader(const MemoryReader&) = delete;
  MemoryReader& operator=(const MemoryReader&) = delete;

  istream& Stream() { return stream_; }
  const istream& Stream() const { return stream_; }
  operator istream&() { return stream_; }

  // 1 when every byte of the span has been read, or the reader is empty.
  int AtEnd() const { return buffer_.AtEnd() ? 1 : 0; }

 private:
  Buffer buffer_;
  istream stream_;
};

// 1 when the stream's state word is 0.
int IsStreamGood(const ios& stream);
int IsStreamGood(const MemoryWriter& writer);
int IsStreamGood(const MemoryReader& reader);

}  // namespace qor::io

namespace qor {

// Every primitive writes or reads least significant byte first. A short read sets
// eof and fail and leaves the destination unchanged; a short write sets fail and
// bad. Once any state bit is set, later reads and writes do nothing but set fail.
//
// The word primitives are defined here: a saved game is mostly words, and a load or save of a large campaign
// makes some hundreds of thousands of these calls, each a few instructions once inlined.
namespace stream_words {
inline uint32_t FromLittleEndian(const void* at) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  } else {
    const auto* bytes = static_cast<const uint8_t*>(at);
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
  }
}
inline void ToLittleEndian(uint32_t value, void* at) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, 4);
  } else {
    auto* bytes = static_cast<uint8_t*>(at);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}
}  // namespace stream_words

// Where the stream's area holds the whole run, the words are loaded from it and stored into it in place
// (io::istream::TakeBytes, io::ostream::TakeRoom); else they go through a read or write of a local copy.
inline io::istream& ReadInt32(io::istream& stream, uint32_t* value) {
  if (const char* at = stream.TakeBytes(4)) {
    if (value != nullptr) *value = stream_words::FromLittleEndian(at);
    return stream;
  }
  uint8_t bytes[4];
  stream.read(bytes, 4);
  if (stream.gcount() == 4 && value != nullptr) *value = stream_words::FromLittleEndian(bytes);
  return stream;
}
inline io::istream& ReadInt32(io::istream& stream, int32_t* value) {
  uint32_t word = 0;
  ReadInt32(stream, value != nullptr ? &word : nullptr);
  if (value != nullptr && stream.gcount() == 4) *value = static_cast<int32_t>(word);
  return stream;
}
inline io::istream& ReadInt32(io::istream& stream, int32_t& value) { return ReadInt32(stream, &value); }
inline io::istream& ReadInt32(io::istream& stream, uint32_t& value) { return ReadInt32(stream, &value); }
// The words in order from one read, each stored as one ReadInt32 would store it: a short read stores the
// words it holds whole and leaves the rest as they were.
template <class... Words>
io::istream& ReadInt32s(io::istream& stream, Words*... words) {
  constexpr int kBytes = static_cast<int>(4 * sizeof...(Words));
  if (const char* at = stream.TakeBytes(kBytes)) {
    ((*words = static_cast<Words>(stream_words::FromLittleEndian(at)), at += 4), ...);
    return stream;
  }
  uint8_t bytes[kBytes];
  stream.read(bytes, kBytes);
  const int whole = stream.gcount() / 4;
  int index = 0;
  ((index < whole ? void(*words = static_cast<Words>(stream_words::FromLittleEndian(bytes + 4 * index))) : void(),
    ++index),
   ...);
  return stream;
}
inline io::ostream& WriteInt32(io::ostream& stream, int32_t value) {
  if (char* at = stream.TakeRoom(4)) {
    stream_words::ToLittleEndian(static_cast<uint32_t>(value), at);
    return stream;
  }
  uint8_t bytes[4];
  stream_words::ToLittleEndian(static_cast<uint32_t>(value), bytes);
  return stream.write(bytes, 4);
}
// The words in order, the same bytes as one WriteInt32 each, in one write: a saved object is mostly such
// runs, and each write bears the stream's own checks once.
template <class... Words>
io::ostream& WriteInt32s(io::ostream& stream, Words... words) {
  constexpr int kBytes = static_cast<int>(4 * sizeof...(Words));
  if (char* at = stream.TakeRoom(kBytes)) {
    ((stream_words::ToLittleEndian(static_cast<uint32_t>(words), at), at += 4), ...);
    return stream;
  }
  uint8_t bytes[kBytes];
  uint8_t* at = bytes;
  ((stream_words::ToLittleEndian(static_cast<uint32_t>(words), at), at += 4), ...);
  return stream.write(bytes, kBytes);
}
inline io::ostream& WriteInt32(io::ostream& stream, const int32_t* value) { return WriteInt32(stream, *value); }
inline io::ostream& WriteInt32(io::ostream& stream, const uint32_t* value) {
  return WriteInt32(stream, static_cast<int32_t>(*value));
}

io::istream& ReadUInt16(io::istream& stream, uint16_t* value);
inline io::istream& ReadUInt16(io::istream& stream, uint16_t& value) { return ReadUInt16(stream, &value); }
io::ostream& WriteUInt16(io::ostream& stream, uint16_t value);
inline io::ostream& WriteUInt16(io::ostream& stream, const uint16_t* value) { return WriteUInt16(stream, *value); }

io::istream& ReadByte(io::istream& stream, uint8_t* value);
inline io::istream& ReadByte(io::istream& stream, uint8_t& value) { return ReadByte(stream, &value); }
io::ostream& WriteByte(io::ostream& stream, uint8_t value);
inline io::ostream& WriteByte(io::ostream& stream, const uint8_t* value) { return WriteByte(stream, *value); }

// A container size as an int32 (read back with ReadInt32). 2^32 or more sets
// fail, writes nothing and answers 0; else 1 when fail is not set afterwards.
int WriteCount(io::ostream& stream, uint64_t size);

// A uint16 length, then the bytes. Longer than 65535 bytes sets fail, writes
// nothing and answers 0; else 1 when the state word is 0 afterwards.
int WriteString(io::ostream& stream, const std::string& text);
// 1 and the text replaced, or 0 with the text unchanged.
int ReadString(io::istream& stream, std::string* text);
inline int ReadString(io::istream& stream, std::string& text) { return ReadString(stream, &text); }

// The marker's own stream position as an int32; a loader that read more or fewer
// bytes than were written stops at the next marker.
io::ostream& WritePositionMarker(io::ostream& stream);
// 1 when the state is 0 and the marker holds the read position; else sets fail, 0.
int ReadPositionMarker(io::istream& stream);

// A 32-bit word of flags with its own int32 stream form.
class FlagWord {
 public:
  explicit FlagWord(uint32_t value = 0) : word_(value) {}

  uint32_t Value() const { return word_; }
  void SetValue(uint32_t value) { word_ = value; }
  bool Has(uint32_t bits) const { return (word_ & bits) != 0; }
  void SetBits(uint32_t bits) { word_ |= bits; }
  void ClearBits(uint32_t bits) { word_ &= ~bits; }
  bool operator==(const FlagWord& other) const = default;

  // Answer 1 when the stream's state word is 0 afterwards.
  int Read(io::istream& stream);
  int Write(io::ostream& stream) const;

 private:
  uint32_t word_;
};

inline int ReadFlagWord(io::istream& stream, FlagWord& word) { return word.Read(stream); }
inline int WriteFlagWord(io::ostream& stream, const FlagWord& word) { return word.Write(stream); }

// The stream form of a one-word record: its first 32-bit field as one int32.
// Both answer 1; the stream's fail bit tells a failure.
int ReadWordField(int32_t& word, io::istream& stream);
int ReadWordField(uint32_t& word, io::istream& stream);
int WriteWordField(int32_t word, io::ostream& stream);
int WriteWordField(uint32_t word, io::ostream& stream);

}  // namespace qor
