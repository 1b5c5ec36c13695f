// CRC-32 (polynomial 0x04C11DB7, most significant bit first) behind the state checksums.
#pragma once

#include <bit>
#include <cstdint>

namespace qor {

// Multi-byte values go in least significant byte first, so the checksum of a
// value equals the checksum of its saved stream form. Words are gathered and
// folded in as one run once a few hundred bytes have come together (or when the
// register is read), so a checksum fed field by field runs on the fast path of a
// flat buffer; the result is the same as feeding them one at a time.
class Crc32 {
 public:
  // The gathering buffer's length in words: enough for the carry-less folding to pay off on every flush.
  static constexpr int kPendingWords = 64;
  // The longest run AddUInt32s takes: what is left of the buffer once all its whole blocks are folded in.
  static constexpr int kLongestRun = kPendingWords - 3;

  // The gathering buffer is left unset: only its first pending words are ever read.
  Crc32() {}
  Crc32(const Crc32& other) { CopyFrom(other); }
  virtual ~Crc32() = default;

  Crc32& Assign(const Crc32& other) {
    register_ = other.GetRegister();
    next_ = words_;
    return *this;
  }
  Crc32& operator=(const Crc32& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  void AddBytes(const void* bytes, int length);
  // The cursor is a pointer, not a count of the buffer's own type, so the compiler may keep it in a
  // register across a run of words instead of storing and reloading it after each one.
  void AddUInt32(uint32_t value) {
    if (next_ == words_ + kPendingWords) FoldWholeBlocks();
    *next_++ = InStreamOrder(value);
  }
  // The words in order, exactly as one AddUInt32 each; the room is checked once for the whole run, and the
  // cursor moves once.
  template <class... Words>
  void AddUInt32s(Words... words) {
    constexpr int kCount = static_cast<int>(sizeof...(Words));
    static_assert(kCount <= kLongestRun, "a run of words fits the gathering buffer");
    if (next_ > words_ + (kPendingWords - kCount)) FoldWholeBlocks();
    uint32_t* at = next_;
    ((*at++ = InStreamOrder(static_cast<uint32_t>(words))), ...);
    next_ = at;
  }
  void AddUInt16(uint16_t value);
  // The register inverted; 0 for a fresh register.
  uint32_t Value() const { return ~GetRegister(); }
  // The register as it is, for records that carry a running checksum across a save or the wire.
  uint32_t GetRegister() const {
    if (next_ != words_) Flush();
    return register_;
  }
  void SetRegister(uint32_t value) {
    register_ = value;
    next_ = words_;
  }

 private:
  // The word as it lies in memory in its stream form, least significant byte first.
  static constexpr uint32_t InStreamOrder(uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
      return value;
    } else {
      return (value << 24) | ((value << 8) & 0x00FF0000u) | ((value >> 8) & 0x0000FF00u) | (value >> 24);
    }
  }

  // Folds the gathered words into the register; reading the register is not a change of the checksum.
  void Flush() const;
  // Folds the gathered words in whole sixteen-byte blocks, the fast path, and keeps the rest (at most three
  // words) gathered.
  void FoldWholeBlocks();
  void CopyFrom(const Crc32& other);

  mutable uint32_t register_ = 0xFFFFFFFFu;
  mutable uint32_t* next_ = words_;
  mutable uint32_t words_[kPendingWords];
};

}  // namespace qor
